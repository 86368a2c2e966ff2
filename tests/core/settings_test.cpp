// Settings: stored forms, defaults, fallbacks, and what is written at exit.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "app/recent_list.h"

namespace trackwise::app {
namespace {

using platform::MemorySettingsStore;

// The number follows the prefix with a blank in place of a plus sign, then ')' closes the key, so
// index 0 gives "MRU( 0)".
TEST(SettingsKeys, NumberedKeysCarryTheSignBlank) {
  EXPECT_EQ(NumberedKey("Heading(", 1), "Heading( 1)");
  EXPECT_EQ(NumberedKey("MRU(", 0), "MRU( 0)");
  EXPECT_EQ(NumberedKey("Button(", 4), "Button( 4)");
  EXPECT_EQ(NumberedKey("PlaylistHeading(", 6), "PlaylistHeading( 6)");
}

// A failed parse gives an empty result; ParseFlag accepts surrounding blanks and a leading minus,
// but rejects trailing text, fractions, blank-only text and 99999, which is beyond the 16-bit
// range of the int16 settings fields.
TEST(SettingsForms, ConvertOrFallBack) {
  EXPECT_EQ(ParseFlag("1"), 1);
  EXPECT_EQ(ParseFlag(" 2 "), 2);
  EXPECT_EQ(ParseFlag("-1"), -1);
  for (const char* bad : {"", "x", "1x", "99999", "1.5", "  "}) EXPECT_FALSE(ParseFlag(bad)) << bad;

  // Besides True and False spelled exactly so, the numeric -1 and 0 are accepted; "Truth" fails,
  // so a matching prefix is not enough.
  EXPECT_EQ(ParseSwitch("True"), true);
  EXPECT_EQ(ParseSwitch("False"), false);
  EXPECT_EQ(ParseSwitch("-1"), true);
  EXPECT_EQ(ParseSwitch("0"), false);
  for (const char* bad : {"", "yes", "Truth"}) EXPECT_FALSE(ParseSwitch(bad)) << bad;

  // Only finite plain numbers are accepted: "1e99" overflows a float, and nan, inf and a trailing
  // unit are all refused.
  EXPECT_EQ(ParseTwips("1500"), 1500.0f);
  EXPECT_EQ(ParseTwips("1234.5"), 1234.5f);
  for (const char* bad : {"", "abc", "1e99", "nan", "inf", "12px"}) EXPECT_FALSE(ParseTwips(bad)) << bad;

  // A whole value is written without a decimal point, while 1234.5 keeps its fraction;
  // FormatSwitch writes "True", the form ParseSwitch reads back.
  EXPECT_EQ(FormatTwips(1500), "1500");
  EXPECT_EQ(FormatTwips(1234.5f), "1234.5");
  EXPECT_EQ(FormatTwips(0), "0");
  EXPECT_EQ(FormatTwips(-30), "-30");
  EXPECT_EQ(FormatSwitch(true), "True");
  EXPECT_EQ(FormatFlag(0), "0");
}

// With nothing stored, the window is 6500 by 6000 at 1000,1000, ViewMode is 3, every heading is
// 1500 wide and both bars are shown.
TEST(SettingsRead, AnEmptyStoreGivesTheFirstRunDefaults) {
  MemorySettingsStore store;
  const LayoutSettings layout = ReadLayoutSettings(store);
  EXPECT_EQ(layout.MainLeft, 1000);
  EXPECT_EQ(layout.MainTop, 1000);
  EXPECT_EQ(layout.MainWidth, 6500);
  EXPECT_EQ(layout.MainHeight, 6000);
  EXPECT_EQ(layout.ViewMode, 3);
  for (float width : layout.Heading) EXPECT_EQ(width, 1500);
  EXPECT_TRUE(layout.Statusbar && layout.Toolbar);

  // ReadActivationSettings fills a Settings object passed in rather than returning one.
  Settings settings;
  ReadActivationSettings(store, settings);
  EXPECT_EQ(settings.DatabasePath, "Music Collection.mdb");
  EXPECT_EQ(settings.PlayerPath, "C:\\WINPLAY3\\WINPLAY3.EXE");
  EXPECT_EQ(settings.SaveWinPos, 1);
  EXPECT_EQ(settings.ShortNames, 1);
  EXPECT_EQ(settings.RecursiveOption, 2);
  EXPECT_EQ(settings.PlaylistOnTop, 1);
  // writes() logs every Write call, so an empty log shows that neither reader wrote back its
  // defaults.
  EXPECT_TRUE(store.writes().empty()) << "reading never writes";
}

// Each stored value that its parser rejects leaves the field at its default: "left", "", 99999 out
// of range, "wide", "maybe", and "yes" (not a switch form); "False", "0" and "1" parse and do
// replace the default.
TEST(SettingsRead, ValuesThatDoNotConvertFallBackToTheirDefaults) {
  MemorySettingsStore store;
  store.Write("Settings", "MainLeft", "left");
  store.Write("Settings", "MainTop", "");
  store.Write("Settings", "ViewMode", "99999");
  store.Write("Settings", "Heading( 2)", "wide");
  store.Write("Settings", "Heading( 3)", "0");
  store.Write("General", "Statusbar", "maybe");
  store.Write("General", "Toolbar", "False");
  store.Write("General", "SaveWinPos", "yes");
  store.Write("Player", "RecursiveOption", "1");
  const LayoutSettings layout = ReadLayoutSettings(store);
  EXPECT_EQ(layout.MainLeft, 1000);
  EXPECT_EQ(layout.MainTop, 1000);
  EXPECT_EQ(layout.ViewMode, 3);
  // Key numbers start at 1 and the array at 0: Heading( 2) is Heading[1] and Heading( 3) is
  // Heading[2].
  EXPECT_EQ(layout.Heading[1], 1500);
  EXPECT_EQ(layout.Heading[2], 0) << "a zero width is a value: the column is hidden";
  EXPECT_TRUE(layout.Statusbar);
  EXPECT_FALSE(layout.Toolbar);
  Settings settings;
  ReadActivationSettings(store, settings);
  EXPECT_EQ(settings.SaveWinPos, 1);
  EXPECT_EQ(settings.RecursiveOption, 1);
}

// PlaylistOnTop 0 against AlwaysOnTop 1 lets a test tell which switch reaches which section; the
// sixth heading carries a fraction, and the last two recent captions are empty.
ExitState SampleExitState() {
  ExitState state;
  state.mainLeft = 1200;
  state.mainTop = 900;
  state.mainWidth = 7000;
  state.mainHeight = 5000;
  state.viewMode = 0;
  state.treeViewWidth = 2000;
  state.splitterLeft = 2000;
  state.listViewLeft = 2040;
  state.recentCaptions = {"&1 /m/a.mdb", "&2 /m/b.mdb", "", ""};
  state.headings = {1500, 0, 1500, 900, 1500, 1500.5f};
  state.playlist.Button = {true, false, true, true, true};
  state.settings.PlaylistOnTop = 0;
  state.settings.AlwaysOnTop = 1;
  return state;
}

// Joins each write's section and key in call order, so a test can compare the exact sequence.
std::vector<std::string> Keys(const MemorySettingsStore& store) {
  std::vector<std::string> keys;
  for (const auto& write : store.writes()) keys.push_back(write.section + "/" + write.key);
  return keys;
}

// Buttons and recent entries are numbered from 0, and both kinds of heading from 1; the window and
// pane keys fall between the Playlist buttons and the MRU entries.
TEST(SettingsWrite, ExitWritesEverySettingInOrder) {
  MemorySettingsStore store;
  WriteExitSettings(store, SampleExitState());
  const std::vector<std::string> expected = {
      "General/Database", "General/MP3 Player", "General/SaveWinPos", "General/SavePlayPos",
      "General/SaveToolbar", "General/Statusbar", "General/Toolbar", "Player/HidePlayer", "Player/AlwaysOnTop",
      "Player/Randomize", "Player/ShortNames", "Player/Recursive", "Player/RecursiveOption",
      "Playlist/AlwaysOnTop", "Playlist/InfoDisplay", "Playlist/PlayBackMode", "Playlist/Button( 0)",
      "Playlist/Button( 1)", "Playlist/Button( 2)", "Playlist/Button( 3)", "Playlist/Button( 4)",
      "Settings/MainLeft", "Settings/MainTop", "Settings/MainWidth", "Settings/MainHeight", "Settings/ViewMode",
      "Settings/TreeViewWidth", "Settings/SplitterLeft", "Settings/ListViewLeft", "Settings/MRU( 0)",
      "Settings/MRU( 1)", "Settings/MRU( 2)", "Settings/MRU( 3)", "Settings/Heading( 1)", "Settings/Heading( 2)",
      "Settings/Heading( 3)", "Settings/Heading( 4)", "Settings/Heading( 5)", "Settings/Heading( 6)",
      "Playlist/PlaylistHeading( 1)", "Playlist/PlaylistHeading( 2)", "Playlist/PlaylistHeading( 3)",
      "Playlist/PlaylistHeading( 4)", "Playlist/PlaylistHeading( 5)", "Playlist/PlaylistHeading( 6)",
      "Playlist/Top", "Playlist/Left", "Playlist/Width", "Playlist/Height", "Settings/ExtendedReading",
      "Settings/AllAudioFormats", "Settings/Maximized"};
  EXPECT_EQ(Keys(store), expected);
  // Playlist/AlwaysOnTop is written from settings.PlaylistOnTop (0), and Player/AlwaysOnTop from
  // settings.AlwaysOnTop (1).
  EXPECT_EQ(store.Read("Playlist", "AlwaysOnTop"), "0") << "the playlist's own switch, not the player's";
  EXPECT_EQ(store.Read("Player", "AlwaysOnTop"), "1");
  EXPECT_EQ(store.Read("Playlist", "Button( 1)"), "False");
  EXPECT_EQ(store.Read("Settings", "Heading( 2)"), "0");
  EXPECT_EQ(store.Read("Settings", "Heading( 6)"), "1500.5");
  EXPECT_EQ(store.Read("Settings", "MainLeft"), "1200");
  // An empty caption is still written, as an empty value, so an emptied slot is also emptied in
  // the store.
  EXPECT_EQ(store.Read("Settings", "MRU( 2)"), "");
  // SampleExitState never sets these two fields, so the 0 written comes from the Settings
  // defaults.
  EXPECT_EQ(store.Read("Settings", "ExtendedReading"), "0") << "off unless chosen";
  EXPECT_EQ(store.Read("Settings", "AllAudioFormats"), "0") << "off unless chosen";
}

// The reader starts from the opposite value, so a pass shows that the value came from the store
// and not from the starting Settings.
TEST(SettingsWrite, TheExtendedReadingAndAllFormatsFlagsRoundTrip) {
  for (std::int16_t value : {0, 1}) {
    MemorySettingsStore store;
    ExitState state = SampleExitState();
    state.settings.ExtendedReading = value;
    state.settings.AllAudioFormats = value;
    WriteExitSettings(store, state);
    Settings read;
    read.ExtendedReading = read.AllAudioFormats = static_cast<std::int16_t>(1 - value);
    ReadActivationSettings(store, read);
    EXPECT_EQ(read.ExtendedReading, value);
    EXPECT_EQ(read.AllAudioFormats, value);
  }
}

// A new user gets the extended reading; a stored choice, and an older
// version's user (a catalogue stored, no such key), keep theirs.
TEST(SettingsRead, TheExtendedReadingIsOnForANewUserOnly) {
  // Each case writes its section/key/value triples before reading; a stored Database or MainWidth
  // marks an older user and gives 0, while an explicit ExtendedReading key decides even with a
  // Database stored.
  const struct {
    const char* name;
    std::vector<std::array<const char*, 3>> stored;
    std::int16_t expected;
  } kCases[] = {
      {"nothing stored", {}, 1},
      {"an older version's user", {{"Settings", "Database", "/home/me/c.mdb"}}, 0},
      {"an older version's user, by its layout", {{"Settings", "MainWidth", "6500"}}, 0},
      {"chosen off", {{"Settings", "ExtendedReading", "0"}}, 0},
      {"chosen on", {{"Settings", "Database", "/c.mdb"}, {"Settings", "ExtendedReading", "1"}}, 1},
  };
  for (const auto& c : kCases) {
    MemorySettingsStore store;
    for (const auto& [section, key, value] : c.stored) store.Write(section, key, value);
    Settings read;
    ReadActivationSettings(store, read);
    EXPECT_EQ(read.ExtendedReading, c.expected) << c.name;
  }
}

// Maximized is written together with the ordinary MainLeft, and the second write to the same store
// overwrites the flag with false.
TEST(SettingsWrite, AMaximisedWindowIsKeptWithThePlaceItReturnsTo) {
  MemorySettingsStore store;
  ExitState state = SampleExitState();
  state.maximized = true;
  WriteExitSettings(store, state);
  const LayoutSettings read = ReadLayoutSettings(store);
  EXPECT_TRUE(read.Maximized);
  EXPECT_EQ(read.MainLeft, state.mainLeft);
  state.maximized = false;
  WriteExitSettings(store, state);
  EXPECT_FALSE(ReadLayoutSettings(store).Maximized);
  EXPECT_FALSE(LayoutSettings().Maximized) << "not without the key";
}

// SaveWinPos 0 drops both the main window place and the pane keys; minimized drops only the main
// window place; SavePlayPos 0 drops only the playlist place; recent entries and headings are
// always written.
TEST(SettingsWrite, WindowPlacesAreKeptUnderTheirConditions) {
  struct Case {
    const char* name;
    std::int16_t saveWinPos, savePlayPos;
    bool minimized;
    bool writesMain, writesPanes, writesPlaylist;
  } cases[] = {
      {"all on", 1, 1, false, true, true, true},
      {"minimized", 1, 1, true, false, true, true},
      {"window position off", 0, 1, false, false, false, true},
      {"playlist position off", 1, 0, false, true, true, false},
  };
  for (const Case& c : cases) {
    MemorySettingsStore store;
    ExitState state = SampleExitState();
    state.settings.SaveWinPos = c.saveWinPos;
    state.settings.SavePlayPos = c.savePlayPos;
    state.minimized = c.minimized;
    WriteExitSettings(store, state);
    EXPECT_EQ(store.Read("Settings", "MainLeft").has_value(), c.writesMain) << c.name;
    EXPECT_EQ(store.Read("Settings", "MainHeight").has_value(), c.writesMain) << c.name;
    for (const char* key : {"ViewMode", "TreeViewWidth", "SplitterLeft", "ListViewLeft"}) {
      EXPECT_EQ(store.Read("Settings", key).has_value(), c.writesPanes) << c.name << " " << key;
    }
    EXPECT_EQ(store.Read("Playlist", "Top").has_value(), c.writesPlaylist) << c.name;
    // Always written.
    EXPECT_TRUE(store.Read("Settings", "MRU( 0)").has_value()) << c.name;
    EXPECT_TRUE(store.Read("Settings", "Heading( 1)").has_value()) << c.name;
    EXPECT_TRUE(store.Read("Playlist", "PlaylistHeading( 6)").has_value()) << c.name;
  }
}

// Collects the paths of the shown entries in list order, skipping hidden slots, across all kSize
// slots.
std::vector<std::string> Paths(const RecentList& list) {
  std::vector<std::string> paths;
  for (int i = 0; i < RecentList::kSize; ++i) {
    if (list.IsShown(i)) paths.push_back(list.PathOf(i));
  }
  return paths;
}

// The newest entry goes first and the oldest falls off past four, so A is gone after E; re-adding
// C moves it to the front without a duplicate, E and D shift down, and B stays last. Captions are
// "&N " with N from 1.
TEST(RecentList, NewestFirstFourKeptAndAListedPathMovesUp) {
  RecentList list;
  EXPECT_FALSE(list.AnyShown());
  for (const char* path : {"A", "B", "C", "D", "E"}) list.AddMRU(path);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{"E", "D", "C", "B"}));
  list.AddMRU("C");
  EXPECT_EQ(Paths(list), (std::vector<std::string>{"C", "E", "D", "B"}));
  EXPECT_EQ(list.captions(), (std::array<std::string, 4>{"&1 C", "&2 E", "&3 D", "&4 B"}));
}

