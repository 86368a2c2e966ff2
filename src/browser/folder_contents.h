// What the track list shows for one folder: its sub-folders in name order,
// then the tracks filed directly in it in title order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/find_index.h"
#include "catalogue/folder.h"

namespace trackwise::browser {

// Calls `visit` for each entry of the folder (categoryId, artistId, albumId),
// where -1 stands for no artist and for no album: a category lists its
// artists and its albums without an artist, an artist its albums, an album
// nothing; then the tracks whose three IDs are exactly these.
void ForEachFolderEntry(catalogue::Catalogue& catalogue, const catalogue::Value& categoryId,
                        const catalogue::Value& artistId, const catalogue::Value& albumId,
                        const std::function<void(const catalogue::ListEntry&)>& visit);

// The five cells of the track on which `tracks` stands: TrackDirectory and
// TrackName as stored, TrackNum as " 5", TrackBitrate as " 128kBit/s" (empty
// when the field is), TrackTime as stored.
std::array<std::string, 5> TrackCells(const catalogue::Recordset& tracks);

// The same from the five values.
std::array<std::string, 5> TrackCells(const catalogue::Value& directory, const catalogue::Value& name,
                                      const catalogue::Value& number, const catalogue::Value& bitrate,
                                      const catalogue::Value& time);

// What a search found as list entries: its folders, then its tracks.
std::vector<catalogue::ListEntry> FoundEntries(const catalogue::FindResult& result);
// The status bar's text for it: "Found: 12 tracks - 3 folders", with "more
// than 1000 tracks" when there were more than were listed.
std::string FoundStatusText(const catalogue::FindResult& result, std::size_t limit);

// The full path of the track on which `tracks` stands: directory then name.
std::string TrackPath(const catalogue::Recordset& tracks);

// The main status bar's text for the counts, by the InfoDisplay setting:
// 1 "Tracks:  12 - Folders:  3", 2 "Tracks:  12", 3 "Folders:  3"; with
// "Display playtime" (11 to 13) the same followed by " - Playtime: 45:10",
// the total play time of the tracks shown; nothing for any other value.
std::optional<std::string> MainStatusText(int infoDisplay, int tracksShown, int foldersShown,
                                          std::int64_t secondsShown = 0);
// The InfoDisplay after a click on the text panel: 1, 2, 3, 1, ... and,
// with the play time, 11, 12, 13, 11, ...
int NextInfoDisplay(int infoDisplay);

}  // namespace trackwise::browser
