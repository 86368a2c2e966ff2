#include "import/import_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <tuple>

#include "catalogue/folder_rows.h"
#include "platform/posix_file.h"

namespace trackwise::import {

namespace {

// A group of writes is committed at the end of the first directory that
// finishes after this long.
constexpr auto kBatchTime = std::chrono::milliseconds(500);

enum class EntryType { kDirectory, kLinkedDirectory, kFile, kOther };

// Files of a directory are read in groups of this many: enough to keep many
// reads in flight, few enough that progress shows often.
constexpr std::size_t kFilesPerGroup = 256;
// Subdirectories read ahead of the one being imported, while the walk is no
// deeper than kReadAheadDepth (a deep tree would otherwise hold many
// directories open).
constexpr std::size_t kDirectoriesAhead = 3;
constexpr std::size_t kReadAheadDepth = 8;

// The entry's type, following a symlink; d_type saves a stat for most entries.
EntryType TypeOf(int directoryFd, const char* name, unsigned char type) {
  if (type == DT_DIR) return EntryType::kDirectory;
  if (type == DT_REG) return EntryType::kFile;
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryType::kOther;
  struct stat info {};
  if (::fstatat(directoryFd, name, &info, 0) != 0) return EntryType::kOther;
  if (S_ISREG(info.st_mode)) return EntryType::kFile;
  if (!S_ISDIR(info.st_mode)) return EntryType::kOther;
  struct stat link {};
  const bool linked =
      type == DT_LNK || (::fstatat(directoryFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode));
  return linked ? EntryType::kLinkedDirectory : EntryType::kDirectory;
}

bool Visible(const char* name) { return name[0] != '.'; }

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

std::string Reason(int err) { return std::strerror(err); }

}  // namespace

bool IsMp3Name(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'm' && (tail[2] | 0x20) == 'p' && tail[3] == '3';
}

bool ImportWalker::TakesFile(std::string_view name) const {
  return IsMp3Name(name) || (allFormats_ && AudioFormatOfName(name).has_value());
}

void AppendNotImported(std::string& text, const char* what, const NotImported& items,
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
    AppendNotImported(text, "folders could not be written", progress.folders, shown);
    AppendNotImported(text, "tracks could not be written", progress.tracks, shown);
    AppendNotImported(text, "directories could not be read", progress.directories, shown);
    AppendNotImported(text, "files vanished or could not be read", progress.files, shown);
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

void ImportWalker::InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                                  const std::string& name) {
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
    if (!batch_->begun().ok()) {
      Stop(batch_->begun());
    } else {
      // The group only inserts rows. Where the triggers cannot be taken
      // out, they stay and do their work.
      auto suspended = catalogue::Finder(catalogue_.db()).SuspendInsertTriggers();
      suspended_ = suspended.ok() ? std::move(suspended.value()) : catalogue::SuspendedTriggers{};
    }
  }
  Report();
}

void ImportWalker::EndDirectory() {
  if (batch_ && std::chrono::steady_clock::now() - batchStart_ >= kBatchTime) {
    if (Status committed = Commit(); !committed.ok()) Stop(committed);
  }
}

Status ImportWalker::Commit() {
  // The group's rows are all written first (unless the run stopped: then
  // those waiting are not).
  if (!Stopped()) WriteWaiting(true);
  waiting_.clear();
  // Between groups another program may write: the next identifier is read
  // again, and so are the names read ahead.
  nextTrackId_ = 0;
  ++commits_;
  tagArtists_.clear();
  tagAlbums_.clear();
  if (!batch_) return Status::Ok();
  // The triggers go back in the same transaction: no other program ever
  // sees the file without them. Without them the group is not committed.
  Status status = catalogue::Finder(catalogue_.db()).ResumeInsertTriggers(suspended_);
  suspended_ = {};
  if (status.ok()) status = batch_->Commit();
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

void ImportWalker::DirectoryFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<ImportWalker::Level> ImportWalker::ReadDirectory(const Level* parent, const std::string& name) {
  Level level;
  level.path = parent ? parent->path + name + "/" : name;
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  const int fd = parent && parent->dir ? platform::OpenAtRetrying(parent->dir.get(), name.c_str(), kFlags)
                                       : platform::OpenRetrying(level.path.c_str(), kFlags);
  if (fd < 0) {
    progress_.directories.Add(level.path + ": " + Reason(errno));
    return std::nullopt;
  }
  level.dir = DirectoryFd(fd);
  struct stat self {};
  if (::fstat(fd, &self) == 0) level.identity = {self.st_dev, self.st_ino};
  // The entries straight from the kernel, into one buffer kept for the run.
  if (listingBuffer_.empty()) listingBuffer_.resize(64 * 1024);
  for (;;) {
    const ssize_t got = ::getdents64(fd, listingBuffer_.data(), listingBuffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      progress_.directories.Add(level.path + ": " + Reason(errno));
      return std::nullopt;
    }
    if (got == 0) break;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(listingBuffer_.data() + offset);
      offset += entry->d_reclen;
      if (!Visible(entry->d_name)) continue;
      switch (TypeOf(fd, entry->d_name, entry->d_type)) {
        case EntryType::kDirectory: level.subdirectories.emplace_back(entry->d_name); break;
        case EntryType::kLinkedDirectory: {
          // A link into the tree being imported is not followed: the
          // directory it names is imported under its own path.
          const std::string target = RealPath(level.path + entry->d_name);
          const bool inside = rootReal_ == "/" || target == rootReal_ || target.rfind(rootReal_ + "/", 0) == 0;
          if (!target.empty() && !inside) level.subdirectories.emplace_back(entry->d_name);
          break;
        }
        case EntryType::kFile:
          if (TakesFile(entry->d_name)) level.files.emplace_back(entry->d_name);
          break;
        case EntryType::kOther: break;
      }
    }
  }
  std::sort(level.subdirectories.begin(), level.subdirectories.end());
  std::sort(level.files.begin(), level.files.end());
  return level;
}

