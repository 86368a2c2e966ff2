// Folder keys: "C", "A" or "AL" followed by the identifier in the sign-blank
// form, so category 12 is "C 12", artist 7 "A 7" and album 3 "AL 3". The
// first two characters give the kind ("C ", "A ", "AL"), the rest the ID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trackwise::browser {

enum class FolderKind { kNone, kCategory, kArtist, kAlbum };

struct FolderRef {
  FolderKind kind = FolderKind::kNone;
  std::int64_t id = 0;
  bool operator==(const FolderRef&) const = default;
};

std::string FolderKey(FolderKind kind, std::int64_t id);
inline std::string FolderKey(const FolderRef& ref) { return FolderKey(ref.kind, ref.id); }

// Kind from the first two characters compared exactly; a key of any other
// kind parses to kNone. The ID is the whole number at the start of the text
// from the third character on (leading blanks skipped, 0 when there is none).
FolderRef ParseFolderKey(std::string_view key);

// The two-character kind text: "C ", "A " or "AL" ("" for kNone).
std::string_view KindText(FolderKind kind);

}  // namespace trackwise::browser
