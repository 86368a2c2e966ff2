// The status bar's texts: the counts of what the track list shows, and what
// a search found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/find_index.h"

namespace trackwise::browser {

// The main status bar's text for the counts, by the InfoDisplay setting:
// 1 "Tracks:  12 - Folders:  3", 2 "Tracks:  12", 3 "Folders:  3"; with
// "Display playtime" (11 to 13) the same followed by " - Playtime: 45:10",
// the total play time of the tracks shown; nothing for any other value.
std::optional<std::string> MainStatusText(int infoDisplay, int tracksShown, int foldersShown,
                                          std::int64_t secondsShown = 0);
// The InfoDisplay after a click on the text panel: 1, 2, 3, 1, ... and,
// with the play time, 11, 12, 13, 11, ...
int NextInfoDisplay(int infoDisplay);

// The status bar's text for what a search found: "Found: 12 tracks - 3 folders", with "more
// than 1000 tracks" when there were more than were listed.
std::string FoundStatusText(const catalogue::FindResult& result, std::size_t limit);

}  // namespace trackwise::browser
