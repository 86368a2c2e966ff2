#include "catalogue/folder.h"

#include <charconv>

#include "common/number_text.h"

namespace trackwise::catalogue {

Table TableOf(FolderKind kind) {
  switch (kind) {
    case FolderKind::kCategory:
      return Table::kCategory;
    case FolderKind::kArtist:
      return Table::kArtist;
    case FolderKind::kAlbum:
      return Table::kAlbum;
    case FolderKind::kNone:
      break;
  }
  return Table::kTrack;
}

FolderKind FolderKindOf(Table table) {
  switch (table) {
    case Table::kCategory:
      return FolderKind::kCategory;
    case Table::kArtist:
      return FolderKind::kArtist;
    case Table::kAlbum:
      return FolderKind::kAlbum;
    case Table::kTrack:
      break;
  }
  return FolderKind::kNone;
}

std::int64_t ListEntry::Tag() const {
  const std::int64_t number = id.ToInt();
  switch (kind) {
    case Table::kCategory:
      return number + 20000;
    case Table::kArtist:
      return number + 10000;
    case Table::kAlbum:
    case Table::kTrack:
      break;
  }
  return number;
}

FolderRef FolderOf(const ListEntry& entry) {
  const FolderKind kind = FolderKindOf(entry.kind);
  if (kind == FolderKind::kNone) return {};
  return {kind, entry.id, kind == FolderKind::kAlbum ? entry.category : std::nullopt};
}

std::string_view KindText(FolderKind kind) {
  switch (kind) {
    case FolderKind::kCategory:
      return "C ";
    case FolderKind::kArtist:
      return "A ";
    case FolderKind::kAlbum:
      return "AL";
    case FolderKind::kNone:
      break;
  }
  return "";
}

namespace {

const char* Prefix(FolderKind kind) {
  return kind == FolderKind::kCategory ? "C" : kind == FolderKind::kArtist ? "A" : "AL";
}

// The identifier part of a key: a whole number in the sign-blank form, any
// other value as a literal after a blank.
std::string IdText(const Value& id) {
  if (const std::optional<std::int64_t> whole = WholeNumber(id)) return NumText(*whole);
  return " " + Literal(id);
}

// A kind and an identifier: a number in the sign-blank form, or a literal
// after a blank. Whether it is written exactly so is checked by the caller.
std::optional<FolderRef> ParseOne(std::string_view key) {
  FolderKind kind;
  std::string_view rest;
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
  const std::string_view digits = !rest.empty() && rest.front() == ' ' ? rest.substr(1) : rest;
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec == std::errc() && end == digits.data() + digits.size() && NumText(number) == rest) {
    return FolderRef{kind, number};
  }
  if (rest.empty() || rest.front() != ' ') return std::nullopt;
  const auto literal = ParseLiteral(rest.substr(1));
  if (!literal) return std::nullopt;
  return FolderRef{kind, *literal};
}

}  // namespace

std::string FolderKey(FolderKind kind, const Value& id) {
  return kind == FolderKind::kNone ? std::string() : Prefix(kind) + IdText(id);
}

std::string FolderKey(const FolderRef& ref) {
  std::string key = FolderKey(ref.kind, ref.id);
  if (ref.kind == FolderKind::kAlbum && ref.category) key += "/" + FolderKey(FolderKind::kCategory, *ref.category);
  return key;
}

FolderRef ParseFolderKey(std::string_view key) {
  std::optional<FolderRef> ref = ParseOne(key);
  // An album's category after the last slash that starts one ("AL 5/C 2").
  for (std::size_t slash = key.rfind('/'); !ref && slash != std::string_view::npos && slash > 0;
       slash = key.rfind('/', slash - 1)) {
    auto album = ParseOne(key.substr(0, slash));
    auto scope = ParseOne(key.substr(slash + 1));
    if (album && scope && album->kind == FolderKind::kAlbum && scope->kind == FolderKind::kCategory) {
      album->category = scope->id;
      ref = album;
    }
  }
  // Only a key written exactly as the program writes it names a folder.
  if (!ref || FolderKey(*ref) != key) return {};
  return *ref;
}

}  // namespace trackwise::catalogue
