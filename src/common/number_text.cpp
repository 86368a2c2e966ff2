#include "common/number_text.h"

#include <charconv>

namespace trackwise {

std::string NumText(std::int64_t value) {
  // A blank, then the digits; a minus sign takes the blank's place.
  char buffer[24] = {' '};
  char* end = std::to_chars(buffer + 1, buffer + sizeof buffer, value).ptr;
  return std::string(value < 0 ? buffer + 1 : buffer, end);
}

}  // namespace trackwise
