// The pictures of the folder tree and the track list.
#pragma once

#include <QIcon>

namespace trackwise::browser {

// A yellow folder: closed, and open while the node is expanded or selected.
QIcon FolderIcon();
// A compact disc: a track.
QIcon TrackIcon();

}  // namespace trackwise::browser
