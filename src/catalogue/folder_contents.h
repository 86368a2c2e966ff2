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

namespace trackwise::catalogue {

// Calls `visit` for each entry of the folder (categoryId, artistId, albumId),
// where -1 stands for no artist and for no album: a category lists its
// artists and its albums without an artist, an artist its albums, an album
// nothing; then the tracks whose three IDs are exactly these.
void ForEachFolderEntry(Catalogue& catalogue, const Value& categoryId, const Value& artistId, const Value& albumId,
                        const std::function<void(const ListEntry&)>& visit);

// The five cells of the track on which `tracks` stands: TrackDirectory and
// TrackName as stored, TrackNum as " 5", TrackBitrate as " 128kBit/s" (empty
// when the field is), TrackTime as stored.
std::array<std::string, 5> TrackCells(const Recordset& tracks);

// The same from the five values.
std::array<std::string, 5> TrackCells(const Value& directory, const Value& name, const Value& number,
                                      const Value& bitrate, const Value& time);

// What a search found as list entries: its folders, then its tracks.
std::vector<ListEntry> FoundEntries(const FindResult& result);
// The full path of the track on which `tracks` stands: directory then name.
std::string TrackPath(const Recordset& tracks);

}  // namespace trackwise::catalogue
