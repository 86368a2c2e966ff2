/*
 * Turns settings text from a platform::SettingsStore into typed values and back. Each Get helper
 * reads one key and falls back to the given default both when the key is absent and when its text
 * does not parse, so the Read functions pass each field's current value as its own default. The
 * Read functions gather keys by the moment they are read, WriteExitSettings writes them all at
 * close, and OptionSetting hands the Options dialog a reference to the field each option edits.
 */
#include "app/settings.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/number_text.h"

namespace trackwise::app {

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kGeneral = "General";
constexpr const char* kPlayer = "Player";
constexpr const char* kPlaylist = "Playlist";

// Strips only blanks and tabs from both ends; a line break left in the text makes every parser
// below refuse it.
std::string_view Trimmed(const std::string& text) {
  std::string_view view = text;
  while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
  while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
  return view;
}

}  // namespace

std::string NumberedKey(const std::string& prefix, int number) { return prefix + NumText(number) + ")"; }

std::optional<std::int16_t> ParseFlag(const std::string& text) {
  const std::string_view view = Trimmed(text);
  std::int16_t value = 0;
  // from_chars takes no leading '+' and reports values outside -32768..32767 as out of range: " 12
  // " gives 12, while "+1", "1.5" and "70000" give nothing.
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (view.empty() || error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return value;
}

std::optional<bool> ParseSwitch(const std::string& text) {
  const std::string_view view = Trimmed(text);
  // Only these four spellings are words; "TRUE" falls through to the number parse and fails.
  if (view == "True" || view == "true") return true;
  if (view == "False" || view == "false") return false;
  // Any whole number counts too: non-zero is true.
  long long number = 0;
  // "-1" and "2" both read as true; a number beyond long long is out of range and gives nothing.
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), number);
  if (view.empty() || error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return number != 0;
}

