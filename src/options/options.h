// The options the dialog " Setup options" edits, and its rules: how
// "InfoDisplay" packs the status-bar choice and the play time, and what a
// column's width becomes on Apply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace trackwise::options {

// The in-memory settings the dialog edits.
enum class Option {
  kSaveWinPos,
  kSavePlayPos,
  kSaveToolbar,
  kHidePlayer,
  kPlayerOnTop,  // "AlwaysOnTop" of section "Player"
  kRandomize,
  kShortNames,
  kRecursive,
  kRecursiveOption,
  kPlaylistOnTop,  // "AlwaysOnTop" of section "Playlist"
  kInfoDisplay,
  kPlayBackMode,
  kExtendedReading,  // "ExtendedReading" of section "Settings": read ID3v2 tags and VBR headers
  kAllFormats,       // "AllAudioFormats" of section "Settings": also catalogue FLAC, Ogg, Opus, M4A, WAV, AIFF
};
inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(Option::kAllFormats) + 1;

// Every option's value, as the dialog takes them and hands them back whole.
struct OptionValues {
  std::array<std::int16_t, kOptionCount> values{};
  std::int16_t& operator[](Option option) { return values[static_cast<std::size_t>(option)]; }
  std::int16_t operator[](Option option) const { return values[static_cast<std::size_t>(option)]; }
};

// The status-bar choice (1 tracks and folders, 2 tracks, 3 folders) plus 10
// when the play time is shown.
std::int16_t PackInfoDisplay(int choice, bool playtime);
// The choice a stored InfoDisplay selects: its units digit when that is 1
// to 3; otherwise tracks and folders (1), the program's default.
int InfoDisplayChoice(int infoDisplay);
bool InfoDisplayPlaytime(int infoDisplay);

// The width in twips a column of the track lists gets on Apply: 0 when its
// box is clear; 1500 when it is ticked and the column is hidden; its own
// width when it is ticked and shown.
double ColumnWidthOnApply(bool ticked, double currentTwips);

}  // namespace trackwise::options
