// The playlist window "MP3 Playlist": a list of folders and tracks with the
// player's buttons in its status bar. Created hidden by the main window at
// its first activation; lives until the program ends.
#pragma once

#include <QWidget>
#include <array>

#include "browser/folder_contents.h"

class QLabel;
class QStatusBar;
class QTreeWidget;

namespace trackwise::playlist {

class frmPlaylist : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanels = 6;  // "Text", "Stop", "Play", "Pause", "Prev", "Next"

  explicit frmPlaylist(QWidget* owner);

  QTreeWidget* lvPlaylist;
  QStatusBar* sbStatusBar;

  // Panels are numbered from 1 as in the settings: panel 1 is the text.
  QLabel* panel(int number) const { return panels_[number - 1]; }
  void setPanelVisible(int number, bool visible);
  bool isPanelVisible(int number) const;

  // Entries: folders and tracks, each with its kind and identifier.
  void AppendEntry(const browser::ListEntry& entry);
  int EntryCount() const;
  browser::ListEntry EntryAt(int row) const;
  bool IsSelected(int row) const;

 private:
  std::array<QLabel*, kPanels> panels_{};
  std::array<bool, kPanels> panelVisible_{};
};

}  // namespace trackwise::playlist
