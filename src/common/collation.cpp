#include "common/collation.h"

#include <unicode/ucol.h>

#include <memory>
#include <string>

#include "common/text.h"

namespace trackwise {

namespace {

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// One collator per thread (they are not shared between threads).
UCollator* Collator() {
  thread_local std::unique_ptr<UCollator, CollatorCloser> collator = [] {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> made(ucol_open("", &error));
    if (U_FAILURE(error)) return std::unique_ptr<UCollator, CollatorCloser>();
    // Secondary strength: letters and accents count, letter case does not.
    ucol_setStrength(made.get(), UCOL_SECONDARY);
    return made;
  }();
  return collator.get();
}

// The name as UTF-8 for the collator.
std::string_view AsUtf8(std::string_view name, std::string& converted) {
  if (IsValidUtf8(name)) return name;
  converted = Windows1252ToUtf8(name);
  return converted;
}

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  std::string convertedA, convertedB;
  const std::string_view left = AsUtf8(a, convertedA), right = AsUtf8(b, convertedB);
  UCollator* collator = Collator();
  if (!collator) return left.compare(right);
  UErrorCode error = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(collator, left.data(), static_cast<int32_t>(left.size()),
                                                   right.data(), static_cast<int32_t>(right.size()), &error);
  if (U_FAILURE(error)) return left.compare(right);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace trackwise
