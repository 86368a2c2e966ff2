#include "import/import_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/wildcard.h"

namespace trackwise::import {

namespace {

// A group of writes is committed at the end of the first directory that
// finishes after this long.
constexpr auto kBatchTime = std::chrono::milliseconds(500);

enum class EntryType { kDirectory, kLinkedDirectory, kFile, kOther };

// The entry's type, following a symlink; d_type saves a stat for most entries.
EntryType TypeOf(const std::string& directory, const dirent* entry) {
  if (entry->d_type == DT_DIR) return EntryType::kDirectory;
  if (entry->d_type == DT_REG) return EntryType::kFile;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return EntryType::kOther;
  const std::string path = directory + entry->d_name;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return EntryType::kOther;
  if (S_ISREG(info.st_mode)) return EntryType::kFile;
  if (!S_ISDIR(info.st_mode)) return EntryType::kOther;
  struct stat link {};
  const bool linked = entry->d_type == DT_LNK || (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
  return linked ? EntryType::kLinkedDirectory : EntryType::kDirectory;
}

bool Visible(const char* name) { return name[0] != '.'; }

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string Reason(int err) { return std::strerror(err); }

void AddLines(std::string& text, const char* what, const NotImported& items,
              const std::function<std::string(std::string_view)>& shown) {
  if (items.count == 0) return;
  text += '\n';
  text += std::to_string(items.count);
  text += ' ';
  text += what;
  text += ':';
  for (const std::string& name : items.named) text += "\n    " + (shown ? shown(name) : name);
  if (items.count > static_cast<std::int64_t>(items.named.size())) text += "\n    ...";
}

}  // namespace

bool IsMp3Name(std::string_view name) { return WildcardMatch("*.MP3", name); }

std::string ImportProblems(const ImportProgress& progress,
                           const std::function<std::string(std::string_view)>& shown) {
  if (progress.Complete()) return {};
  std::string text;
  if (!progress.stopped.ok()) {
    text = "The catalogue could not be written:\n" + progress.stopped.message() + "\nThe import stopped; " +
           std::to_string(progress.tracksAdded) + (progress.tracksAdded == 1 ? " track was" : " tracks were") +
           " saved.";
  }
  if (progress.NotImportedCount() > 0) {
    text += std::string(text.empty() ? "" : "\n\n") + "Not imported:";
    AddLines(text, "folders could not be written", progress.folders, shown);
    AddLines(text, "tracks could not be written", progress.tracks, shown);
    AddLines(text, "directories could not be read", progress.directories, shown);
    AddLines(text, "files vanished or could not be read", progress.files, shown);
  }
  return text;
}

ImportWalker::ImportWalker(catalogue::Catalogue& catalogue, ImportSink& sink,
                           std::function<void(const ImportProgress&)> progress)
    : catalogue_(catalogue), sink_(sink), onProgress_(std::move(progress)) {}

ImportWalker::~ImportWalker() {
  if (batch_) Commit();
}

void ImportWalker::Report() {
  if (onProgress_) onProgress_(progress_);
}

void ImportWalker::InsertTreeItem(int kind, std::int64_t id, std::int64_t parentId, const std::string& name) {
  ++progress_.foldersCreated;
  ++batchFolders_;
  sink_.InsertTreeItem(kind, id, parentId, name);
}

void ImportWalker::BeginDirectory(const std::string& directory) {
  progress_.currentDirectory = directory;
  if (!batch_ && !Stopped()) {
    batch_ = std::make_unique<sqlite::Transaction>(catalogue_.db());
    batchStart_ = std::chrono::steady_clock::now();
    batchTracks_ = batchFolders_ = 0;
    if (!batch_->begun().ok()) Stop(batch_->begun());
  }
  Report();
}

void ImportWalker::EndDirectory() {
  if (batch_ && std::chrono::steady_clock::now() - batchStart_ >= kBatchTime) {
    if (Status committed = Commit(); !committed.ok()) Stop(committed);
  }
}

Status ImportWalker::Commit() {
  // Between groups another program may write: the next identifier is read again.
  nextTrackId_ = 0;
  if (!batch_) return Status::Ok();
  Status status = batch_->Commit();
  if (!status.ok()) {
    // Rolled back: what the group wrote is not in the catalogue.
    progress_.tracksAdded -= batchTracks_;
    progress_.foldersCreated -= batchFolders_;
  }
  batch_.reset();
  batchTracks_ = batchFolders_ = 0;
  return status;
}

void ImportWalker::Stop(const Status& why) {
  if (Stopped()) return;
  progress_.stopped = why;
  // What the group holds so far is kept when it can still be committed.
  if (batch_) {
    if (!batch_->begun().ok()) {
      batch_.reset();
    } else {
      Commit();
    }
  }
  Report();
}

std::optional<ImportWalker::Listing> ImportWalker::ReadDirectory(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(path.c_str()), ::closedir);
  if (!handle) {
    progress_.directories.Add(path + ": " + Reason(errno));
    return std::nullopt;
  }
  Listing listing;
  struct stat self {};
  if (::fstat(::dirfd(handle.get()), &self) == 0) listing.identity = {self.st_dev, self.st_ino};
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(handle.get());
    if (!entry) break;
    if (!Visible(entry->d_name)) continue;
    switch (TypeOf(path, entry)) {
      case EntryType::kDirectory: listing.subdirectories.emplace_back(entry->d_name); break;
      case EntryType::kLinkedDirectory: {
        // A link into the tree being imported is not followed: the directory
        // it names is imported under its own path.
        const std::string target = RealPath(path + entry->d_name);
        const bool inside = rootReal_ == "/" || target == rootReal_ || target.rfind(rootReal_ + "/", 0) == 0;
        if (!target.empty() && !inside) listing.subdirectories.emplace_back(entry->d_name);
        break;
      }
      case EntryType::kFile:
        if (IsMp3Name(entry->d_name)) listing.files.emplace_back(entry->d_name);
        break;
      case EntryType::kOther: break;
    }
  }
  if (errno != 0) {
    progress_.directories.Add(path + ": " + Reason(errno));
    return std::nullopt;
  }
  std::sort(listing.subdirectories.begin(), listing.subdirectories.end());
  std::sort(listing.files.begin(), listing.files.end());
  return listing;
}

