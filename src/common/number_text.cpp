#include "common/number_text.h"

namespace trackwise {

std::string NumText(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace trackwise
