// The pictures of the folder tree and the track list.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace trackwise::browser {

// A yellow folder, closed; and open, for a node while it is expanded.
QIcon FolderIcon();
QIcon OpenFolderIcon();
// A compact disc: a track.
QIcon TrackIcon();

// A disc of `size` pixels shaded from `light` through `middle` to `dark`,
// with a `rim` and a hole of `hole` times the size.
QPixmap DiscPixmap(int size, const QColor& light, const QColor& middle, const QColor& dark, const QColor& rim,
                   double hole);

}  // namespace trackwise::browser
