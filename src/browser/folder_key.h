// Folder keys: "C", "A" or "AL" followed by the identifier in the sign-blank
// form, so category 12 is "C 12", artist 7 "A 7", album 3 "AL 3" and
// category -2 "C-2". An album without an artist is a folder in each category
// that holds its tracks; its key names the category after a slash: album 5
// under category 2 is "AL 5/C 2".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trackwise::browser {

enum class FolderKind { kNone, kCategory, kArtist, kAlbum };

struct FolderRef {
  FolderRef() = default;
  FolderRef(FolderKind kind, std::int64_t id, std::optional<std::int64_t> category = std::nullopt)
      : kind(kind), id(id), category(category) {}

  FolderKind kind = FolderKind::kNone;
  std::int64_t id = 0;
  // For an album without an artist: the category whose tracks the folder
  // holds. Unset for every other folder.
  std::optional<std::int64_t> category;
  bool operator==(const FolderRef&) const = default;
};

std::string FolderKey(FolderKind kind, std::int64_t id);
std::string FolderKey(const FolderRef& ref);

// The folder a key names. Only a key exactly as FolderKey writes it is one:
// anything else ("C 1 2", "C 1x", "C 01", "C 1\n", a number beyond 64 bits)
// gives kNone.
FolderRef ParseFolderKey(std::string_view key);

// The two-character kind text: "C ", "A " or "AL" ("" for kNone).
std::string_view KindText(FolderKind kind);

}  // namespace trackwise::browser
