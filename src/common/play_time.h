// Play times as the catalogue stores them: minutes (at least two digits),
// ":", two-digit seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trackwise {

// Whole seconds as text: 0 "00:00", 125 "02:05", 6000 "100:00".
std::string FormatPlayTime(std::int64_t seconds);

// The seconds of a stored play time ("04:10", "125:04"); nothing for any
// other text (an empty time, or the "0" of a file without frame sync).
std::optional<std::int64_t> ParsePlayTime(std::string_view text);

}  // namespace trackwise
