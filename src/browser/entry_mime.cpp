#include "browser/entry_mime.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace trackwise::browser {

namespace {

const char* KindPrefix(EntryKind kind) {
  switch (kind) {
    case EntryKind::kCategory: return "C ";
    case EntryKind::kArtist: return "A ";
    case EntryKind::kAlbum: return "AL ";
    case EntryKind::kTrack: break;
  }
  return "T ";
}

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QMimeData* EntriesMime(const std::vector<ListEntry>& entries) {
  QByteArray lines, details;
  QDataStream out(&details, QIODevice::WriteOnly);
  out << static_cast<quint32>(entries.size());
  for (const ListEntry& entry : entries) {
    lines += QByteArray(KindPrefix(entry.kind)) + QByteArray::number(static_cast<qlonglong>(entry.id)) + '\n';
    out << static_cast<qint32>(entry.kind) << static_cast<qint64>(entry.id) << Bytes(entry.text);
    for (const std::string& cell : entry.cells) out << Bytes(cell);
    out << static_cast<bool>(entry.category) << static_cast<qint64>(entry.category.value_or(0));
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
    qint64 id = 0;
    QByteArray text;
    in >> kind >> id >> text;
    if (kind < 0 || kind > static_cast<qint32>(EntryKind::kTrack)) break;
    ListEntry entry{static_cast<EntryKind>(kind), id, text.toStdString(), {}};
    for (std::string& cell : entry.cells) {
      QByteArray bytes;
      in >> bytes;
      cell = bytes.toStdString();
    }
    bool scoped = false;
    qint64 category = 0;
    in >> scoped >> category;
    if (scoped) entry.category = category;
    if (in.status() != QDataStream::Ok) break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace trackwise::browser
