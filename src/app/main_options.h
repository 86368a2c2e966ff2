// What the Options dialog reads and changes around it: the settings, the
// columns of the main track list and of the playlist, and the playlist
// window's panels.
#pragma once

#include <functional>

#include "app/settings.h"
#include "options/frm_options.h"

class QWidget;

namespace trackwise::browser {
class TrackListView;
}
namespace trackwise::playlist {
class frmPlaylist;
}

namespace trackwise::app {

class MainOptions : public options::OptionsHost {
 public:
  MainOptions(Settings& settings, browser::TrackListView& list, std::function<playlist::frmPlaylist*()> playlist);

  // Shows the dialog over `owner`; true when it switched the extended
  // reading on.
  bool Edit(QWidget* owner);

  options::OptionValues Options() override;
  void ApplyOptions(const options::OptionValues& values) override;
  double ColumnWidth(int column) override;
  void SetColumnWidth(int column, double twips) override;
  bool PlaylistPanelVisible(int number) override;
  void SetPlaylistPanelVisible(int number, bool visible) override;
  void UpdatePlaylistPanel() override;
  std::string PlayerPath() const override { return settings_.PlayerPath; }

 private:
  Settings& settings_;
  browser::TrackListView& list_;
  std::function<playlist::frmPlaylist*()> playlist_;
};

}  // namespace trackwise::app
