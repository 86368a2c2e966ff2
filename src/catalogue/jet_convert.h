// Converting a catalogue of the Windows version (a Jet file) into a new
// catalogue: the four tables row for row, identifiers as they are, and the
// track directories moved from their Windows prefixes to the directories the
// user names.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/jet_catalogue.h"
#include "common/status.h"

namespace trackwise::catalogue {

// A Windows directory and the directory its tracks are in now.
struct PathMapping {
  std::string windowsPrefix;  // "D:\MP3\"
  std::string directory;      // "/home/me/Music/"
};

// "WINDOWS_PREFIX=DIRECTORY", split at the first '='; nothing when either
// side is empty.
std::optional<PathMapping> ParsePathMapping(std::string_view text);

// The directory a track directory of the Windows version is in now: the
// mapping's directory, then the rest of the path with its backslashes turned
// into slashes, ending in a slash ("D:\MP3\Rock\A B\" with "D:\MP3\" mapped
// to "/home/me/Music" is "/home/me/Music/Rock/A B/"). Prefixes compare as
// Windows does, letter case aside, and only whole directory names; the
// longest that matches is taken. Nothing when none matches.
std::optional<std::string> MapDirectory(std::string_view windowsDirectory, const std::vector<PathMapping>& mappings);

// The prefix a Windows directory is grouped by: its drive and first
// directory ("D:\MP3\"), or its drive alone for a file at the root ("D:\").
std::string DirectoryPrefix(std::string_view windowsDirectory);

// The prefixes of the tracks' directories, each with how many tracks are
// under it, in the prefixes' order.
std::vector<std::pair<std::string, std::size_t>> DirectoryPrefixes(const JetTable& tracks);

// A table of a damaged file: fewer rows could be read than its definition
// says it holds.
struct Shortfall {
  std::string table;
  std::size_t read = 0;
  std::int64_t declared = 0;
};
// The tables that gave fewer rows than their definitions declare.
std::vector<Shortfall> Shortfalls(const std::array<JetTable, 4>& tables);
// "The file is damaged: of the table Track, 22 of its 40 rows could be read; ..."
std::string DescribeShortfalls(const std::vector<Shortfall>& shortfalls);

struct ConvertReport {
  std::array<std::size_t, 4> rows{};  // Category, Artist, Album, Track
  std::vector<Shortfall> shortfalls;  // rows a damaged file did not give
  std::size_t tracksMoved = 0;        // tracks whose directory a mapping changed
  std::size_t filesFound = 0;         // of those, the files that exist at their new path
  // The prefixes no mapping matched, each with its tracks.
  std::vector<std::pair<std::string, std::size_t>> unmapped;
};

// Lays out `to` (which must not exist) as a new catalogue and copies the
// tables read from the Jet file into it; on any failure `to` is not made.
// Tables of a damaged file that gave fewer rows than they declare make a
// refusal (nothing converted), unless `partial` asks to keep what could be
// read; the report then names the shortfall.
Result<ConvertReport> ConvertJetCatalogue(const std::array<JetTable, 4>& tables, const std::string& to,
                                          const std::vector<PathMapping>& mappings, bool partial = false);

// The report as the command line and the window say it.
std::string DescribeConversion(const ConvertReport& report);

}  // namespace trackwise::catalogue
