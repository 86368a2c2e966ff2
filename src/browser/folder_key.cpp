/*
 * Writes and reads the folder keys that name tree nodes. FolderKey builds a key from the kind's
 * prefix and NumText of the identifier, adding "/" and a category key when an album carries a
 * category. ParseFolderKey splits at the first slash and checks each part with ParseOne. It
 * accepts only text that FolderKey would produce; everything else becomes a kNone ref.
 */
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
  // The prefix is chosen even for kNone, but the next line returns an empty key in that case.
  const char* prefix = kind == FolderKind::kCategory ? "C" : kind == FolderKind::kArtist ? "A" : "AL";
  return kind == FolderKind::kNone ? std::string() : prefix + NumText(id);
}

std::string FolderKey(const FolderRef& ref) {
  std::string key = FolderKey(ref.kind, ref.id);
  // The key for album 5 under category 2 is the album key, then "/", then FolderKey(kCategory, 2).
  if (ref.kind == FolderKind::kAlbum && ref.category) key += "/" + FolderKey(FolderKind::kCategory, *ref.category);
  return key;
}

namespace {

// A kind and a number in the sign-blank form, exactly: nothing before or
// after, no second blank, no leading zero, no plus sign.
std::optional<std::pair<FolderKind, std::int64_t>> ParseOne(std::string_view key) {
  FolderKind kind;
  std::string_view rest;
  // "AL" must be tested before "A", because every album key also starts with "A".
  if (key.substr(0, 2) == "AL") {
    kind = FolderKind::kAlbum;
    rest = key.substr(2);
  } else if (key.substr(0, 1) == "A") {
    kind = FolderKind::kArtist;
    rest = key.substr(1);
  } else if (key.substr(0, 1) == "C") {
    kind = FolderKind::kCategory;
    rest = key.substr(1);
  } else {
    return std::nullopt;
  }
  // At most one leading blank is skipped. from_chars accepts a leading '-' but never '+'.
  const std::string_view digits = !rest.empty() && rest.front() == ' ' ? rest.substr(1) : rest;
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // This is a round-trip check. Overflow or trailing characters fail in from_chars, and any
  // spelling other than NumText's exact text (a leading zero, a blank where NumText writes none)
  // fails the comparison.
  if (ec != std::errc() || end != digits.data() + digits.size() || NumText(id) != rest) return std::nullopt;
  return std::pair{kind, id};
}

}  // namespace

FolderRef ParseFolderKey(std::string_view key) {
  const auto slash = key.find('/');
  const auto own = ParseOne(key.substr(0, slash));
  if (!own) return {};
  FolderRef ref{own->first, own->second, std::nullopt};
  if (slash == std::string_view::npos) return ref;
  const auto scope = ParseOne(key.substr(slash + 1));
  // Only an album may carry a scope, and only a category one. An artist key followed by a slash
  // and anything else gives kNone.
  if (ref.kind != FolderKind::kAlbum || !scope || scope->first != FolderKind::kCategory) return {};
  ref.category = scope->second;
  return ref;
}

}  // namespace trackwise::browser
