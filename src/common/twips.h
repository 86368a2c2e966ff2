// Lengths are stored in twips (1/1440 inch) and shown in pixels; at the
// common 96 DPI one pixel is 15 twips.
#pragma once

#include <cmath>

namespace trackwise {

inline int TwipsToPixels(double twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }
inline double PixelsToTwips(int pixels, double dpi) { return std::round(pixels * 1440.0 / dpi); }

}  // namespace trackwise
