// Folder keys: "C", "A" or "AL" followed by the identifier. A whole number is
// written in the sign-blank form, so category 12 is "C 12", artist 7 "A 7",
// album 3 "AL 3" and category -2 "C-2"; an identifier that is no whole number
// (catalogues of other tools hold any value) is written after a blank as an
// SQL literal: "C 'abc'", "C 2.5", "C NULL", "C X'4142'". An album without
// an artist is a folder in each category that holds its tracks; its key
// names the category after a slash: album 5 under category 2 is "AL 5/C 2".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/value.h"

namespace trackwise::browser {

enum class FolderKind { kNone, kCategory, kArtist, kAlbum };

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

std::string FolderKey(FolderKind kind, const catalogue::Value& id);
std::string FolderKey(const FolderRef& ref);

// The folder a key names. Only a key exactly as FolderKey writes it is one:
// anything else ("C 1 2", "C 1x", "C 01", "C 1\n", a number beyond 64 bits)
// gives kNone.
FolderRef ParseFolderKey(std::string_view key);

// The two-character kind text: "C ", "A " or "AL" ("" for kNone).
std::string_view KindText(FolderKind kind);

}  // namespace trackwise::browser
