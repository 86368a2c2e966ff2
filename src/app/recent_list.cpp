#include "app/recent_list.h"

#include <filesystem>

namespace trackwise::app {

namespace {
std::string Caption(int position, const std::string& path) {
  std::string caption = "&";
  caption += std::to_string(position);
  caption += ' ';
  caption += path;
  return caption;
}
}  // namespace

std::string RecentList::PathOf(int n) const {
  const std::string& caption = captions_[n];
  // "&" and the position, then a blank: what Caption writes. A value stored
  // by someone else without that prefix is the path as it stands.
  if (caption.size() < 2 || caption[0] != '&' || caption[1] < '0' || caption[1] > '9') return caption;
  return caption.size() > 2 && caption[2] == ' ' ? caption.substr(3) : caption.substr(2);
}

bool RecentList::IsShown(int n) const { return PathOf(n).find_first_not_of(" \t\r\n") != std::string::npos; }

bool RecentList::AnyShown() const {
  for (int n = 0; n < kSize; ++n) {
    if (IsShown(n)) return true;
  }
  return false;
}

void RecentList::AddMRU(const std::string& path) {
  // One file under two spellings (a name relative to the working folder
  // from an older run, and the same from the root) is one entry.
  const auto same = [](const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code failed;
    const auto absoluteA = std::filesystem::absolute(a, failed).lexically_normal();
    const auto absoluteB = std::filesystem::absolute(b, failed).lexically_normal();
    return !failed && absoluteA == absoluteB;
  };
  int found = -1;
  for (int i = 0; i < kSize && found < 0; ++i) {
    // Linux file names are exact: /m/Rock.mdb and /m/rock.mdb are two files.
    if (IsShown(i) && same(PathOf(i), path)) found = i;
  }
  if (found >= 0) {
    for (int j = found; j >= 1; --j) captions_[j] = Caption(j + 1, PathOf(j - 1));
  } else {
    for (int j = kSize - 2; j >= 0; --j) captions_[j + 1] = Caption(j + 2, PathOf(j));
  }
  captions_[0] = Caption(1, path);
}

}  // namespace trackwise::app
