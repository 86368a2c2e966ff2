/*
 * Holds the fixed field lists and display orders of the four catalogue tables, and finds a table's
 * definition or a field's index. Definition uses the Table value directly as an index into
 * kTables, so that array must keep the enum's order. Each display order ends with the table's
 * identifier, so two rows never share a position.
 */
#include "catalogue/schema.h"

#include "common/text.h"

namespace trackwise::catalogue {

namespace {

constexpr FieldDef kCategoryFields[] = {
    {"CategoryID", FieldType::kInteger},
    {"CategoryName", FieldType::kText, Compare::kName},
};
// Equal category names fall back to their ID, which makes each position unique.
constexpr std::string_view kCategoryOrder[] = {"CategoryName", "CategoryID"};

constexpr FieldDef kArtistFields[] = {
    {"ArtistID", FieldType::kInteger},
    {"ArtistName", FieldType::kText, Compare::kName},
    {"CategoryID", FieldType::kInteger},
};
constexpr std::string_view kArtistOrder[] = {"CategoryID", "ArtistName", "ArtistID"};

constexpr FieldDef kAlbumFields[] = {
    {"AlbumID", FieldType::kInteger},
    {"ArtistID", FieldType::kInteger},
    {"AlbumTitle", FieldType::kText, Compare::kName},
};
constexpr std::string_view kAlbumOrder[] = {"ArtistID", "AlbumTitle", "AlbumID"};

constexpr FieldDef kTrackFields[] = {
    {"TrackID", FieldType::kInteger},       {"CategoryID", FieldType::kInteger},
    {"ArtistID", FieldType::kInteger},      {"AlbumID", FieldType::kInteger},
    {"TrackTitle", FieldType::kText, Compare::kName},
    {"TrackDirectory", FieldType::kText, Compare::kExact},
    {"TrackName", FieldType::kText, Compare::kExact},
    {"TrackNum", FieldType::kInteger},
    {"TrackBitrate", FieldType::kInteger},
    {"TrackTime", FieldType::kText, Compare::kExact},
};
// Tracks of one folder by title; equal titles keep their ID order. In an
// album, tracks with a number come first, by number (an album plays as it
// was made); a folder without numbers keeps the order by title.
constexpr std::string_view kTrackOrder[] = {"CategoryID",    "ArtistID",   "AlbumID",
                                            kAlbumNumberKey, "TrackTitle", "TrackID"};

// Kept in the order of the Table enum: Category, Artist, Album, Track.
const TableDef kTables[] = {
    {"Category", "CategoryID", kCategoryFields, kCategoryOrder,
     "SELECT * FROM Category ORDER BY CategoryName, CategoryID;"},
    {"Artist", "ArtistID", kArtistFields, kArtistOrder,
     "SELECT * FROM Artist ORDER BY CategoryID, ArtistName, ArtistID;"},
    {"Album", "AlbumID", kAlbumFields, kAlbumOrder, "SELECT * FROM Album ORDER BY ArtistID, AlbumTitle, AlbumID;"},
    {"Track", "TrackID", kTrackFields, kTrackOrder,
     "SELECT * FROM Track ORDER BY CategoryID, ArtistID, AlbumID, TrackTitle;"},
};

}  // namespace

// An exact match wins over a case-insensitive one; for example, "trackid" finds no exact match and
// returns 0 for TrackID.
int TableDef::FieldIndex(std::string_view field) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == field) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (EqualsNoCase(fields[i].name, field)) return static_cast<int>(i);
  }
  return -1;
}

// The index is not checked; a value outside the four tables reads past kTables.
const TableDef& Definition(Table table) { return kTables[static_cast<int>(table)]; }

}  // namespace trackwise::catalogue
