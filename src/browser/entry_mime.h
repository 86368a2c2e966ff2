// Folders and tracks as dragged data, between the folder tree, the track
// list and the playlist window: one "kind id" line per entry (kinds C, A,
// AL, T) and, beside it, the entries whole (kind, ID, text, the five cells
// and the category of an album without an artist), so that a drop can show
// them as the source did.
#pragma once

#include <vector>

#include "browser/folder_contents.h"

class QMimeData;

namespace trackwise::browser {

inline constexpr const char* kEntriesMimeType = "application/x-trackwise-entries";
inline constexpr const char* kEntryDetailsMimeType = "application/x-trackwise-entry-details";

QMimeData* EntriesMime(const std::vector<ListEntry>& entries);
// The entries of dragged data; nothing for data of any other source.
std::vector<ListEntry> EntriesFromMime(const QMimeData* data);

}  // namespace trackwise::browser