std::vector<std::pair<std::string, ImportWalker::Level>> ImportWalker::Below(const Level& level) {
  std::vector<std::pair<std::string, Level>> below;
  for (const std::string& name : level.listing.subdirectories) {
    if (Stopped()) break;
    Level child{level.path + name + "/", {}};
    auto listing = ReadDirectory(child.path);
    if (!listing) continue;
    // A directory that contains itself (through a link from outside) ends here.
    if (descent_.count(listing->identity)) continue;
    child.listing = std::move(*listing);
    below.emplace_back(name, std::move(child));
  }
  return below;
}

std::optional<std::int64_t> ImportWalker::Folder(const Result<std::int64_t>& found, const std::string& path) {
  if (found.ok()) return found.value();
  if (CannotWriteCatalogue(found.status())) {
    Stop(found.status());
  } else {
    progress_.folders.Add(path + ": " + found.status().message());
  }
  return std::nullopt;
}

void ImportWalker::ImportCategories(const Level& root) {
  for (const auto& [name, level] : Below(root)) {
    if (Stopped()) return;
    BeginDirectory(level.path);
    if (Stopped()) return;
    const auto categoryId = Folder(FindOrCreateCategory(catalogue_, name, *this), level.path);
    if (!categoryId) continue;
    descent_.insert(level.listing.identity);
    ImportArtists(level, *categoryId);
    ImportTracks(level, *categoryId, -1, -1);
    descent_.erase(level.listing.identity);
  }
}

