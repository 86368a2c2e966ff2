// Folders and tracks as dragged data, between the folder tree, the track
// list and the playlist window: one "kind id" line per entry (kinds C, A,
// AL, T) and, beside it, the entries whole (kind, ID, text, the five cells
// and the category of an album without an artist), so that a drop can show
// them as the source did.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "catalogue/folder_contents.h"

class QMimeData;

namespace trackwise::browser {

inline constexpr const char* kEntriesMimeType = "application/x-trackwise-entries";
inline constexpr const char* kEntryDetailsMimeType = "application/x-trackwise-entry-details";

QMimeData* EntriesMime(const std::vector<catalogue::ListEntry>& entries);

// An identifier as data of a view item: its literal (catalogue::Literal),
// so that a value of any kind comes back as it was.
QByteArray IdData(const catalogue::Value& id);
std::optional<catalogue::Value> IdFromData(const QVariant& data);
// An entry's kind, identifier and category (of an album without an artist)
// as data of a view item, through `set(role, value)`; its text and cells are
// the item's own. EntryFromData reads them back through `get(role)`.
void SetEntryData(const catalogue::ListEntry& entry, const std::function<void(int, const QVariant&)>& set);
catalogue::ListEntry EntryFromData(const std::function<QVariant(int)>& get);

// The entries of dragged data; nothing for data of any other source.
std::vector<catalogue::ListEntry> EntriesFromMime(const QMimeData* data);

}  // namespace trackwise::browser
