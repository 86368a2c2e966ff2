// The catalogue's folders as the program passes them around: the three
// folder levels (a folder reference), an entry of a list (a folder or a
// track), the one conversion between a folder level and its table, and the
// folder keys.
//
// Folder keys: "C", "A" or "AL" followed by the identifier. A whole number is
// written in the sign-blank form, so category 12 is "C 12", artist 7 "A 7",
// album 3 "AL 3" and category -2 "C-2"; an identifier that is no whole number
// (catalogues of other tools hold any value) is written after a blank as an
// SQL literal: "C 'abc'", "C 2.5", "C NULL", "C X'4142'". An album without
// an artist is a folder in each category that holds its tracks; its key
// names the category after a slash: album 5 under category 2 is "AL 5/C 2".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/schema.h"
#include "catalogue/value.h"

namespace trackwise::catalogue {

// A folder's level; kNone where there is no folder (a track, an empty tree).
enum class FolderKind { kNone, kCategory, kArtist, kAlbum };

// The table a folder level's rows are in (kTrack for kNone), and the level
// of a table's rows (kNone for the tracks).
Table TableOf(FolderKind kind);
FolderKind FolderKindOf(Table table);

struct FolderRef {
  FolderRef() = default;
  FolderRef(FolderKind kind, catalogue::Value id, std::optional<catalogue::Value> category = std::nullopt)
      : kind(kind), id(std::move(id)), category(std::move(category)) {}

  FolderKind kind = FolderKind::kNone;
  // The identifier (catalogue::Identifier of what the file holds): a whole
  // number, or any other value as stored, which finds the folder's row and
  // its children by SQLite's own comparison.
  catalogue::Value id = std::int64_t{0};
  // For an album without an artist: the category whose tracks the folder
  // holds. Unset for every other folder.
  std::optional<catalogue::Value> category;
  bool operator==(const FolderRef&) const = default;
};

// An entry of the track list or the playlist: a folder or a track, by the
// table its row is in. The kind is kept beside the identifier, so
// identifiers of any size stay apart.
struct ListEntry {
  ListEntry() = default;
  ListEntry(Table kind, Value id, std::string text, std::array<std::string, 5> cells = {},
            std::optional<Value> category = std::nullopt)
      : kind(kind), id(std::move(id)), text(std::move(text)), cells(std::move(cells)), category(std::move(category)) {}

  Table kind = Table::kTrack;
  // The identifier as the file holds it (see FolderRef::id).
  Value id = std::int64_t{0};
  std::string text;                  // name, title or track title
  std::array<std::string, 5> cells;  // tracks: directory, file name, number, bitrate, time
  // An album without an artist listed under a category stands for that
  // category's tracks in it (see FolderRef::category).
  std::optional<Value> category;

  bool IsFolder() const { return kind != Table::kTrack; }
  // The classic list tag: artist ID + 10000, category ID + 20000, the album's
  // or track's own ID. Meaningful for identifiers within the classic range.
  std::int64_t Tag() const;
};

// The folder an entry stands for (kNone for a track).
FolderRef FolderOf(const ListEntry& entry);

// A list whose entries Play can take: the track list or the playlist.
class EntryList {
 public:
  virtual ~EntryList() = default;
  virtual int EntryCount() const = 0;
  virtual ListEntry EntryAt(int row) const = 0;
  virtual bool IsSelected(int row) const = 0;
};

std::string FolderKey(FolderKind kind, const catalogue::Value& id);
std::string FolderKey(const FolderRef& ref);

// The folder a key names. Only a key exactly as FolderKey writes it is one:
// anything else ("C 1 2", "C 1x", "C 01", "C 1\n", a number beyond 64 bits)
// gives kNone.
FolderRef ParseFolderKey(std::string_view key);

// The two-character kind text: "C ", "A " or "AL" ("" for kNone).
std::string_view KindText(FolderKind kind);

}  // namespace trackwise::catalogue
