// The import walk: a chosen directory's subdirectories become categories,
// artists and albums by the chosen structure, and the "*.mp3" files in them
// (any letter case) become tracks.
//
//   structure 1  C/A/B/f.mp3, C/A/f.mp3, C/f.mp3   category C, artist A, album B
//   structure 2  A/B/f.mp3, A/f.mp3                 default category
//   structure 3  B/f.mp3                            default category and artist
//   structure 4  f.mp3                              default category, artist, album
//                (with subdirectories: f.mp3 at any depth, same defaults)
//   structure 5  f.mp3 at any depth                 default category; artist and
//                                                   album from the file's tags (the
//                                                   defaults without them)
//
// Directories and files are taken in name order (byte by byte), so a run is
// repeatable and the files of an album get ascending identifiers. Hidden
// entries (names starting with '.') are skipped. Each directory is read
// once; one that cannot be read becomes no folder and is reported. A
// symbolic link to a directory inside the tree being imported is not
// followed (the directory is imported under its own path); one that leads
// outside is followed; a directory never descends into itself.
//
// Writes are grouped in transactions of whole directories, committed at
// least every half second, so a crash loses at most the last group and a new
// run completes it. When the catalogue cannot be written at all (locked,
// full, read-only, an I/O error) the run stops at once, keeping what was
// committed; everything else that could not be imported is counted, its
// first few names kept, and the run goes on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/find_index.h"
#include "common/status.h"
#include "import/catalogue_import.h"
#include "import/file_probe.h"
#include "platform/sqlite.h"

namespace trackwise::import {

// Things of one kind that could not be imported: how many, and the first few.
struct NotImported {
  static constexpr std::size_t kNamed = 3;
  std::int64_t count = 0;
  std::vector<std::string> named;  // "path: reason"
  void Add(const std::string& what) {
    ++count;
    if (named.size() < kNamed) named.push_back(what);
  }
};

struct ImportProgress {
  std::int64_t filesSeen = 0;       // audio files found (*.mp3; with all formats, every kind read)
  std::int64_t tracksAdded = 0;     // written (at the end: and kept)
  std::int64_t tracksSkipped = 0;   // already catalogued
  std::int64_t foldersCreated = 0;  // categories, artists and albums added
  NotImported folders;              // folder rows that could not be written
  NotImported tracks;               // track rows that could not be written
  NotImported directories;          // directories that could not be read
  NotImported files;                // files that vanished or could not be read
  Status stopped;                   // why the run stopped early (the catalogue cannot be written)
  std::string currentDirectory;

  std::int64_t NotImportedCount() const { return folders.count + tracks.count + directories.count + files.count; }
  // Nothing failed and nothing was left out.
  bool Complete() const { return stopped.ok() && NotImportedCount() == 0; }
};

// Adds "\n<count> <what>:" and the first names, one a line, to `text`
// (nothing when there are none).
void AppendNotImported(std::string& text, const char* what, const NotImported& items,
                       const std::function<std::string(std::string_view)>& shown);

// The end of a run in words, for the one message of the dialog and for the
// command line: why it stopped (with the tracks saved) and what was not
// imported, each kind with its count and first names. Empty when the run
// was complete.
// `shown` writes each name as it is to be shown (the command line escapes
// control characters).
std::string ImportProblems(const ImportProgress& progress,
                           const std::function<std::string(std::string_view)>& shown = {});

// The folder structures of an import, numbered as the import dialog's
// choices and the command line's --structure (see the table above).
enum class ImportStructure { kCategories = 1, kArtists = 2, kAlbums = 3, kTracks = 4, kFromTags = 5 };
// A default folder left unset (no artist, no album).
inline constexpr std::int64_t kNoFolder = -1;

class ImportWalker : public ImportSink {
 public:
  // `sink` receives new folders; `progress` is told after each file and
  // each directory.
  ImportWalker(catalogue::Catalogue& catalogue, ImportSink& sink,
               std::function<void(const ImportProgress&)> progress = {});
  ~ImportWalker() override;

  // Runs the walk of `structure` on `root` (a directory ending in "/") with
  // the given default folders (kNoFolder: none). With `subdirectories`,
  // kTracks also imports every directory below root. kFromTags reads files
  // the extended way.
  void Run(ImportStructure structure, const std::string& root, std::int64_t categoryId,
           std::int64_t artistId = kNoFolder, std::int64_t albumId = kNoFolder, bool subdirectories = false);

  const ImportProgress& progress() const { return progress_; }

  // Reads files the extended way (tags and VBR headers) rather than by the
  // frame header at their start.
  void SetExtendedReading(bool extended) { extended_ = extended; }
  // Takes the files of every format the extended reader knows (FLAC, Ogg,
  // Opus, MP4/M4A, AAC, WAV, AIFF) besides MP3 files, read the extended way.
  void SetAllFormats(bool all) {
    allFormats_ = all;
    if (all) extended_ = true;
  }

  // How the files are read: set before Run, or chosen by Run (batched when
  // the kernel offers it; see file_probe.h). The extended reading always
  // takes its own prober (see extended_reader.h).
  void SetFileProber(std::unique_ptr<FileProber> prober) { prober_ = std::move(prober); }
  // The way the last run read its files.
  FileProber::Way fileWay() const { return fileWay_; }

  // ImportSink, counting new folders on the way through.
  void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                      const std::string& name) override;
  void RepaintFolderTree() override { sink_.RepaintFolderTree(); }
  void ShowMessage(const std::string& text) override { sink_.ShowMessage(text); }

