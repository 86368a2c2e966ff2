/*
 * Builds Linux-style file-dialog filters from the classic pipe-separated form. Each name|patterns
 * pair becomes one entry. The entry's name loses its old parenthesised list and gains the
 * converted patterns.
 */
#include <algorithm>
#include <cctype>

#include "platform/dialogs.h"

namespace trackwise::platform {

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Cased(std::string text, int (*convert)(int)) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [convert](unsigned char c) { return static_cast<char>(convert(c)); });
  return text;
}

}  // namespace

std::vector<std::string> ConvertFileFilter(const std::string& classic) {
  std::vector<std::string> filters;
  const auto parts = Split(classic, '|');
  // Parts are taken two at a time; a trailing name with no patterns is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string name = parts[i];
    if (const auto paren = name.find(" ("); paren != std::string::npos) name.erase(paren);
    std::vector<std::string> patterns;
    auto add = [&patterns](const std::string& p) {
      // Duplicates are skipped: "*.*;*" gives one "*", and a pattern with no letters, such as
      // "*.1", appears once.
      if (std::find(patterns.begin(), patterns.end(), p) == patterns.end()) patterns.push_back(p);
    };
    for (const std::string& pattern : Split(parts[i + 1], ';')) {
      if (pattern == "*.*" || pattern == "*") {
        add("*");
      } else {
        add(Cased(pattern, ::tolower));
        add(Cased(pattern, ::toupper));
      }
    }
    std::string joined;
    for (const auto& p : patterns) joined += (joined.empty() ? "" : " ") + p;
    filters.push_back(name + " (" + joined + ")");
  }
  return filters;
}

}  // namespace trackwise::platform