std::optional<float> ParseTwips(const std::string& text) {
  const std::string_view view = Trimmed(text);
  float value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // from_chars accepts "inf" and "nan", so isfinite is what refuses them; "1e3" reads as 1000, and
  // a value beyond float's range gives nothing.
  if (view.empty() || error != std::errc() || end != view.data() + view.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string FormatFlag(std::int16_t value) { return std::to_string(value); }
std::string FormatSwitch(bool value) { return value ? "True" : "False"; }

std::string FormatTwips(float value) {
  char buffer[64];
  // Fixed notation without a precision gives the shortest text that reads back as the same float,
  // with no exponent: 1500 gives "1500", 1234.5 gives "1234.5". The "0" covers a failed
  // conversion.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer, end) : "0";
}

std::int16_t GetFlag(platform::SettingsStore& store, const std::string& section, const std::string& key,
                     std::int16_t fallback) {
  const auto text = store.Read(section, key);
  // An absent key and an unparsable text both yield the fallback; nothing is written back to the
  // store.
  return text ? ParseFlag(*text).value_or(fallback) : fallback;
}

bool GetSwitch(platform::SettingsStore& store, const std::string& section, const std::string& key, bool fallback) {
  const auto text = store.Read(section, key);
  return text ? ParseSwitch(*text).value_or(fallback) : fallback;
}

float GetTwips(platform::SettingsStore& store, const std::string& section, const std::string& key, float fallback) {
  const auto text = store.Read(section, key);
  return text ? ParseTwips(*text).value_or(fallback) : fallback;
}

std::string GetText(platform::SettingsStore& store, const std::string& section, const std::string& key,
                    const std::string& fallback) {
  // Texts are taken as they are: a stored empty string comes back empty, not replaced by the
  // fallback.
  return store.Read(section, key).value_or(fallback);
}

LayoutSettings ReadLayoutSettings(platform::SettingsStore& store) {
  LayoutSettings s;
  s.MainLeft = GetTwips(store, kSettings, "MainLeft", s.MainLeft);
  s.MainTop = GetTwips(store, kSettings, "MainTop", s.MainTop);
  s.MainWidth = GetTwips(store, kSettings, "MainWidth", s.MainWidth);
  s.MainHeight = GetTwips(store, kSettings, "MainHeight", s.MainHeight);
  s.TreeViewWidth = GetTwips(store, kSettings, "TreeViewWidth", s.TreeViewWidth);
  s.SplitterLeft = GetTwips(store, kSettings, "SplitterLeft", s.SplitterLeft);
  s.ListViewLeft = GetTwips(store, kSettings, "ListViewLeft", s.ListViewLeft);
  s.ViewMode = GetFlag(store, kSettings, "ViewMode", s.ViewMode);
  // Heading keys count from 1: the six columns read "Heading( 1)" to "Heading( 6)".
  for (int i = 0; i < 6; ++i) s.Heading[i] = GetTwips(store, kSettings, NumberedKey("Heading(", i + 1), s.Heading[i]);
  s.Statusbar = GetSwitch(store, kGeneral, "Statusbar", s.Statusbar);
  s.Toolbar = GetSwitch(store, kGeneral, "Toolbar", s.Toolbar);
  // Maximized has no field default: absent means not maximised, and any non-zero flag means
  // maximised.
  s.Maximized = GetFlag(store, kSettings, "Maximized", 0) != 0;
  // Only presence counts here: a stored MainWidth whose text does not parse still marks the size
  // as stored, though the default width is then used.
  s.SizeStored = store.Read(kSettings, "MainWidth").has_value() || store.Read(kSettings, "MainHeight").has_value();
  // One stored heading of the six is enough to set HeadingsStored.
  for (int i = 0; i < 6; ++i) s.HeadingsStored |= store.Read(kSettings, NumberedKey("Heading(", i + 1)).has_value();
  return s;
}

void ReadActivationSettings(platform::SettingsStore& store, Settings& s) {
  s.DatabasePath = GetText(store, kGeneral, "Database", s.DatabasePath);
  s.PlayerPath = GetText(store, kGeneral, "MP3 Player", s.PlayerPath);
  s.SaveWinPos = GetFlag(store, kGeneral, "SaveWinPos", s.SaveWinPos);
  s.SavePlayPos = GetFlag(store, kGeneral, "SavePlayPos", s.SavePlayPos);
  s.SaveToolbar = GetFlag(store, kGeneral, "SaveToolbar", s.SaveToolbar);
  s.HidePlayer = GetFlag(store, kPlayer, "HidePlayer", s.HidePlayer);
  s.AlwaysOnTop = GetFlag(store, kPlayer, "AlwaysOnTop", s.AlwaysOnTop);
  s.Randomize = GetFlag(store, kPlayer, "Randomize", s.Randomize);
  s.ShortNames = GetFlag(store, kPlayer, "ShortNames", s.ShortNames);
  s.Recursive = GetFlag(store, kPlayer, "Recursive", s.Recursive);
  s.RecursiveOption = GetFlag(store, kPlayer, "RecursiveOption", s.RecursiveOption);
  s.PlaylistOnTop = GetFlag(store, kPlaylist, "AlwaysOnTop", s.PlaylistOnTop);
  s.InfoDisplay = GetFlag(store, kPlaylist, "InfoDisplay", s.InfoDisplay);
  s.PlayBackMode = GetFlag(store, kPlaylist, "PlayBackMode", s.PlayBackMode);
  // A new user (nothing stored yet, not even a catalogue) gets the extended
  // reading, whose times and bitrates are right for today's files; a stored
  // choice is kept, and so is the classic reading of a user of an older
  // version, who has a catalogue but no such key.
  const bool newUser =
      !store.Read(kGeneral, "Database") && !store.Read(kSettings, "Database") && !store.Read(kSettings, "MainWidth");
  // For everyone but a new user the fallback is the value s already holds, so a user with a
  // Database key but no ExtendedReading key keeps 0 under the struct default; a stored key wins in
  // both cases.
  s.ExtendedReading = GetFlag(store, kSettings, "ExtendedReading", newUser ? std::int16_t{1} : s.ExtendedReading);
  s.AllAudioFormats = GetFlag(store, kSettings, "AllAudioFormats", s.AllAudioFormats);
}

PlaylistLayout ReadPlaylistLayout(platform::SettingsStore& store) {
  PlaylistLayout p;
  // Button keys count from 0 ("Button( 0)" to "Button( 4)") while PlaylistHeading keys below count
  // from 1; the names written at exit use the same numbering.
  for (int n = 0; n < 5; ++n) p.Button[n] = GetSwitch(store, kPlaylist, NumberedKey("Button(", n), p.Button[n]);
  p.Top = GetTwips(store, kPlaylist, "Top", p.Top);
  p.Left = GetTwips(store, kPlaylist, "Left", p.Left);
  p.Width = GetTwips(store, kPlaylist, "Width", p.Width);
  p.Height = GetTwips(store, kPlaylist, "Height", p.Height);
  for (int i = 0; i < 6; ++i) {
    p.PlaylistHeading[i] =
        GetTwips(store, kPlaylist, NumberedKey("PlaylistHeading(", i + 1), p.PlaylistHeading[i]);
  }
  return p;
}

std::array<std::string, 4> ReadRecentCaptions(platform::SettingsStore& store) {
  std::array<std::string, 4> captions;
  // MRU keys count from 0; a missing key becomes an empty caption, which RecentList counts as not
  // shown.
  for (int n = 0; n < 4; ++n) captions[n] = GetText(store, kSettings, NumberedKey("MRU(", n), "");
  return captions;
}

void WriteExitSettings(platform::SettingsStore& store, const ExitState& state) {
  const Settings& s = state.settings;
  store.Write(kGeneral, "Database", s.DatabasePath);
  store.Write(kGeneral, "MP3 Player", s.PlayerPath);
  store.Write(kGeneral, "SaveWinPos", FormatFlag(s.SaveWinPos));
  store.Write(kGeneral, "SavePlayPos", FormatFlag(s.SavePlayPos));
  store.Write(kGeneral, "SaveToolbar", FormatFlag(s.SaveToolbar));
  // The bar switches come from the menu check state at exit, not from Settings.
  store.Write(kGeneral, "Statusbar", FormatSwitch(state.statusbarChecked));
  store.Write(kGeneral, "Toolbar", FormatSwitch(state.toolbarChecked));

  store.Write(kPlayer, "HidePlayer", FormatFlag(s.HidePlayer));
  store.Write(kPlayer, "AlwaysOnTop", FormatFlag(s.AlwaysOnTop));
  store.Write(kPlayer, "Randomize", FormatFlag(s.Randomize));
  store.Write(kPlayer, "ShortNames", FormatFlag(s.ShortNames));
  store.Write(kPlayer, "Recursive", FormatFlag(s.Recursive));
  store.Write(kPlayer, "RecursiveOption", FormatFlag(s.RecursiveOption));

  store.Write(kPlaylist, "AlwaysOnTop", FormatFlag(s.PlaylistOnTop));
  store.Write(kPlaylist, "InfoDisplay", FormatFlag(s.InfoDisplay));
  store.Write(kPlaylist, "PlayBackMode", FormatFlag(s.PlayBackMode));
  // The five playlist buttons are written whatever SavePlayPos says.
  for (int n = 0; n < 5; ++n) store.Write(kPlaylist, NumberedKey("Button(", n), FormatSwitch(state.playlist.Button[n]));

  if (s.SaveWinPos != 0) {
    // A minimized window's place and size are not written, so those stored at an earlier exit
    // stay; the view mode and panes below are written either way.
    if (!state.minimized) {
      store.Write(kSettings, "MainLeft", FormatTwips(state.mainLeft));
      store.Write(kSettings, "MainTop", FormatTwips(state.mainTop));
      store.Write(kSettings, "MainWidth", FormatTwips(state.mainWidth));
      store.Write(kSettings, "MainHeight", FormatTwips(state.mainHeight));
    }
    store.Write(kSettings, "ViewMode", FormatFlag(state.viewMode));
    store.Write(kSettings, "TreeViewWidth", FormatTwips(state.treeViewWidth));
    store.Write(kSettings, "SplitterLeft", FormatTwips(state.splitterLeft));
    store.Write(kSettings, "ListViewLeft", FormatTwips(state.listViewLeft));
  }

  // Recent captions and both sets of column widths are written on every exit, so after the first
  // close ReadLayoutSettings finds the headings stored.
  for (int n = 0; n < 4; ++n) store.Write(kSettings, NumberedKey("MRU(", n), state.recentCaptions[n]);
  for (int i = 0; i < 6; ++i) store.Write(kSettings, NumberedKey("Heading(", i + 1), FormatTwips(state.headings[i]));
  for (int i = 0; i < 6; ++i) {
    store.Write(kPlaylist, NumberedKey("PlaylistHeading(", i + 1), FormatTwips(state.playlist.PlaylistHeading[i]));
  }

  // With SavePlayPos off the playlist window's stored place and size stay as last written, and
  // ReadPlaylistLayout still reads them.
  if (s.SavePlayPos != 0) {
    store.Write(kPlaylist, "Top", FormatTwips(state.playlist.Top));
    store.Write(kPlaylist, "Left", FormatTwips(state.playlist.Left));
    store.Write(kPlaylist, "Width", FormatTwips(state.playlist.Width));
    store.Write(kPlaylist, "Height", FormatTwips(state.playlist.Height));
  }
  // Our own keys come after the classic ones, which keep their order.
  store.Write(kSettings, "ExtendedReading", FormatFlag(s.ExtendedReading));
  store.Write(kSettings, "AllAudioFormats", FormatFlag(s.AllAudioFormats));
  // Maximized follows the same rule as the window geometry, so a close while minimized leaves the
  // previous value in place.
  if (s.SaveWinPos != 0 && !state.minimized) store.Write(kSettings, "Maximized", FormatFlag(state.maximized ? 1 : 0));
}

std::int16_t& OptionSetting(Settings& settings, options::Option option) {
  using options::Option;
  // A reference is returned, so Options reads and ApplyOptions writes the field itself.
  // kPlayerOnTop maps to the Player section's AlwaysOnTop, kPlaylistOnTop to the Playlist
  // section's.
  switch (option) {
    case Option::kSaveWinPos: return settings.SaveWinPos;
    case Option::kSavePlayPos: return settings.SavePlayPos;
    case Option::kSaveToolbar: return settings.SaveToolbar;
    case Option::kHidePlayer: return settings.HidePlayer;
    case Option::kPlayerOnTop: return settings.AlwaysOnTop;
    case Option::kRandomize: return settings.Randomize;
    case Option::kShortNames: return settings.ShortNames;
    case Option::kRecursive: return settings.Recursive;
    case Option::kRecursiveOption: return settings.RecursiveOption;
    case Option::kPlaylistOnTop: return settings.PlaylistOnTop;
    case Option::kInfoDisplay: return settings.InfoDisplay;
    case Option::kExtendedReading: return settings.ExtendedReading;
    case Option::kAllFormats: return settings.AllAudioFormats;
    case Option::kPlayBackMode: break;
  }
  // kPlayBackMode and any value outside the listed enumerators both end here and get PlayBackMode.
  return settings.PlayBackMode;
}

}  // namespace trackwise::app
