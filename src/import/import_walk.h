// The import walk: a chosen directory's subdirectories become categories,
// artists and albums by the chosen structure, and the "*.mp3" files in them
// (any letter case) become tracks.
//
//   structure 1  C/A/B/f.mp3, C/A/f.mp3, C/f.mp3   category C, artist A, album B
//   structure 2  A/B/f.mp3, A/f.mp3                 default category
//   structure 3  B/f.mp3                            default category and artist
//   structure 4  f.mp3                              default category, artist, album
//
// Directories and files are taken in name order (byte by byte), so a run is
// repeatable and the files of an album get ascending identifiers. Hidden
// entries (names starting with '.') and "." and ".." are skipped; every
// subdirectory is visited, a directory already visited in the run (a
// symlink loop) is not visited again, and a directory that cannot be read
// is passed over. Writes are grouped in transactions of whole directories,
// committed at least every half second, so a crash loses at most the last
// group and a new run completes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "common/status.h"
#include "import/catalogue_import.h"
#include "platform/sqlite.h"

namespace trackwise::import {

struct ImportProgress {
  std::int64_t filesSeen = 0;       // *.mp3 files found
  std::int64_t tracksAdded = 0;
  std::int64_t tracksSkipped = 0;   // already catalogued
  std::int64_t tracksFailed = 0;
  std::int64_t foldersCreated = 0;  // categories, artists and albums added
  std::int64_t directoriesSkipped = 0;  // could not be read
  std::string currentDirectory;
};

class ImportWalker : public ImportSink {
 public:
  // `sink` receives new folders and messages; `progress` is told after each
  // file and each directory.
  ImportWalker(catalogue::Catalogue& catalogue, ImportSink& sink,
               std::function<void(const ImportProgress&)> progress = {});
  ~ImportWalker() override;

  // The four walks; every directory argument ends with "/". An ID of -1
  // stands for no artist or no album.
  void ImportCategories(const std::string& root);
  void ImportArtists(const std::string& directory, std::int64_t categoryId);
  void ImportAlbums(const std::string& directory, std::int64_t categoryId, std::int64_t artistId);
  void ImportTracks(const std::string& directory, std::int64_t categoryId, std::int64_t artistId,
                    std::int64_t albumId);

  // Runs the walk of `structure` (1 to 4) on `root` with the given defaults.
  void Run(int structure, const std::string& root, std::int64_t categoryId, std::int64_t artistId,
           std::int64_t albumId);

  // Commits the last group of writes.
  Status Finish();
  const ImportProgress& progress() const { return progress_; }

  // ImportSink, counting new folders on the way through.
  void InsertTreeItem(int kind, std::int64_t id, std::int64_t parentId, const std::string& name) override;
  void RepaintFolderTree() override { sink_.RepaintFolderTree(); }
  void ShowMessage(const std::string& text) override { sink_.ShowMessage(text); }

 private:
  // The visible subdirectories of `directory` in listing order, each visited
  // at most once per run; nothing when it cannot be read.
  std::vector<std::string> Subdirectories(const std::string& directory);
  void BeginDirectory(const std::string& directory);
  void EndDirectory();
  void Report();

  catalogue::Catalogue& catalogue_;
  ImportSink& sink_;
  std::function<void(const ImportProgress&)> onProgress_;
  ImportProgress progress_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
  std::unique_ptr<sqlite::Transaction> batch_;
  std::chrono::steady_clock::time_point batchStart_;
  Status batchStatus_;
  std::int64_t nextTrackId_ = 0;  // known within a group of writes; 0 when not
};

// True for names that end in ".mp3", in any letter case.
bool IsMp3Name(std::string_view name);

}  // namespace trackwise::import
