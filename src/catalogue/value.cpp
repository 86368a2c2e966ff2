#include "catalogue/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace trackwise::catalogue {

std::int64_t Value::ToInt(std::int64_t fallback) const {
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (const auto* d = std::get_if<double>(&v_)) {
    if (std::isfinite(*d) && *d == std::trunc(*d) && std::abs(*d) < 9.2e18) return static_cast<std::int64_t>(*d);
    return fallback;
  }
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
  if (const auto* d = std::get_if<double>(&v_)) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", *d);
    return text;
  }
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* b = std::get_if<Blob>(&v_)) return b->bytes;
  return {};
}

const std::string& Value::AsBytes() const {
  static const std::string kNone;
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* b = std::get_if<Blob>(&v_)) return b->bytes;
  return kNone;
}

}  // namespace trackwise::catalogue