template <class Visit>
void ImportWalker::ForEachBelow(const Level& level, Visit&& visit) {
  const std::size_t ahead = descent_.size() <= kReadAheadDepth ? kDirectoriesAhead : 0;
  std::deque<std::pair<const std::string*, Level>> queue;
  std::size_t next = 0;
  // Reads subdirectories until `want` are waiting (or none is left).
  const auto read = [&](std::size_t want) {
    while (queue.size() < want && next < level.subdirectories.size() && !Stopped()) {
      const std::string& name = level.subdirectories[next++];
      auto child = ReadDirectory(&level, name);
      if (!child) continue;
      // A directory that contains itself (through a link from outside) ends here.
      if (descent_.count(child->identity)) continue;
      queue.emplace_back(&name, std::move(*child));
    }
  };
  for (;;) {
    read(1 + ahead);
    if (queue.empty() || Stopped()) return;
    for (auto& waiting : queue) ReadAhead(waiting.second);
    auto [name, child] = std::move(queue.front());
    queue.pop_front();
    visit(*name, child);
  }
}

void ImportWalker::ReadAhead(Level& level) {
  if (level.probe || level.files.empty() || !level.dir) return;
  if (!level.catalogued) {
    auto catalogued = rows_.CataloguedNames(level.path);
    // A failure is met again, and handled, in the directory's turn.
    if (!catalogued.ok()) return;
    level.catalogued = std::move(catalogued.value());
    level.cataloguedAt = commits_;
  }
  level.probe = StartGroup(level, 0);
}

StartedProbe ImportWalker::StartGroup(const Level& level, std::size_t first) {
  std::vector<std::string> names;
  const std::size_t end = std::min(level.files.size(), first + kFilesPerGroup);
  for (std::size_t i = first; i < end; ++i) {
    if (!level.catalogued->count(level.files[i])) names.push_back(level.files[i]);
  }
  return StartedProbe(*prober_, level.dir.get(), std::move(names));
}

std::optional<std::pair<std::int64_t, std::int64_t>> ImportWalker::TagFolders(const ExtendedInfo& info,
                                                                              const std::string& path,
                                                                              std::int64_t categoryId,
                                                                              std::int64_t artistId,
                                                                              std::int64_t albumId) {
  // A tag of blanks names nothing.
  const auto named = [](const std::string& text) { return text.find_first_not_of(" \t") != std::string::npos; };
  std::int64_t artist = artistId;
  if (named(info.artist)) {
    const std::string name = FirstCharacters(info.artist, kNameChars);
    auto found = tagArtists_.find(name);
    if (found == tagArtists_.end()) {
      const auto id = Folder(FindOrCreateArtist(catalogue_, name, categoryId, *this), path);
      if (!id) return std::nullopt;
      found = tagArtists_.emplace(name, *id).first;
    }
    artist = found->second;
  }
  std::int64_t album = albumId;
  if (named(info.album)) {
    const auto key = std::make_pair(artist, info.album);
    auto found = tagAlbums_.find(key);
    if (found == tagAlbums_.end()) {
      const auto id = Folder(FindOrCreateAlbum(catalogue_, info.album, artist, *this), path);
      if (!id) return std::nullopt;
      found = tagAlbums_.emplace(key, *id).first;
    }
    album = found->second;
  }
  return std::make_pair(artist, album);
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
  ForEachBelow(root, [this](const std::string& name, Level& level) {
    BeginDirectory(level.path);
    if (Stopped()) return;
    const auto categoryId = Folder(FindOrCreateCategory(catalogue_, name, *this), level.path);
    if (!categoryId) return;
    descent_.insert(level.identity);
    ImportArtists(level, *categoryId);
    ImportTracks(level, *categoryId, -1, -1);
    descent_.erase(level.identity);
  });
}

