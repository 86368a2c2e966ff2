#include "catalogue/value.h"

#include <charconv>

namespace trackwise::catalogue {

std::int64_t Value::ToInt(std::int64_t fallback) const {
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (const auto* s = std::get_if<std::string>(&v_)) {
    std::int64_t out = 0;
    const char* begin = s->data();
    const char* end = begin + s->size();
    while (begin < end && *begin == ' ') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec == std::errc() && ptr == end && begin != end) return out;
  }
  return fallback;
}

std::string Value::ToText() const {
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  return {};
}

}  // namespace trackwise::catalogue
