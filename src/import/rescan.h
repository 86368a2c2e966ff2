// Reading the files of a catalogue again, the extended way: each track's
// title, number, bitrate and play time are updated in place from its file;
// nothing else changes, and no row is added or removed. Files that are
// missing or cannot be read keep their rows as they are and are reported.
#pragma once

#include <cstdint>
#include <functional>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "import/import_walk.h"

namespace trackwise::import {

struct RescanProgress {
  std::int64_t tracksSeen = 0;
  std::int64_t tracksUpdated = 0;  // written (their values changed)
  std::int64_t tracksUnchanged = 0;
  NotImported files;   // missing or unreadable: their rows kept
  NotImported tracks;  // rows that could not be written
  Status stopped;      // the catalogue cannot be read or written

  bool Complete() const { return stopped.ok() && files.count == 0 && tracks.count == 0; }
};

// Rescans every track of the catalogue, or those of one folder (a category,
// an artist or an album, by its identifier). Writes are grouped and
// committed at least every half second, as an import's are.
RescanProgress Rescan(catalogue::Catalogue& catalogue, const catalogue::FolderRef& folder,
                      const std::function<void(const RescanProgress&)>& progress = {});

// The end of a rescan in words: why it stopped and what was not read or
// written, each with its count and first names. Empty when it was complete.
std::string RescanProblems(const RescanProgress& progress,
                           const std::function<std::string(std::string_view)>& shown = {});

}  // namespace trackwise::import
