#include "browser/folder_key.h"

#include <charconv>

#include "common/number_text.h"

namespace trackwise::browser {

std::string_view KindText(FolderKind kind) {
  switch (kind) {
    case FolderKind::kCategory: return "C ";
    case FolderKind::kArtist: return "A ";
    case FolderKind::kAlbum: return "AL";
    case FolderKind::kNone: break;
  }
  return "";
}

std::string FolderKey(FolderKind kind, std::int64_t id) {
  const char* prefix = kind == FolderKind::kCategory ? "C" : kind == FolderKind::kArtist ? "A" : "AL";
  return kind == FolderKind::kNone ? std::string() : prefix + NumText(id);
}

FolderRef ParseFolderKey(std::string_view key) {
  FolderRef ref;
  const std::string_view kind = key.substr(0, 2);
  if (kind == "C ") {
    ref.kind = FolderKind::kCategory;
  } else if (kind == "A ") {
    ref.kind = FolderKind::kArtist;
  } else if (kind == "AL") {
    ref.kind = FolderKind::kAlbum;
  } else {
    return {};
  }
  std::string_view rest = key.size() > 2 ? key.substr(2) : std::string_view();
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  // Every 64-bit identifier, the extremes included; nothing readable gives 0.
  std::int64_t id = 0;
  if (std::from_chars(rest.data(), rest.data() + rest.size(), id).ec != std::errc()) id = 0;
  ref.id = id;
  return ref;
}

}  // namespace trackwise::browser
