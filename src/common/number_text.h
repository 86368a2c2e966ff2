// The program's number-to-text form: a signed decimal with a leading blank
// reserved for the sign, so 12 reads " 12" and -1 reads "-1". Used for tree
// keys, settings keys, criteria texts, list cells and status texts.
#pragma once

#include <cstdint>
#include <string>

namespace trackwise {

std::string NumText(std::int64_t value);

}  // namespace trackwise