void ImportWalker::ImportArtists(const Level& parent, std::int64_t categoryId) {
  ForEachBelow(parent, [this, categoryId](const std::string& name, Level& level) {
    BeginDirectory(level.path);
    if (Stopped()) return;
    const auto artistId = Folder(FindOrCreateArtist(catalogue_, name, categoryId, *this), level.path);
    if (!artistId) return;
    descent_.insert(level.identity);
    ImportAlbums(level, categoryId, *artistId);
    ImportTracks(level, categoryId, *artistId, -1);
    descent_.erase(level.identity);
  });
}

void ImportWalker::ImportAlbums(const Level& parent, std::int64_t categoryId, std::int64_t artistId) {
  ForEachBelow(parent, [this, categoryId, artistId](const std::string& name, Level& level) {
    BeginDirectory(level.path);
    if (Stopped()) return;
    const auto albumId = Folder(FindOrCreateAlbum(catalogue_, name, artistId, *this), level.path);
    if (!albumId) return;
    ImportTracks(level, categoryId, artistId, *albumId);
  });
}

void ImportWalker::ImportTree(Level& level, std::int64_t categoryId, std::int64_t artistId, std::int64_t albumId) {
  ImportTracks(level, categoryId, artistId, albumId);
  // A tree may be deep: only the directory being read is kept open, and
  // those below are opened by their path.
  level.dir.reset();
  descent_.insert(level.identity);
  ForEachBelow(level, [&](const std::string&, Level& below) { ImportTree(below, categoryId, artistId, albumId); });
  descent_.erase(level.identity);
}

void ImportWalker::ImportTracks(Level& level, std::int64_t categoryId, std::int64_t artistId,
                                std::int64_t albumId) {
  if (Stopped()) return;
  BeginDirectory(level.path);
  if (Stopped()) return;
  if (level.catalogued && level.cataloguedAt != commits_) {
    // Read ahead in an earlier group of writes: another program may have
    // written since. The names are read again, and the probe started with
    // the old ones is dropped when they differ.
    auto catalogued = rows_.CataloguedNames(level.path);
    if (!catalogued.ok() || catalogued.value() != *level.catalogued) {
      level.probe = StartedProbe();
      level.catalogued.reset();
    }
  }
  if (!level.files.empty() && !level.catalogued) {
    // One indexed range tells which files of the directory are catalogued.
    auto catalogued = rows_.CataloguedNames(level.path);
    if (!catalogued.ok()) {
      if (CannotWriteCatalogue(catalogued.status())) {
        Stop(catalogued.status());
        return;
      }
      for (const std::string& file : level.files) {
        ++progress_.filesSeen;
        progress_.tracks.Add(level.path + file + ": " + catalogued.status().message());
      }
      Report();
      EndDirectory();
      return;
    }
    level.catalogued = std::move(catalogued.value());
  }
  // Each group's files are being read while the group before is written.
  StartedProbe current;
  if (!level.files.empty()) current = level.probe ? std::move(level.probe) : StartGroup(level, 0);
  for (std::size_t first = 0; first < level.files.size(); first += kFilesPerGroup) {
    StartedProbe following;
    if (first + kFilesPerGroup < level.files.size()) following = StartGroup(level, first + kFilesPerGroup);
    ImportFiles(level, first, std::min(kFilesPerGroup, level.files.size() - first),
                current ? current.Take() : std::vector<ProbedFile>(), categoryId, artistId, albumId);
    if (Stopped()) return;
    current = std::move(following);
  }
  EndDirectory();
}

