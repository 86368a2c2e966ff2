/*
 * Builds the texts shown in the main status bar. MainStatusText chooses a layout from the
 * InfoDisplay number and, for 11 to 13, adds the play time. NextInfoDisplay gives the number a
 * click on the text panel moves to. FoundStatusText counts a search's hits by kind.
 */
#include "browser/status_text.h"

#include "common/number_text.h"
#include "common/play_time.h"

namespace trackwise::browser {

std::optional<std::string> MainStatusText(int infoDisplay, int tracksShown, int foldersShown,
                                          std::int64_t secondsShown) {
  std::string text;
  // The last digit chooses the layout: 12 % 10 is 2, which gives "Tracks: ...". A negative value
  // leaves a negative remainder, so -1 reaches default and returns nothing.
  switch (infoDisplay % 10) {
    case 1:
      text = "Tracks: " + NumText(tracksShown) + " - Folders: " + NumText(foldersShown);
      break;
    case 2:
      text = "Tracks: " + NumText(tracksShown);
      break;
    case 3:
      text = "Folders: " + NumText(foldersShown);
      break;
    default:
      return std::nullopt;
  }
  // Values such as 21 pass the switch (21 % 10 is 1) but are refused here, since only 1 to 3 and
  // 11 to 13 are settings.
  if (infoDisplay >= 11 && infoDisplay <= 13) {
    text += " - Playtime: ";
    text += FormatPlayTime(secondsShown);
  } else if (infoDisplay > 3) {
    return std::nullopt;
  }
  return text;
}

int NextInfoDisplay(int infoDisplay) {
  // 13 wraps to 11. Outside both cycles, 0, 3 or 7 all go to 1, and 2 goes to 3.
  if (infoDisplay >= 11 && infoDisplay <= 13) return infoDisplay == 13 ? 11 : infoDisplay + 1;
  return infoDisplay >= 3 || infoDisplay < 1 ? 1 : infoDisplay + 1;
}

std::string FoundStatusText(const catalogue::FindResult& result, std::size_t limit) {
  std::size_t tracks = 0, folders = 0;
  // Any hit that is not a track counts as a folder.
  for (const catalogue::FindHit& hit : result.hits) ++(hit.kind == catalogue::Table::kTrack ? tracks : folders);
  // Any of the first three "more" flags marks the folders as cut off; the fourth marks the tracks.
  const bool moreFolders = result.more[0] || result.more[1] || result.more[2];
  // When cut off, the limit replaces the count and the plural is used: with limit 1000 this gives
  // "more than 1000 tracks". Otherwise a count of 1 gives "1 track".
  const auto count = [limit](std::size_t n, bool more, const char* one, const char* many) {
    return (more ? "more than " + std::to_string(limit) : std::to_string(n)) + " " + (n == 1 && !more ? one : many);
  };
  return "Found: " + count(tracks, result.more[3], "track", "tracks") + " - " +
         count(folders, moreFolders, "folder", "folders");
}

}  // namespace trackwise::browser
