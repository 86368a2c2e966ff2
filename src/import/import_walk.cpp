#include "import/import_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "common/wildcard.h"

namespace trackwise::import {

namespace {

// A group of writes is committed at the end of the first directory that
// finishes after this long.
constexpr auto kBatchTime = std::chrono::milliseconds(500);

enum class EntryType { kDirectory, kFile, kOther };

// The entry's type, following a symlink; d_type saves a stat for most entries.
EntryType TypeOf(const std::string& directory, const dirent* entry) {
  if (entry->d_type == DT_DIR) return EntryType::kDirectory;
  if (entry->d_type == DT_REG) return EntryType::kFile;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return EntryType::kOther;
  struct stat info {};
  if (::stat((directory + entry->d_name).c_str(), &info) != 0) return EntryType::kOther;
  return S_ISDIR(info.st_mode) ? EntryType::kDirectory : S_ISREG(info.st_mode) ? EntryType::kFile : EntryType::kOther;
}

bool Visible(const char* name) { return name[0] != '.'; }

}  // namespace

bool IsMp3Name(std::string_view name) { return WildcardMatch("*.MP3", name); }

ImportWalker::ImportWalker(catalogue::Catalogue& catalogue, ImportSink& sink,
                           std::function<void(const ImportProgress&)> progress)
    : catalogue_(catalogue), sink_(sink), onProgress_(std::move(progress)) {}

ImportWalker::~ImportWalker() { Finish(); }

void ImportWalker::Report() {
  if (onProgress_) onProgress_(progress_);
}

void ImportWalker::InsertTreeItem(int kind, std::int64_t id, std::int64_t parentId, const std::string& name) {
  ++progress_.foldersCreated;
  sink_.InsertTreeItem(kind, id, parentId, name);
}

void ImportWalker::BeginDirectory(const std::string& directory) {
  progress_.currentDirectory = directory;
  if (!batch_) {
    batch_ = std::make_unique<sqlite::Transaction>(catalogue_.db());
    batchStart_ = std::chrono::steady_clock::now();
  }
  Report();
}

void ImportWalker::EndDirectory() {
  if (batch_ && std::chrono::steady_clock::now() - batchStart_ >= kBatchTime) Finish();
}

Status ImportWalker::Finish() {
  // Between groups another program may write: the next identifier is read again.
  nextTrackId_ = 0;
  if (!batch_) return batchStatus_;
  Status status = batch_->begun().ok() ? batch_->Commit() : batch_->begun();
  batch_.reset();
  if (!status.ok()) batchStatus_ = status;
  return status;
}

std::vector<std::string> ImportWalker::Subdirectories(const std::string& directory) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) {
    ++progress_.directoriesSkipped;
    return names;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!Visible(entry->d_name)) continue;
    if (TypeOf(directory, entry) != EntryType::kDirectory) continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  // Each directory once: a symlink back up the tree is not followed again.
  std::vector<std::string> fresh;
  for (std::string& name : names) {
    struct stat info {};
    if (::stat((directory + name).c_str(), &info) != 0) continue;
    if (visited_.insert({info.st_dev, info.st_ino}).second) fresh.push_back(std::move(name));
  }
  return fresh;
}

void ImportWalker::ImportCategories(const std::string& root) {
  for (const std::string& name : Subdirectories(root)) {
    const std::string directory = root + name + "/";
    BeginDirectory(directory);
    const std::int64_t categoryId = FindOrCreateCategory(catalogue_, name, *this);
    if (categoryId < 0) continue;
    ImportArtists(directory, categoryId);
    ImportTracks(directory, categoryId, -1, -1);
  }
}

void ImportWalker::ImportArtists(const std::string& directory, std::int64_t categoryId) {
  for (const std::string& name : Subdirectories(directory)) {
    const std::string below = directory + name + "/";
    BeginDirectory(below);
    const std::int64_t artistId = FindOrCreateArtist(catalogue_, name, categoryId, *this);
    if (artistId < 0) continue;
    ImportAlbums(below, categoryId, artistId);
    ImportTracks(below, categoryId, artistId, -1);
  }
}

void ImportWalker::ImportAlbums(const std::string& directory, std::int64_t categoryId, std::int64_t artistId) {
  for (const std::string& name : Subdirectories(directory)) {
    const std::string below = directory + name + "/";
    BeginDirectory(below);
    const std::int64_t albumId = FindOrCreateAlbum(catalogue_, name, artistId, *this);
    if (albumId < 0) continue;
    ImportTracks(below, categoryId, artistId, albumId);
  }
}

void ImportWalker::ImportTracks(const std::string& directory, std::int64_t categoryId, std::int64_t artistId,
                                std::int64_t albumId) {
  BeginDirectory(directory);
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) {
    ++progress_.directoriesSkipped;
    return;
  }
  std::vector<std::string> files;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (!Visible(entry->d_name) || !IsMp3Name(entry->d_name)) continue;
    if (TypeOf(directory, entry) == EntryType::kFile) files.emplace_back(entry->d_name);
  }
  listing.reset();
  std::sort(files.begin(), files.end());
  // Only while this walk holds the write lock is the next identifier its own to know.
  const bool holdsLock = batch_ && batch_->begun().ok();
  // One indexed range tells which files of the directory are catalogued.
  const std::unordered_set<std::string> catalogued = CataloguedNames(catalogue_, directory);
  for (const std::string& file : files) {
    ++progress_.filesSeen;
    const TrackResult result =
        catalogued.count(file) ? TrackResult::kSkipped
                               : AddTrackRow(catalogue_, file, directory, categoryId, artistId, albumId,
                                             ReadMpegAudioInfo(directory + file), *this, holdsLock ? &nextTrackId_ : nullptr);
    switch (result) {
      case TrackResult::kAdded: ++progress_.tracksAdded; break;
      case TrackResult::kSkipped: ++progress_.tracksSkipped; break;
      case TrackResult::kFailed: ++progress_.tracksFailed; break;
    }
    Report();
  }
  EndDirectory();
}

void ImportWalker::Run(int structure, const std::string& root, std::int64_t categoryId, std::int64_t artistId,
                       std::int64_t albumId) {
  // The chosen directory counts as visited: a link back to it is no folder.
  struct stat info {};
  if (::stat(root.c_str(), &info) == 0) visited_.insert({info.st_dev, info.st_ino});
  switch (structure) {
    case 1: ImportCategories(root); break;
    case 2: ImportArtists(root, categoryId); break;
    case 3: ImportAlbums(root, categoryId, artistId); break;
    case 4: ImportTracks(root, categoryId, artistId, albumId); break;
    default: break;
  }
  Finish();
}

}  // namespace trackwise::import
