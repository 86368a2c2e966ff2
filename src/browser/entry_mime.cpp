/*
 * Turns catalogue list entries into the data Qt uses for item roles and for drag and drop, and
 * back again. Identifiers travel as catalogue literals, written by Literal and read by
 * ParseLiteral. EntriesMime writes two formats side by side: plain lines with a kind prefix, and a
 * QDataStream of whole entries. EntriesFromMime reads only the stream.
 */
#include "browser/entry_mime.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace trackwise::browser {

using catalogue::ListEntry;

namespace {

// Any kind not named before kTrack, including a value outside the enum, gets the track prefix.
const char* KindPrefix(catalogue::Table kind) {
  switch (kind) {
    case catalogue::Table::kCategory:
      return "C ";
    case catalogue::Table::kArtist:
      return "A ";
    case catalogue::Table::kAlbum:
      return "AL ";
    case catalogue::Table::kTrack:
      break;
  }
  return "T ";
}

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QByteArray IdData(const catalogue::Value& id) { return Bytes(catalogue::Literal(id)); }

std::optional<catalogue::Value> IdFromData(const QVariant& data) {
  // An invalid QVariant gives no value; otherwise the result is whatever ParseLiteral makes of the
  // bytes.
  if (!data.isValid()) return std::nullopt;
  return catalogue::ParseLiteral(data.toByteArray().toStdString());
}

namespace {

// Roles above Qt::UserRole keep clear of Qt's own roles. SetEntryData and EntryFromData must use
// these same three.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
constexpr int kCategoryRole = Qt::UserRole + 3;

}  // namespace

void SetEntryData(const ListEntry& entry, const std::function<void(int, const QVariant&)>& set) {
  set(kKindRole, static_cast<int>(entry.kind));
  set(kIdRole, IdData(entry.id));
  if (entry.category) set(kCategoryRole, IdData(*entry.category));
}

ListEntry EntryFromData(const std::function<QVariant(int)>& get) {
  ListEntry entry;
  entry.kind = static_cast<catalogue::Table>(get(kKindRole).toInt());
  // An unreadable ID becomes a default Value instead of failing the entry, and a missing category
  // stays empty.
  entry.id = IdFromData(get(kIdRole)).value_or(catalogue::Value());
  entry.category = IdFromData(get(kCategoryRole));
  return entry;
}

QMimeData* EntriesMime(const std::vector<ListEntry>& entries) {
  QByteArray lines, details;
  QDataStream out(&details, QIODevice::WriteOnly);
  // The count comes first. Each entry then writes its fields in the order EntriesFromMime reads
  // them: kind, ID literal, text, each cell, then the category literal or an empty array.
  out << static_cast<quint32>(entries.size());
  for (const ListEntry& entry : entries) {
    // Identifiers as literals, so that any value a file holds comes back as it was.
    lines += QByteArray(KindPrefix(entry.kind)) + Bytes(catalogue::Literal(entry.id)) + '\n';
    out << static_cast<qint32>(entry.kind) << Bytes(catalogue::Literal(entry.id)) << Bytes(entry.text);
    for (const std::string& cell : entry.cells) out << Bytes(cell);
    out << Bytes(entry.category ? catalogue::Literal(*entry.category) : std::string());
  }
  auto* data = new QMimeData;
  data->setData(kEntriesMimeType, lines);
  data->setData(kEntryDetailsMimeType, details);
  return data;
}

std::vector<ListEntry> EntriesFromMime(const QMimeData* data) {
  std::vector<ListEntry> entries;
  if (!data || !data->hasFormat(kEntryDetailsMimeType)) return entries;
  QDataStream in(data->data(kEntryDetailsMimeType));
  quint32 count = 0;
  in >> count;
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    qint32 kind = 0;
    QByteArray idLiteral, text;
    in >> kind >> idLiteral >> text;
    // A kind outside 0..kTrack or an ID that does not parse stops reading, and the entries read so
    // far are kept.
    if (kind < 0 || kind > static_cast<qint32>(catalogue::Table::kTrack)) break;
    const auto id = catalogue::ParseLiteral(idLiteral.toStdString());
    if (!id) break;
    ListEntry entry{static_cast<catalogue::Table>(kind), *id, text.toStdString(), {}};
    // The cells are read back in the order they were written.
    for (std::string& cell : entry.cells) {
      QByteArray bytes;
      in >> bytes;
      cell = bytes.toStdString();
    }
    QByteArray category;
    in >> category;
    // An empty array means no category, and a non-empty one that does not parse also leaves the
    // category empty.
    if (!category.isEmpty()) entry.category = catalogue::ParseLiteral(category.toStdString());
    // If the stream ran short during this entry, the entry is dropped and reading stops.
    if (in.status() != QDataStream::Ok) break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace trackwise::browser