 private:
  // An open directory descriptor, closed with its level.
  class DirectoryFd {
   public:
    DirectoryFd() = default;
    explicit DirectoryFd(int fd) : fd_(fd) {}
    ~DirectoryFd() { reset(); }
    DirectoryFd(DirectoryFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    DirectoryFd& operator=(DirectoryFd&& other) noexcept {
      if (this != &other) {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
      }
      return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset();

   private:
    int fd_ = -1;
  };
  // A directory as read: its listing, and the directory kept open (while
  // its files and subdirectories are read) so that they are opened
  // relative to it rather than by their whole path.
  struct Level {
    std::string path;  // ends with "/"
    DirectoryFd dir;
    std::pair<dev_t, ino_t> identity{};
    std::vector<std::string> subdirectories;  // names, in byte order
    std::vector<std::string> files;           // audio file names (see TakesFile), in byte order
    // Read ahead, before the directory's turn: the names it has catalogued,
    // and the probe of its first group of files (declared after `dir`, so
    // it is finished before the directory closes).
    std::optional<std::unordered_set<std::string>> catalogued;
    std::uint64_t cataloguedAt = 0;  // the group of writes it was read in
    StartedProbe probe;
  };

  // Reads the directory `name` below `parent` (or the path `name` itself
  // without one) once; nothing, and one report, when it cannot be read.
  std::optional<Level> ReadDirectory(const Level* parent, const std::string& name);
  // Reads each subdirectory of a level in turn and hands it to `visit`;
  // those that cannot be read are reported and left out, as are links back
  // into the tree. The next few are read ahead and their files' probes
  // started, so that their reads are under way while the current one is
  // written.
  template <class Visit>
  void ForEachBelow(const Level& level, Visit&& visit);
  // Starts the probe of a level's first group of files ahead of its turn.
  void ReadAhead(Level& level);
  // Starts the probe of the files of files[first, first + kFilesPerGroup)
  // that are not catalogued.
  StartedProbe StartGroup(const Level& level, std::size_t first);

  void ImportCategories(const Level& root);
  void ImportArtists(const Level& level, std::int64_t categoryId);
  void ImportAlbums(const Level& level, std::int64_t categoryId, std::int64_t artistId);
  void ImportTracks(Level& level, std::int64_t categoryId, std::int64_t artistId, std::int64_t albumId);
  void ImportTree(Level& level, std::int64_t categoryId, std::int64_t artistId, std::int64_t albumId);
  // Writes the rows of files[first, first + count) of a level, given the
  // probes of those that are not catalogued.
  void ImportFiles(const Level& level, std::size_t first, std::size_t count, const std::vector<ProbedFile>& probed,
                   std::int64_t categoryId, std::int64_t artistId, std::int64_t albumId);
  // The artist and album of a file by its tags (structure 5), or nothing
  // when a folder could not be found or written.
  std::optional<std::pair<std::int64_t, std::int64_t>> TagFolders(const ExtendedInfo& info, const std::string& path,
                                                                  std::int64_t categoryId, std::int64_t artistId,
                                                                  std::int64_t albumId);
  // A folder's identifier, or nothing (the failure counted, or the run
  // stopped).
  std::optional<std::int64_t> Folder(const Result<std::int64_t>& found, const std::string& path);

  // Whether a file of this name is imported: "*.mp3", and with all formats
  // every name of a format the extended reader knows.
  bool TakesFile(std::string_view name) const;
  // Writes the rows waiting: a statement's worth at a time while the walk
  // holds the write lock and knows the next identifier, the rest one by one
  // when `all` (else they wait for more). False when the run stopped.
  bool WriteWaiting(bool all);
  // Writes one row alone; false when the run stopped.
  bool WriteOne(const TrackRows::NewRow& row);
  bool Stopped() const { return !progress_.stopped.ok(); }
  // Stops the run: keeps what the open group holds if it can still be
  // committed, else rolls the group back.
  void Stop(const Status& why);
  void BeginDirectory(const std::string& directory);
  void EndDirectory();
  Status Commit();
  void Report();

  catalogue::Catalogue& catalogue_;
  TrackRows rows_{catalogue_};
  std::unique_ptr<FileProber> prober_;
  bool extended_ = false;
  bool allFormats_ = false;
  bool byTags_ = false;  // structure 5
  // Folders found by tag names in this group of writes.
  std::map<std::string, std::int64_t> tagArtists_;
  std::map<std::pair<std::int64_t, std::string>, std::int64_t> tagAlbums_;
  FileProber::Way fileWay_ = FileProber::Way::kPlain;
  ImportSink& sink_;
  std::function<void(const ImportProgress&)> onProgress_;
  ImportProgress progress_;
  std::string rootReal_;  // the chosen directory with links resolved
  std::set<std::pair<dev_t, ino_t>> descent_;  // the directories being walked, root to current
  std::unique_ptr<sqlite::Transaction> batch_;
  // The search index's insert triggers, taken out while the group writes
  // and made again (with what they would have recorded) before it commits.
  catalogue::SuspendedTriggers suspended_;
  std::chrono::steady_clock::time_point batchStart_;
  std::int64_t batchTracks_ = 0;   // rows of the open group
  std::int64_t batchFolders_ = 0;
  std::int64_t nextTrackId_ = 0;  // known within a group of writes; 0 when not
  // Rows read and not yet written, of this group of writes: written many to
  // a statement (see TrackRows::AddInOne), and all before the group ends.
  std::vector<TrackRows::NewRow> waiting_;
  std::uint64_t commits_ = 0;     // groups of writes ended so far
  std::vector<char> listingBuffer_;  // for reading directory entries
};

// True for names that end in ".mp3", in any letter case.
bool IsMp3Name(std::string_view name);

}  // namespace trackwise::import
