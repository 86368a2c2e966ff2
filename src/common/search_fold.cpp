/*
 * Folds text so that searches ignore case, accents and control characters. ASCII text is lowered
 * byte by byte. Other text is taken as UTF-8, or as Windows-1252 when invalid, then case-folded,
 * decomposed to NFD, stripped of non-spacing marks, with controls and white space turned into
 * blanks. SearchWords splits a typed query into distinct folded words, and ContainsAllWords looks
 * for each as a substring of text already folded. Both sides must go through FoldForSearch for a
 * match to hold.
 */
#include "common/search_fold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "common/text.h"

namespace trackwise {

namespace {

// UTF-8 to UTF-16; invalid input was converted before.
std::u16string ToUtf16(std::string_view utf8) {
  // UTF-8 never takes fewer code units than UTF-16 for the same text, so size plus one leaves room
  // for the terminator.
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode error = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length, utf8.data(),
                static_cast<int32_t>(utf8.size()), &error);
  if (U_FAILURE(error)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::u16string FoldCase(const std::u16string& text) {
  // Full case folding may lengthen a text (ß to ss): at most three times.
  std::u16string out(text.size() * 3 + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                       reinterpret_cast<const UChar*>(text.data()),
                                       static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &error);
  // On failure the text is returned unfolded, so search still works, only case-sensitively.
  if (U_FAILURE(error)) return text;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Decomposed (NFD), so that accents stand apart from their letters.
std::u16string Decompose(const std::u16string& text) {
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
  if (U_FAILURE(error)) return text;
  // A failed normalization returns the folded text undecomposed, and its accents then stay part of
  // the letters.
  std::u16string out(text.size() * 4 + 1, u'\0');
  const int32_t length =
      unorm2_normalize(nfd, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                       reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &error);
  if (U_FAILURE(error)) return text;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out;
  // Only A to Z are lowered, and bytes below 0x20 and DEL become blanks, as controls do on the
  // Unicode path. "AC/DC\t" gives "ac/dc ".
  if (IsAscii(text)) {
    // The common case, without a round trip through UTF-16.
    out.reserve(text.size());
    for (const char c : text) {
      if (c >= 'A' && c <= 'Z') {
        out += static_cast<char>(c - 'A' + 'a');
      } else {
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
      }
    }
    return out;
  }
  const std::string converted = IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
  const std::u16string decomposed = Decompose(FoldCase(ToUtf16(converted)));
  out.reserve(converted.size());
  for (std::size_t i = 0; i < decomposed.size();) {
    UChar32 c = 0;
    U16_NEXT(decomposed.data(), i, decomposed.size(), c);
    // After folding and NFD, "É" is "e" followed by a combining acute accent. Dropping the mark
    // leaves "e", so "Électro" folds to "electro".
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    if (u_iscntrl(c) || u_isUWhiteSpace(c)) c = ' ';
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
    // A character that U8_APPEND reports it cannot encode is left out of the result.
    if (!error) out.append(bytes, static_cast<std::size_t>(length));
  }
  return out;
}

std::vector<std::string> SearchWords(std::string_view typed) {
  const std::string folded = FoldForSearch(typed);
  std::vector<std::string> words;
  std::size_t at = 0;
  // Runs of blanks separate words, and a repeated word is kept once in first-seen order. "Love
  // love Me" gives "love" and "me".
  while (at < folded.size()) {
    const std::size_t begin = folded.find_first_not_of(' ', at);
    if (begin == std::string::npos) break;
    std::size_t end = folded.find(' ', begin);
    if (end == std::string::npos) end = folded.size();
    std::string word = folded.substr(begin, end - begin);
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    at = end;
  }
  return words;
}

bool ContainsAllWords(std::string_view folded, const std::vector<std::string>& words) {
  // Matches are substrings, not whole words: "love" is found in "lovely". An empty word list
  // matches every text.
  return std::all_of(words.begin(), words.end(),
                     [folded](const std::string& word) { return folded.find(word) != std::string_view::npos; });
}

}  // namespace trackwise