// Paths are compared case-sensitively, so /m/rock.mdb becomes a fourth entry beside /m/Rock.mdb.
TEST(RecentList, PathsDifferingInLetterCaseAreTwoFiles) {
  RecentList list;
  for (const char* path : {"/m/Rock.mdb", "/m/Jazz.mdb", "/m/Pop.mdb"}) list.AddMRU(path);
  list.AddMRU("/m/rock.mdb");
  EXPECT_EQ(Paths(list), (std::vector<std::string>{"/m/rock.mdb", "/m/Pop.mdb", "/m/Jazz.mdb", "/m/Rock.mdb"}));
}

// A relative caption is taken relative to the working directory when compared, so adding its
// absolute form replaces it, and the absolute path is the one shown, at the top.
TEST(RecentList, OneFileNamedFromTheWorkingFolderAndFromTheRootIsOneEntry) {
  RecentList list;
  list.SetCaptions({"&1 Music Collection.mdb", "&2 /m/a.mdb", "", ""});
  const std::string absolute = (std::filesystem::current_path() / "Music Collection.mdb").string();
  list.AddMRU(absolute);
  EXPECT_EQ(Paths(list), (std::vector<std::string>{absolute, "/m/a.mdb"}));
}

// "&2    " has only blanks after its prefix, and "&3" has nothing after it, so neither is shown;
// an empty caption is not shown either.
TEST(RecentList, EmptyOrBlankPathsAreNotShown) {
  RecentList list;
  list.SetCaptions({"&1 /m/a.mdb", "&2    ", "&3", ""});
  EXPECT_TRUE(list.IsShown(0));
  EXPECT_FALSE(list.IsShown(1));
  EXPECT_FALSE(list.IsShown(2));
  EXPECT_FALSE(list.IsShown(3));
  EXPECT_EQ(list.PathOf(0), "/m/a.mdb");

  // A value another program stored without the prefix is a path as a whole,
  // never one with its first characters cut off.
  list.SetCaptions({"/m/abc.mdb", "&2 /m/b.mdb", "&x/m/c.mdb", "&"});
  EXPECT_EQ(list.PathOf(0), "/m/abc.mdb");
  EXPECT_EQ(list.PathOf(1), "/m/b.mdb");
  EXPECT_EQ(list.PathOf(2), "&x/m/c.mdb");
  EXPECT_EQ(list.PathOf(3), "&");
}

}  // namespace
}  // namespace trackwise::app
