// A field value of a catalogue row: empty (Null), a whole number or a text.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace trackwise::catalogue {

class Value {
 public:
  Value() = default;
  template <std::integral T>
  Value(T v) : v_(static_cast<std::int64_t>(v)) {}  // NOLINT: implicit by design
  Value(std::string v) : v_(std::move(v)) {}        // NOLINT
  Value(const char* v) : v_(std::string(v)) {}      // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInt() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }

  // The number; a text that holds a whole number converts, anything else gives `fallback`.
  std::int64_t ToInt(std::int64_t fallback = 0) const;
  // The text; a number converts to plain decimal, Null to "".
  std::string ToText() const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, std::int64_t, std::string> v_;
};

}  // namespace trackwise::catalogue
