// A field value of a catalogue row, kept in the storage class it has in the
// file: empty (Null), a whole number, a real number, a text or a blob. A
// value read from a row and bound back into a query compares as it did in
// the file.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace trackwise::catalogue {

// Bytes stored as a blob.
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

class Value {
 public:
  Value() = default;
  template <std::integral T>
  Value(T v) : v_(static_cast<std::int64_t>(v)) {}  // NOLINT: implicit by design
  Value(double v) : v_(v) {}                        // NOLINT
  Value(std::string v) : v_(std::move(v)) {}        // NOLINT
  Value(const char* v) : v_(std::string(v)) {}      // NOLINT
  Value(Blob v) : v_(std::move(v)) {}               // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInt() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsReal() const { return std::holds_alternative<double>(v_); }
  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  bool IsBlob() const { return std::holds_alternative<Blob>(v_); }

  // The number; a real number with no fraction, or a text that holds a
  // whole number, converts; anything else gives `fallback`.
  std::int64_t ToInt(std::int64_t fallback = 0) const;
  // The text; a number converts to decimal, a blob gives its bytes, Null "".
  std::string ToText() const;

  double AsReal() const { return IsReal() ? std::get<double>(v_) : 0; }
  const std::string& AsBytes() const;  // a text's or a blob's bytes

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> v_;
};

// The whole number an identifier stands for: an integer, a real number
// without a fraction (SQLite compares the two as numbers), or a text that is
// exactly the decimal form of one ("7", "-3"; not "07", " 7" or "7.0").
// Nothing for any other value.
std::optional<std::int64_t> WholeNumber(const Value& value);

// The identifier a stored value stands for: a whole number as an integer
// (a text '7' is the number 7), any other value as it is. Criteria on an
// identifier field find a whole number in whichever form a row stores it.
Value Identifier(const Value& stored);

// The value as an SQL literal, exactly: 7, 2.5, 2.0, 'it''s', NULL, X'4142'.
// ParseLiteral reads it back, storage class and all.
std::string Literal(const Value& value);
// The value of a literal as Literal writes it; nothing for anything else.
std::optional<Value> ParseLiteral(std::string_view text);

}  // namespace trackwise::catalogue
