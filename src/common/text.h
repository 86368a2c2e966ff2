// Small helpers on UTF-8 byte strings. Names and paths are kept as the bytes
// the file system gave us; these helpers never reject invalid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trackwise {

// Number of characters, counted exactly as the catalogue counts them (SQLite's
// length()): a byte from 0xC0 up starts a character together with the
// continuation bytes (0x80-0xBF) right after it; every other byte is a
// character of its own. Valid UTF-8 thus counts its characters, and names in
// a single-byte code page count their bytes.
std::size_t Utf8Length(std::string_view text);

// The first `chars` characters of `text`, counted as Utf8Length counts.
std::string_view Utf8Prefix(std::string_view text, std::size_t chars);

// Compares two texts ignoring the letter case of A-Z, as the catalogue does.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text with its control characters written out (CR as \r, LF as \n,
// tab as \t, any other as \xHH), so that printing it cannot start a new
// line or send a terminal sequence. Other bytes are kept as they are.
std::string EscapeControls(std::string_view text);

// Bytes of the Windows-1252 code page as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// Appends a code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// Whether the bytes are well-formed UTF-8: no overlong forms, no
// surrogates, nothing past U+10FFFF, nothing cut short.
bool IsValidUtf8(std::string_view text);

// The part of a path after its last '/', or the whole text.
std::string_view BareName(std::string_view path);

}  // namespace trackwise
