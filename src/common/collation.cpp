#include "common/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <memory>
#include <string>

#include "common/text.h"

namespace trackwise {

namespace {

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr MakeCollator(bool numeric) {
  UErrorCode error = U_ZERO_ERROR;
  CollatorPtr made(ucol_open("", &error));
  if (U_FAILURE(error)) return CollatorPtr();
  // Secondary strength: letters and accents count, letter case does not.
  ucol_setStrength(made.get(), UCOL_SECONDARY);
  // Digits as numbers: "rel2" before "rel10".
  if (numeric) ucol_setAttribute(made.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &error);
  return U_SUCCESS(error) ? std::move(made) : CollatorPtr();
}

// One collator of each kind per thread (they are not shared between threads).
UCollator* Collator(bool numeric) {
  thread_local CollatorPtr plain = MakeCollator(false);
  thread_local CollatorPtr natural = MakeCollator(true);
  return numeric ? natural.get() : plain.get();
}

int Compare(UCollator* collator, std::string_view left, std::string_view right) {
  if (!collator) return left.compare(right) < 0 ? -1 : left.compare(right) > 0 ? 1 : 0;
  UErrorCode error = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(collator, left.data(), static_cast<int32_t>(left.size()),
                                                   right.data(), static_cast<int32_t>(right.size()), &error);
  if (U_FAILURE(error)) return left.compare(right) < 0 ? -1 : left.compare(right) > 0 ? 1 : 0;
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// The name as UTF-8 for the collator.
std::string_view AsUtf8(std::string_view name, std::string& converted) {
  if (IsValidUtf8(name)) return name;
  converted = Windows1252ToUtf8(name);
  return converted;
}

// The collator's key of `text`, with its closing zero byte.
void AppendKey(UCollator* collator, const std::u16string& text, std::string& key) {
  thread_local std::string bytes(256, '\0');
  for (;;) {
    const int32_t needed =
        ucol_getSortKey(collator, text.data(), static_cast<int32_t>(text.size()),
                        reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    if (needed <= static_cast<int32_t>(bytes.size())) {
      // The key's own closing zero is its last byte.
      key.append(bytes.data(), static_cast<std::size_t>(needed));
      return;
    }
    bytes.resize(static_cast<std::size_t>(needed));
  }
}

}  // namespace

std::string NameSortKey(std::string_view name) {
  std::string converted;
  const std::string_view text = AsUtf8(name, converted);
  std::string key;
  UCollator* natural = Collator(true);
  UCollator* plain = Collator(false);
  thread_local std::u16string wide;
  wide.resize(text.size() + 1);
  UErrorCode error = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &length, text.data(), static_cast<int32_t>(text.size()),
                &error);
  if (U_FAILURE(error) || !natural || !plain) {
    // As the comparison falls back: the bytes, with no zero inside.
    for (const char c : text) key += c == '\0' ? '\x01' : c;
    key += '\0';
    return key;
  }
  wide.resize(static_cast<std::size_t>(length));
  AppendKey(natural, wide, key);
  AppendKey(plain, wide, key);
  return key;
}

int CompareNames(std::string_view a, std::string_view b) {
  std::string convertedA, convertedB;
  const std::string_view left = AsUtf8(a, convertedA), right = AsUtf8(b, convertedB);
  // Numbers by their value first; names the numbers make equal ("CD01" and
  // "CD1") by their digits, so that only the same name compares equal.
  if (const int natural = Compare(Collator(true), left, right); natural != 0) return natural;
  return Compare(Collator(false), left, right);
}

}  // namespace trackwise
