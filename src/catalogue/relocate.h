// Moving a collection: every track directory under one directory rewritten
// to lie under another, for music that moved to another disk or folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue.h"
#include "common/status.h"

namespace trackwise::catalogue {

struct RelocateReport {
  std::size_t changed = 0;     // tracks whose directory was rewritten
  std::size_t filesFound = 0;  // of those, the files that exist at their new path
  // Tracks under the old directory whose directory is not stored as text
  // (a BLOB another program wrote), left as they are; the first few named.
  std::size_t leftAlone = 0;
  std::vector<std::string> leftAloneNamed;
};

// Whether a directory can be relocated from or to: an absolute Linux path,
// or (only as the old one) a Windows directory. Empty or relative is not.
bool IsRelocatableDirectory(std::string_view directory, bool old);

// Whether a directory the user names is one of the Windows version: a drive
// ("F:", "F:\Audio", "f:/audio") or a network share ("\\server\share").
bool IsWindowsDirectory(std::string_view directory);

// Rewrites each TrackDirectory that lies under `oldDirectory` (whole names:
// "/music/a" covers "/music/a/x/", not "/music/ab/") to lie under
// `newDirectory` instead, in one transaction, then re-queries the sorted
// tracks; the search index follows by itself. Both directories are taken
// with a slash at their end. A Windows `oldDirectory` (tracks a conversion
// left where no mapping matched) is compared as a conversion's mapping is:
// backslashes, the drive, letter case aside, whole names; the rest of each
// path follows with slashes. A catalogue another program holds locked is
// refused (kBusy) and nothing changes.
Result<RelocateReport> RelocateTracks(Catalogue& catalogue, std::string oldDirectory, std::string newDirectory);

// The Windows directories the catalogue's tracks are still in, grouped by
// drive and first directory ("D:\MP3\"), each with its tracks, in order.
Result<std::vector<std::pair<std::string, std::size_t>>> WindowsPrefixes(const Catalogue& catalogue);

// The report as the command line and the window say it.
std::string DescribeRelocation(const RelocateReport& report);

}  // namespace trackwise::catalogue
