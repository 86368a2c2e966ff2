// How Find compares text: letter case folded in every script and accents
// taken off ("Électro", "ELECTRO" and "electro" all read "electro"), so that
// a search finds a name however it was typed. A text that is not valid UTF-8
// is read as Windows-1252, as names are compared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trackwise {

// The text folded for searching, as UTF-8. Control characters become
// blanks, so that no word can reach across the line breaks that separate
// the fields of an indexed text.
std::string FoldForSearch(std::string_view text);

// The words of what the user typed (split at blanks), folded, each once,
// in their order.
std::vector<std::string> SearchWords(std::string_view typed);

// Whether every word occurs in `folded` (a text already folded).
bool ContainsAllWords(std::string_view folded, const std::vector<std::string>& words);

}  // namespace trackwise
