// The program's settings: every section and key, its stored form, its
// default, and when it is read and written.
//
// Stored forms: flags are 16-bit whole numbers in plain decimal ("0", "1");
// switches are the words True and False; lengths are twips written in the
// shortest decimal form ("1500", "1234.5"); paths and menu captions are kept
// as they are. A stored text that does not convert falls back to the key's
// default, silently.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/settings_store.h"
#include "playlist/playlist_layout.h"
#include "options/options.h"

namespace trackwise::app {

// Key names that carry a number: the prefix, the number with a blank for its
// sign, and ")": NumberedKey("Heading(", 1) is "Heading( 1)".
std::string NumberedKey(const std::string& prefix, int number);

// Conversions between stored texts and values; nothing on a text that does
// not convert.
std::optional<std::int16_t> ParseFlag(const std::string& text);
std::optional<bool> ParseSwitch(const std::string& text);
std::optional<float> ParseTwips(const std::string& text);
std::string FormatFlag(std::int16_t value);
std::string FormatSwitch(bool value);
std::string FormatTwips(float value);

// Reads with the key's default.
std::int16_t GetFlag(platform::SettingsStore& store, const std::string& section, const std::string& key,
                     std::int16_t fallback);
bool GetSwitch(platform::SettingsStore& store, const std::string& section, const std::string& key, bool fallback);
float GetTwips(platform::SettingsStore& store, const std::string& section, const std::string& key, float fallback);
std::string GetText(platform::SettingsStore& store, const std::string& section, const std::string& key,
                    const std::string& fallback);

// Layout of the main window, read when it loads (section "Settings", plus
// the two bar switches of section "General").
struct LayoutSettings {
  float MainLeft = 1000, MainTop = 1000, MainWidth = 6500, MainHeight = 6000;
  float TreeViewWidth = 2500, SplitterLeft = 2410, ListViewLeft = 2545;
  std::int16_t ViewMode = 3;
  std::array<float, 6> Heading = {1500, 1500, 1500, 1500, 1500, 1500};
  bool Statusbar = true, Toolbar = true;
  // The window was closed maximised (our own key: the place and size above
  // are then those it has when restored).
  bool Maximized = false;
  // Whether the size and the column widths were stored (a first start has
  // neither, and gets a size for today's screens instead).
  bool SizeStored = false, HeadingsStored = false;
};
LayoutSettings ReadLayoutSettings(platform::SettingsStore& store);

// The in-memory settings the main window owns for the whole run.
struct Settings {
  std::string DatabasePath = "Music Collection.mdb";
  std::string PlayerPath = "C:\\WINPLAY3\\WINPLAY3.EXE";
  std::int16_t SaveWinPos = 1, SavePlayPos = 1, SaveToolbar = 1;
  std::int16_t HidePlayer = 0, AlwaysOnTop = 0, Randomize = 0, ShortNames = 1, Recursive = 1, RecursiveOption = 2;
  std::int16_t PlaylistOnTop = 1, InfoDisplay = 1, PlayBackMode = 1;
  // Beyond the classic keys: "ExtendedReading" of section "Settings" (a flag,
  // 0 by default, 1 for a new user): imports and the information dialog read
  // ID3v2 and APE tags and VBR headers.
  std::int16_t ExtendedReading = 0;
  // "AllAudioFormats" of section "Settings" (a flag, 0 by default): imports
  // also take FLAC, Ogg, Opus, M4A/MP4, AAC, WAV and AIFF files, read the
  // extended way.
  std::int16_t AllAudioFormats = 0;
};
// The setting an option of the Options dialog edits.
std::int16_t& OptionSetting(Settings& settings, options::Option option);

// The keys read at the main window's first activation, in their order.
void ReadActivationSettings(platform::SettingsStore& store, Settings& settings);

// Playlist window layout and recent list, also read at first activation.
using playlist::PlaylistLayout;
PlaylistLayout ReadPlaylistLayout(platform::SettingsStore& store);
std::array<std::string, 4> ReadRecentCaptions(platform::SettingsStore& store);

// Everything written when the main window closes, as the windows stand.
struct ExitState {
  Settings settings;
  bool statusbarChecked = true, toolbarChecked = true;
  bool minimized = false;
  bool maximized = false;  // the place and size are then those of the restored window
  float mainLeft = 0, mainTop = 0, mainWidth = 0, mainHeight = 0;
  std::int16_t viewMode = 3;
  float treeViewWidth = 0, splitterLeft = 0, listViewLeft = 0;
  std::array<std::string, 4> recentCaptions;
  std::array<float, 6> headings = {};
  PlaylistLayout playlist;
};
// Writes the settings at exit in the program's order and under its
// conditions: window position and size only with SaveWinPos on and the
// window not minimized, the panes and view mode with SaveWinPos on, the
// playlist window's position and size with SavePlayPos on; everything else
// always.
void WriteExitSettings(platform::SettingsStore& store, const ExitState& state);

}  // namespace trackwise::app
