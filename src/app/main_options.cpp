/*
 * Adapts the settings, the main track list and the playlist window to the options::OptionsHost
 * interface the Options dialog works through. Edit runs the dialog over this object, which reads
 * through Options, ColumnWidth and PlaylistPanelVisible and writes back through ApplyOptions and
 * the setters. The playlist window is fetched anew on each call, and each call that uses it checks
 * for null.
 */
#include "app/main_options.h"

#include "browser/track_list_view.h"
#include "common/twips.h"
#include "playlist/frm_playlist.h"

namespace trackwise::app {

MainOptions::MainOptions(Settings& settings, browser::TrackListView& list,
                         std::function<playlist::frmPlaylist*()> playlist)
    : settings_(settings), list_(list), playlist_(std::move(playlist)) {}

bool MainOptions::Edit(QWidget* owner) {
  // Read before the dialog runs, because the dialog writes into settings_ through ApplyOptions.
  const bool extendedBefore = settings_.ExtendedReading != 0;
  options::frmOptions dialog(*this, owner);
  dialog.exec();
  return !extendedBefore && settings_.ExtendedReading != 0;
}

options::OptionValues MainOptions::Options() {
  options::OptionValues values;
  // Each Option from 0 to kOptionCount - 1 goes through OptionSetting, so the cast reaches every
  // option only while the enum's values run contiguously from 0.
  for (std::size_t i = 0; i < options::kOptionCount; ++i) {
    const auto option = static_cast<options::Option>(i);
    values[option] = OptionSetting(settings_, option);
  }
  return values;
}

void MainOptions::ApplyOptions(const options::OptionValues& values) {
  for (std::size_t i = 0; i < options::kOptionCount; ++i) {
    const auto option = static_cast<options::Option>(i);
    OptionSetting(settings_, option) = values[option];
  }
}

double MainOptions::ColumnWidth(int column) {
  // Widths travel to the dialog in twips, converted with the list's horizontal DPI.
  return PixelsToTwips(list_.columnWidth(column), list_.logicalDpiX());
}

void MainOptions::SetColumnWidth(int column, double twips) {
  const int pixels = TwipsToPixels(twips, list_.logicalDpiX());
  list_.setColumnWidth(column, pixels);
  if (playlist::frmPlaylist* playlist = playlist_()) {
    // A width of zero or less hides the playlist column and keeps its old width; the main list
    // takes the converted width either way.
    playlist->lvPlaylist->setColumnHidden(column, twips <= 0);
    if (twips > 0) playlist->lvPlaylist->setColumnWidth(column, pixels);
  }
}

bool MainOptions::PlaylistPanelVisible(int number) {
  const playlist::frmPlaylist* playlist = playlist_();
  return playlist && playlist->isPanelVisible(number);
}

void MainOptions::SetPlaylistPanelVisible(int number, bool visible) {
  if (playlist::frmPlaylist* playlist = playlist_()) playlist->setPanelVisible(number, visible);
}

void MainOptions::UpdatePlaylistPanel() {
  if (playlist::frmPlaylist* playlist = playlist_()) playlist->UpdatePanel();
}

}  // namespace trackwise::app
