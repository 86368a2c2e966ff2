// File-name patterns with the two wildcards '*' (any run of characters) and
// '?' (one character). Letters compare without regard to case, and "*.*"
// matches every name, with or without a dot. No other character is special.
#pragma once

#include <string_view>

namespace trackwise {

bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view pattern);

}  // namespace trackwise
