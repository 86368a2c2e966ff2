// The playlist window "MP3 Playlist": folders and tracks dragged from the
// main window, and the player's buttons in its status bar. Created hidden by
// the main window at its first activation; lives until the program ends.
// While it is visible, Play plays its entries.
#pragma once

#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/folder.h"
#include "player/player_commands.h"
#include "playlist/playlist_layout.h"

class QLabel;
class QStatusBar;

namespace trackwise::playlist {

// The list "lvPlaylist": takes dropped folders and tracks, and reports its
// keys.
class PlaylistView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit PlaylistView(QWidget* parent);

  // What a drop onto the list does: the entries of our own dragged data are
  // taken, anything else is refused.
  void HandleDrop(QDropEvent* event);

 signals:
  void entriesDropped(const std::vector<catalogue::ListEntry>& entries);
  void keyCommand(int key);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class frmPlaylist : public QWidget, public catalogue::EntryList {
  Q_OBJECT
 public:
  static constexpr int kPanels = 6;  // "Text", "Stop", "Play", "Pause", "Prev", "Next"
  // The window's smallest size, in twips.
  static constexpr double kMinTwips = 1800;

  // Its buttons and keys command `player`, whose state its panels show;
  // `infoDisplay` is the InfoDisplay setting, shared with the main window's
  // status bar. `alwaysOnTop`: the playlist "Always on top" setting at
  // creation.
  frmPlaylist(QWidget* owner, player::PlayerCommands* player = nullptr, std::int16_t* infoDisplay = nullptr,
              bool alwaysOnTop = false);

  PlaylistView* lvPlaylist;
  QStatusBar* sbStatusBar;

  // Panels are numbered from 1 as in the settings: panel 1 is the text.
  QLabel* panel(int number) const { return panels_[number - 1]; }
  void setPanelVisible(int number, bool visible);
  bool isPanelVisible(int number) const;
  // Whether a button panel is drawn inset (pressed) rather than raised.
  bool isPanelInset(int number) const { return inset_[number - 1]; }

  // Entries: folders and tracks, each with its kind and identifier.
  void AppendEntry(const catalogue::ListEntry& entry);
  int EntryCount() const override;
  catalogue::ListEntry EntryAt(int row) const override;
  bool IsSelected(int row) const override;

  int TracksCount() const { return tracks_; }
  int FoldersCount() const { return folders_; }

  // Writes the counts into panel 1, by InfoDisplay modulo 10.
  void UpdatePanel();
  // Takes its stored layout: panels, columns, and its place on the screens
  // at hand; a window never placed before (`placedBefore` false) goes beside
  // `owner`'s frame.
  void RestoreLayout(const PlaylistLayout& layout, bool placedBefore, const QRect& owner);
  // Its layout as it stands, to be stored.
  PlaylistLayout CurrentLayout() const;

  // The player's own state, shown on the Stop, Play and Pause panels.
  void ShowPlayerState(bool playing, bool paused);
  // A click on a panel, by its key.
  void sbStatusBar_PanelClick(const QString& key);
  void lvPlaylist_DragDrop(const std::vector<catalogue::ListEntry>& entries);
  void lvPlaylist_KeyDown(int key);

 signals:
  // Escape, F9 or closing the window: View, "&Playlist" hides it and its
  // menu check follows.
  void hideRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetInset(int number, bool inset);
  void RemoveSelected();

  // The player's state as it last said, on the Stop, Play and Pause panels.
  void ShowNowPlaying();

  player::PlayerCommands* player_;
  std::int16_t* infoDisplay_;
  std::array<QLabel*, kPanels> panels_{};
  std::array<bool, kPanels> panelVisible_{};
  std::array<bool, kPanels> inset_{};
  int tracks_ = 0;
  int folders_ = 0;
};

}  // namespace trackwise::playlist