void ImportWalker::ImportFiles(const Level& level, std::size_t first, std::size_t count,
                               const std::vector<ProbedFile>& probed, std::int64_t categoryId,
                               std::int64_t artistId, std::int64_t albumId) {
  std::size_t next = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    const std::string& file = level.files[i];
    ++progress_.filesSeen;
    if (level.catalogued->count(file)) {
      ++progress_.tracksSkipped;
      Report();
      continue;
    }
    if (next == probed.size()) {
      progress_.files.Add(level.path + file + ": not read");
      Report();
      continue;
    }
    const ProbedFile& probe = probed[next++];
    if (probe.openError != 0) {
      progress_.files.Add(level.path + file + ": " + Reason(probe.openError));
      Report();
      continue;
    }
    TrackFields fields;
    std::int64_t artist = artistId;
    std::int64_t album = albumId;
    if (extended_) {
      if (!probe.extended) {
        progress_.files.Add(level.path + file + ": not read");
        Report();
        continue;
      }
      const ExtendedInfo& info = *probe.extended;
      if (!info.refused.empty()) {
        progress_.files.Add(level.path + file + ": " + info.refused);
        Report();
        continue;
      }
      if (byTags_) {
        const auto folders = TagFolders(info, level.path + file, categoryId, artistId, albumId);
        if (Stopped()) return;
        if (!folders) {
          Report();
          continue;
        }
        std::tie(artist, album) = *folders;
      }
      fields = ExtendedTrackFields(file, info);
    } else {
      ProbedSource source(probe);
      fields = DefaultTrackFields(file, ReadMpegAudioInfo(source));
    }
    waiting_.push_back({level.path, file, categoryId, artist, album, std::move(fields)});
    if (!WriteWaiting(false)) return;
    Report();
  }
}

bool ImportWalker::WriteOne(const TrackRows::NewRow& row) {
  // Only while this walk holds the write lock is the next identifier its own to know.
  const bool holdsLock = batch_ && batch_->begun().ok();
  const auto added = rows_.Add(row.fileName, row.directory, row.categoryId, row.artistId, row.albumId, row.fields,
                               holdsLock ? &nextTrackId_ : nullptr);
  if (added.ok()) {
    ++progress_.tracksAdded;
    ++batchTracks_;
  } else if (CannotWriteCatalogue(added.status())) {
    Stop(added.status());
    return false;
  } else {
    progress_.tracks.Add(row.directory + row.fileName + ": " + added.status().message());
  }
  return true;
}

bool ImportWalker::WriteWaiting(bool all) {
  const bool holdsLock = batch_ && batch_->begun().ok();
  std::size_t done = 0;
  bool going = true;
  while (going && done < waiting_.size()) {
    const std::size_t left = waiting_.size() - done;
    if (holdsLock && nextTrackId_ > 0 && left >= TrackRows::kRowsPerStatement &&
        nextTrackId_ <= catalogue::kMaxId - static_cast<std::int64_t>(TrackRows::kRowsPerStatement)) {
      const auto written = rows_.AddInOne(waiting_, done, nextTrackId_);
      if (!written.ok()) {
        waiting_.clear();
        Stop(written.status());
        return false;
      }
      progress_.tracksAdded += static_cast<std::int64_t>(written.value());
      batchTracks_ += static_cast<std::int64_t>(written.value());
      done += written.value();
      // A refused row is tried alone (with the next identifier too).
      if (written.value() < TrackRows::kRowsPerStatement) going = WriteOne(waiting_[done++]);
    } else if (all || left >= TrackRows::kRowsPerStatement) {
      going = WriteOne(waiting_[done++]);
    } else {
      break;  // wait for more
    }
  }
  if (!going) {
    waiting_.clear();  // the run stopped: the rest is not written
    return false;
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(done));
  return true;
}

void ImportWalker::Run(ImportStructure structure, const std::string& root, std::int64_t categoryId, std::int64_t artistId,
                       std::int64_t albumId, bool subdirectories) {
  rootReal_ = RealPath(root);
  // What an import adds may be what an undo would put back: the history of
  // deletes and renames ends here.
  catalogue_.history().Clear();
  if (structure == ImportStructure::kFromTags) extended_ = byTags_ = true;
  // The extended reading has its own prober: tags are read on worker threads.
  if (extended_) {
    prober_ = MakeExtendedProber();
  } else if (!prober_) {
    prober_ = MakeFileProber();
  }
  fileWay_ = prober_->way();
  auto read = ReadDirectory(nullptr, root);
  if (read && !rootReal_.empty()) {
    Level& level = *read;
    descent_.insert(level.identity);
    switch (structure) {
      case ImportStructure::kCategories: ImportCategories(level); break;
      case ImportStructure::kArtists: ImportArtists(level, categoryId); break;
      case ImportStructure::kAlbums: ImportAlbums(level, categoryId, artistId); break;
      case ImportStructure::kFromTags: ImportTree(level, categoryId, artistId, albumId); break;
      case ImportStructure::kTracks:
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
  // The ring of the batched way belongs to the thread that ran the walk.
  read.reset();
  prober_.reset();
  if (batch_) {
    if (Status committed = Commit(); !committed.ok()) Stop(committed);
  }
  Report();
}

}  // namespace trackwise::import
