/*
 * Converts whole seconds to the stored "minutes:seconds" text and parses that text back. Minutes
 * come from integer division and seconds from the remainder. For non-negative seconds,
 * ParsePlayTime reads back exactly what FormatPlayTime writes.
 */
#include "common/play_time.h"

#include <charconv>
#include <cstdio>

namespace trackwise {

std::string FormatPlayTime(std::int64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::optional<std::int64_t> ParsePlayTime(std::string_view text) {
  const auto colon = text.find(':');
  // At least one character must come before the colon and exactly two after it. "4:10" passes,
  // while "04:1" and ":10" are refused.
  if (colon == std::string_view::npos || colon == 0 || text.size() - colon != 3) return std::nullopt;
  std::int64_t minutes = 0, seconds = 0;
  const char* end = text.data() + colon;
  // The digits must fill the whole minutes part. A sign is read by from_chars, so "-1" parses and
  // is refused by the check; the same holds for seconds such as "00:-1".
  if (std::from_chars(text.data(), end, minutes).ptr != end || minutes < 0) return std::nullopt;
  if (std::from_chars(end + 1, text.data() + text.size(), seconds).ptr != text.data() + text.size() || seconds < 0 ||
      seconds > 59) {
    return std::nullopt;
  }
  return minutes * 60 + seconds;
}

}  // namespace trackwise
