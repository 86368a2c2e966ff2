// The four catalogue tables as the code knows them: field names and types,
// the identifier field, and the display order of each sorted snapshot.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace trackwise::catalogue {

enum class Table { kCategory, kArtist, kAlbum, kTrack };

enum class FieldType { kInteger, kText };

// How a text field compares: names and titles as names (letter case aside,
// see common/collation.h), paths and the play time exactly, byte for byte.
enum class Compare { kNumber, kName, kExact };

struct FieldDef {
  std::string_view name;
  FieldType type;
  Compare compare = Compare::kNumber;
};

// In a display order: the track's number (TrackNum, a whole number above 0)
// for a track filed in an album, after every number for any other track.
inline constexpr std::string_view kAlbumNumberKey = "#AlbumTrackNumber";

struct TableDef {
  std::string_view name;
  std::string_view idField;
  std::span<const FieldDef> fields;
  // Fields of the display order; the identifier comes last and makes every
  // position unique.
  std::span<const std::string_view> sortedOrder;
  // The sorted snapshot's query in its classic text form.
  std::string_view sortedQuery;

  // Index of a field by name (letter case ignored), or -1.
  int FieldIndex(std::string_view field) const;
};

const TableDef& Definition(Table table);
inline constexpr std::array<Table, 4> kAllTables = {Table::kCategory, Table::kArtist, Table::kAlbum,
                                                    Table::kTrack};

// The schema version this program writes; newer files are refused.
inline constexpr int kSchemaVersion = 1;
// The SQL that lays out an empty catalogue of kSchemaVersion.
std::string_view SchemaSql();

// The search structures this program makes (full-text tables, the state of
// the index and the triggers that record changed rows), with their version.
int FindStructuresVersion();
std::string_view FindStructuresSql();

}  // namespace trackwise::catalogue
