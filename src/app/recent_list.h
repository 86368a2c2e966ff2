// The File menu's four recent catalogues, kept as their menu captions:
// "&" + position (1 to 4) + " " + path. The path is the caption after that
// prefix; a stored value without it is a path as a whole.
#pragma once

#include <array>
#include <string>

namespace trackwise::app {

class RecentList {
 public:
  static constexpr int kSize = 4;

  // Starts from stored captions (empty when absent).
  void SetCaptions(const std::array<std::string, kSize>& captions) { captions_ = captions; }
  const std::array<std::string, kSize>& captions() const { return captions_; }

  // The path part of item n: its caption after "&N " (the whole caption
  // when it lacks that prefix).
  std::string PathOf(int n) const;
  // An item is shown when its path part holds more than blanks.
  bool IsShown(int n) const;
  bool AnyShown() const;

  // Puts `path` at the top. A listed path (compared without regard to letter
  // case) moves up in the new spelling; otherwise the list moves down one
  // place and the bottom entry drops out.
  void AddMRU(const std::string& path);

 private:
  std::array<std::string, kSize> captions_;
};

}  // namespace trackwise::app
