// The playlist window's stored layout: which button panels show, its place
// and size, and its column widths (twips).
#pragma once

#include <array>

namespace trackwise::playlist {

struct PlaylistLayout {
  std::array<bool, 5> Button = {true, true, true, true, true};  // panels 2 to 6
  float Top = 0, Left = 0, Width = 4800, Height = 3600;
  std::array<float, 6> PlaylistHeading = {1500, 1500, 1500, 1500, 1500, 1500};
};

}  // namespace trackwise::playlist