void ImportWalker::ImportArtists(const Level& parent, std::int64_t categoryId) {
  for (const auto& [name, level] : Below(parent)) {
    if (Stopped()) return;
    BeginDirectory(level.path);
    if (Stopped()) return;
    const auto artistId = Folder(FindOrCreateArtist(catalogue_, name, categoryId, *this), level.path);
    if (!artistId) continue;
    descent_.insert(level.listing.identity);
    ImportAlbums(level, categoryId, *artistId);
    ImportTracks(level, categoryId, *artistId, -1);
    descent_.erase(level.listing.identity);
  }
}

void ImportWalker::ImportAlbums(const Level& parent, std::int64_t categoryId, std::int64_t artistId) {
  for (const auto& [name, level] : Below(parent)) {
    if (Stopped()) return;
    BeginDirectory(level.path);
    if (Stopped()) return;
    const auto albumId = Folder(FindOrCreateAlbum(catalogue_, name, artistId, *this), level.path);
    if (!albumId) continue;
    ImportTracks(level, categoryId, artistId, *albumId);
  }
}

void ImportWalker::ImportTree(const Level& level, std::int64_t categoryId, std::int64_t artistId,
                              std::int64_t albumId) {
  ImportTracks(level, categoryId, artistId, albumId);
  descent_.insert(level.listing.identity);
  for (const auto& [name, below] : Below(level)) {
    if (Stopped()) break;
    ImportTree(below, categoryId, artistId, albumId);
  }
  descent_.erase(level.listing.identity);
}

void ImportWalker::ImportTracks(const Level& level, std::int64_t categoryId, std::int64_t artistId,
                                std::int64_t albumId) {
  if (Stopped()) return;
  BeginDirectory(level.path);
  if (Stopped()) return;
  // Only while this walk holds the write lock is the next identifier its own to know.
  const bool holdsLock = batch_ && batch_->begun().ok();
  // One indexed range tells which files of the directory are catalogued.
  const std::unordered_set<std::string> catalogued = CataloguedNames(catalogue_, level.path);
  for (const std::string& file : level.listing.files) {
    ++progress_.filesSeen;
    if (catalogued.count(file)) {
      ++progress_.tracksSkipped;
      Report();
      continue;
    }
    const std::string path = level.path + file;
    FileSource source(path);
    const int openError = errno;
    if (!source.IsOpen()) {
      progress_.files.Add(path + ": " + Reason(openError));
      Report();
      continue;
    }
    const auto added = AddTrackRow(catalogue_, file, level.path, categoryId, artistId, albumId,
                                   ReadMpegAudioInfo(source), holdsLock ? &nextTrackId_ : nullptr);
    if (added.ok()) {
      ++progress_.tracksAdded;
      ++batchTracks_;
    } else if (CannotWriteCatalogue(added.status())) {
      Stop(added.status());
      return;
    } else {
      progress_.tracks.Add(path + ": " + added.status().message());
    }
    Report();
  }
  EndDirectory();
}

void ImportWalker::Run(int structure, const std::string& root, std::int64_t categoryId, std::int64_t artistId,
                       std::int64_t albumId, bool subdirectories) {
  rootReal_ = RealPath(root);
  auto listing = ReadDirectory(root);
  if (listing && !rootReal_.empty()) {
    const Level level{root, std::move(*listing)};
    descent_.insert(level.listing.identity);
    switch (structure) {
      case 1: ImportCategories(level); break;
      case 2: ImportArtists(level, categoryId); break;
      case 3: ImportAlbums(level, categoryId, artistId); break;
      case 4:
        if (subdirectories) {
          ImportTree(level, categoryId, artistId, albumId);
        } else {
          ImportTracks(level, categoryId, artistId, albumId);
        }
        break;
      default: break;
    }
    descent_.clear();
  }
  if (batch_) {
    if (Status committed = Commit(); !committed.ok()) Stop(committed);
  }
  Report();
}

}  // namespace trackwise::import
