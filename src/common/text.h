// Small helpers on UTF-8 byte strings. Names and paths are kept as the bytes
// the file system gave us; these helpers never reject invalid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trackwise {

// Number of characters: every byte that does not continue a UTF-8 sequence
// counts once, so invalid bytes count as one character each.
std::size_t Utf8Length(std::string_view text);

// Compares two texts ignoring the letter case of A-Z, as the catalogue does.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The part of a path after its last '/', or the whole text.
std::string_view BareName(std::string_view path);

}  // namespace trackwise
