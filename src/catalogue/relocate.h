// Moving a collection: every track directory under one directory rewritten
// to lie under another, for music that moved to another disk or folder.
#pragma once

#include <cstddef>
#include <string>

#include "catalogue/catalogue.h"
#include "common/status.h"

namespace trackwise::catalogue {

struct RelocateReport {
  std::size_t changed = 0;     // tracks whose directory was rewritten
  std::size_t filesFound = 0;  // of those, the files that exist at their new path
};

// Rewrites each TrackDirectory that lies under `oldDirectory` (whole names:
// "/music/a" covers "/music/a/x/", not "/music/ab/") to lie under
// `newDirectory` instead, in one transaction, then re-queries the sorted
// tracks; the search index follows by itself. Both directories are taken
// with a slash at their end. A catalogue another program holds locked is
// refused (kBusy) and nothing changes.
Result<RelocateReport> RelocateTracks(Catalogue& catalogue, std::string oldDirectory, std::string newDirectory);

// The report as the command line and the window say it.
std::string DescribeRelocation(const RelocateReport& report);

}  // namespace trackwise::catalogue
