/*
 * Converts catalogue field values between storage classes and to and from SQL literal text. ToInt,
 * ToText and AsBytes read a Value leniently and fall back when it does not fit. WholeNumber is the
 * strict reading of a value as a whole number, and Identifier builds on it to put identifiers into
 * one form. Literal writes a value as an exact SQL literal, and ParseLiteral accepts only text
 * that Literal would write: it parses the text, writes the result back and compares the two. The
 * only state shared between calls is the static empty string that AsBytes returns.
 */
#include "catalogue/value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace trackwise::catalogue {

std::int64_t Value::ToInt(std::int64_t fallback) const {
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (const auto* d = std::get_if<double>(&v_)) {
    // The bound stays below 2^63 (about 9.223e18), so the cast is defined. For example, 3.0 gives
    // 3, while 3.5, infinity and NaN give `fallback`.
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
    // Up to 15 significant digits with no forced fraction: 0.1 gives "0.1" and 2.0 gives "2",
    // unlike Literal, which writes "2.0".
    std::snprintf(text, sizeof text, "%.15g", *d);
    return text;
  }
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* b = std::get_if<Blob>(&v_)) return b->bytes;
  // Null gives "".
  return {};
}

const std::string& Value::AsBytes() const {
  // A static empty string keeps the returned reference valid for Null and numbers. Numbers give no
  // bytes here, not their decimal text.
  static const std::string kNone;
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* b = std::get_if<Blob>(&v_)) return b->bytes;
  return kNone;
}

std::optional<std::int64_t> WholeNumber(const Value& value) {
  if (value.IsInt()) return value.ToInt();
  if (value.IsReal()) {
    const double d = value.AsReal();
    // Within the range a 64-bit number holds, where the conversion is exact.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    return std::nullopt;
  }
  if (value.IsText()) {
    const std::string& s = value.AsBytes();
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The round trip through to_string rejects any form other than the plain decimal one. "07"
    // parses to 7, but "7" differs from "07", so the result is nothing. "-0" fails the same way,
    // and " 7" or "+7" fail already in from_chars.
    if (ec == std::errc() && end == s.data() + s.size() && std::to_string(n) == s) return n;
  }
  return std::nullopt;
}

// Text "7" and real 7.0 both become integer 7. Text "7.0", text "07", other reals and blobs come
// back unchanged.
Value Identifier(const Value& stored) {
  if (const auto whole = WholeNumber(stored)) return Value(*whole);
  return stored;
}

std::string Literal(const Value& value) {
  if (value.IsNull()) return "NULL";
  if (value.IsInt()) return std::to_string(value.ToInt());
  if (value.IsReal()) {
    char text[40];
    // With 17 significant digits, reading the text back gives the same double.
    std::snprintf(text, sizeof text, "%.17g", value.AsReal());
    std::string literal = text;
    // Written so that it reads back as a real number.
    if (literal.find_first_of(".eni") == std::string::npos) literal += ".0";
    return literal;
  }
  if (value.IsText()) {
    std::string literal = "'";
    // Each single quote is doubled, so it's becomes 'it''s'.
    for (const char c : value.AsBytes()) literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
  }
  // Null, integer, real and text are all handled above, so only a blob reaches this point. Each
  // byte is written as two upper-case hex digits: bytes "AB" (0x41, 0x42) give X'4142'.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string literal = "X'";
  for (const unsigned char c : value.AsBytes()) {
    literal += kHex[c >> 4];
    literal += kHex[c & 15];
  }
  return literal + "'";
}

std::optional<Value> ParseLiteral(std::string_view text) {
  std::optional<Value> value;
  if (text == "NULL") {
    value = Value();
  } else if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string bytes;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\'') {
        if (i + 1 >= inner.size() || inner[i + 1] != '\'') return std::nullopt;
        ++i;
      }
      bytes += inner[i];
    }
    value = Value(std::move(bytes));
  } else if (text.size() >= 3 && text.substr(0, 2) == "X'" && text.back() == '\'' && text.size() % 2 == 1) {
    std::string bytes;
    // Only upper-case hex digits are accepted, as Literal writes them; a lower-case digit gives -1
    // and the text is refused.
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
      const int high = digit(text[i]), low = digit(text[i + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes += static_cast<char>(high * 16 + low);
    }
    value = Value(Blob{std::move(bytes)});
  } else if (!text.empty()) {
    const std::string copy(text);
    if (copy.find_first_of(".eni") != std::string::npos) {
      char* end = nullptr;
      const double d = std::strtod(copy.c_str(), &end);
      if (end == copy.c_str() + copy.size()) value = Value(d);
    } else {
      std::int64_t n = 0;
      const auto [end, ec] = std::from_chars(copy.data(), copy.data() + copy.size(), n);
      if (ec == std::errc() && end == copy.data() + copy.size()) value = Value(n);
    }
  }
  // Only the one way Literal writes a value is a literal.
  if (value && Literal(*value) != text) return std::nullopt;
  // The text round-trips: "07" parses to 7 but is refused, because Literal(7) is "7". Likewise
  // "2.50" parses to 2.5 but is refused, because Literal writes "2.5".
  return value;
}

}  // namespace trackwise::catalogue
