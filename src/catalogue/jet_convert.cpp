/*
 * Turns the four tables read from a Jet file into a new catalogue. ConvertJetCatalogue first
 * compares each table with its declared row count through Shortfalls. It then rewrites each Track
 * row's directory with MapDirectory over the user's mappings, tallying by DirectoryPrefix the
 * directories no mapping covers. Next it inserts the tables row for row inside Catalogue::Create,
 * and finally counts the tracks whose file exists at its new path. Windows paths are handled as
 * lists of names split by WindowsNames, so prefixes match whole names only, and DescribeShortfalls
 * and DescribeConversion turn the results into the text the user reads.
 */
#include "catalogue/jet_convert.h"

#include <sys/stat.h>

#include <map>

#include "catalogue/catalogue.h"
#include "catalogue/recordset.h"
#include "catalogue/schema.h"
#include "common/collation.h"

namespace trackwise::catalogue {

namespace {

// The names of a Windows path between its backslashes (a drive is a name).
std::vector<std::string_view> WindowsNames(std::string_view path) {
  // Empty names are dropped, so doubled, leading and trailing backslashes add none: "D:\MP3\Rock\"
  // gives D:, MP3, Rock, "\\srv\share\" gives srv, share, and an empty path gives no names.
  std::vector<std::string_view> names;
  std::size_t start = 0;
  // The loop runs once past the last backslash so the final name is taken; find gives npos there,
  // which std::min turns into the path's end.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// How many names of `directory` the prefix covers, or nothing when it is not
// a prefix of it.
std::optional<std::size_t> PrefixNames(const std::vector<std::string_view>& directory, std::string_view prefix) {
  const std::vector<std::string_view> names = WindowsNames(prefix);
  // An empty prefix matches nothing, and a prefix with more names than the directory cannot cover
  // it.
  if (names.empty() || names.size() > directory.size()) return std::nullopt;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Names are compared one by one, so "D:\MP" is no prefix of "D:\MP3\".
    if (CompareNames(names[i], directory[i]) != 0) return std::nullopt;
  }
  return names.size();
}

constexpr std::size_t kTrackDirectory = 5;  // TrackDirectory among the Track table's fields

}  // namespace

std::optional<PathMapping> ParsePathMapping(std::string_view text) {
  const std::size_t equals = text.find('=');
  // The '=' must have text on both sides: "=x", "x=" and "x" give nothing; any later '=' stays in
  // the directory.
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) return std::nullopt;
  return PathMapping{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::optional<std::string> MapDirectory(std::string_view windowsDirectory, const std::vector<PathMapping>& mappings) {
  const std::vector<std::string_view> names = WindowsNames(windowsDirectory);
  const PathMapping* best = nullptr;
  std::size_t covered = 0;
  for (const PathMapping& mapping : mappings) {
    const auto count = PrefixNames(names, mapping.windowsPrefix);
    // The mapping covering the most names wins; among mappings covering as many, the first in the
    // list is kept, since only a strictly larger count replaces it.
    if (count && (!best || *count > covered)) {
      best = &mapping;
      covered = *count;
    }
  }
  if (!best) return std::nullopt;
  std::string directory = best->directory;
  // Example: "D:\MP3\Rock\A B\" with "D:\MP3\" mapped to "/home/me/Music" covers 2 names, giving
  // "/home/me/Music/" and then "Rock/" and "A B/".
  if (directory.empty() || directory.back() != '/') directory += '/';
  for (std::size_t i = covered; i < names.size(); ++i) {
    directory.append(names[i]);
    directory += '/';
  }
  return directory;
}

std::string DirectoryPrefix(std::string_view windowsDirectory) {
  const std::vector<std::string_view> names = WindowsNames(windowsDirectory);
  std::string prefix;
  // At most two names: "D:\MP3\Rock\" gives "D:\MP3\", and "D:\" gives "D:\".
  for (std::size_t i = 0; i < names.size() && i < 2; ++i) {
    prefix.append(names[i]);
    prefix += '\\';
  }
  // A UNC path (\\server\share\) keeps its leading backslashes.
  if (windowsDirectory.substr(0, 2) == "\\\\") prefix = "\\\\" + prefix;
  return prefix;
}

std::vector<std::pair<std::string, std::size_t>> DirectoryPrefixes(const JetTable& tracks) {
  // The std::map counts each prefix once and keeps the prefixes sorted; rows whose directory is
  // not text are left out.
  std::map<std::string, std::size_t> counts;
  for (const auto& row : tracks.rows) {
    if (row.size() > kTrackDirectory && row[kTrackDirectory].IsText()) {
      ++counts[DirectoryPrefix(row[kTrackDirectory].ToText())];
    }
  }
  return {counts.begin(), counts.end()};
}

std::vector<Shortfall> Shortfalls(const std::array<JetTable, 4>& tables) {
  std::vector<Shortfall> shortfalls;
  for (const JetTable& table : tables) {
    // A declared count of -1 means unknown and is not a shortfall.
    if (table.declaredRows >= 0 && static_cast<std::int64_t>(table.rows.size()) < table.declaredRows) {
      shortfalls.push_back({table.name, table.rows.size(), table.declaredRows});
    }
  }
  return shortfalls;
}

std::string DescribeShortfalls(const std::vector<Shortfall>& shortfalls) {
  std::string text = "The file is damaged:";
  for (const Shortfall& s : shortfalls) {
    text += " of the table " + s.table + ", " + std::to_string(s.read) + " of its " + std::to_string(s.declared) +
            " rows could be read;";
  }
  // The last ';' becomes the closing '.'; with no shortfalls it would be the ':' that is replaced.
  text.back() = '.';
  return text;
}

Result<ConvertReport> ConvertJetCatalogue(const std::array<JetTable, 4>& tables, const std::string& to,
                                          const std::vector<PathMapping>& mappings, bool partial) {
  ConvertReport report;
  report.shortfalls = Shortfalls(tables);
  // Without `partial`, any shortfall stops the conversion before anything is written.
  if (!report.shortfalls.empty() && !partial) {
    return Status::Error(Status::Code::kInvalid, DescribeShortfalls(report.shortfalls) +
                                                     " Nothing was converted (a partial conversion keeps what could "
                                                     "be read).");
  }
  std::map<std::string, std::size_t> unmapped;
  // converted[3] is the Track table; the copy lets its directories change without touching the
  // caller's tables.
  std::array<JetTable, 4> converted = tables;
  for (auto& row : converted[3].rows) {
    if (row.size() <= kTrackDirectory || !row[kTrackDirectory].IsText()) continue;
    const std::string windows = row[kTrackDirectory].ToText();
    if (const auto moved = MapDirectory(windows, mappings)) {
      row[kTrackDirectory] = *moved;
      ++report.tracksMoved;
    } else {
      // Tracks no mapping covers keep their Windows directory and are counted under their prefix
      // for the report.
      ++unmapped[DirectoryPrefix(windows)];
    }
  }
  report.unmapped.assign(unmapped.begin(), unmapped.end());

  const Status made = Catalogue::Create(to, [&](const sqlite::Database& db) {
    for (std::size_t t = 0; t < converted.size(); ++t) {
      const JetTable& table = converted[t];
      // Column names come from the Jet table as read; every value is bound as a parameter.
      std::string sql = "INSERT INTO " + table.name + "(";
      std::string marks;
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        sql += (c ? ", " : "") + table.columns[c];
        marks += c ? ", ?" : "?";
      }
      sql += ") VALUES(" + marks + ")";
      auto insert = db.Prepare(sql);
      if (!insert.ok()) return insert.status();
      for (const auto& row : table.rows) {
        insert->Reset();
        // Parameters are numbered from 1, so field c binds at c + 1.
        for (std::size_t c = 0; c < row.size(); ++c) BindValue(*insert, static_cast<int>(c) + 1, row[c]);
        if (const int rc = insert->Step(); rc != SQLITE_DONE) {
          const Status why = db.LastError(rc);
          // The failing row is named by its table and the text of its first field.
          return Status::Error(why.code(), table.name + " " + row.front().ToText() + ": " + why.message());
        }
        // Counts only rows actually inserted; if Create fails, the report is dropped and the error
        // returned.
        ++report.rows[t];
      }
    }
    return Status::Ok();
  });
  if (!made.ok()) return made;

  for (const auto& row : converted[3].rows) {
    // Needs the field after the directory too; it is appended to the directory to form the file's
    // path.
    if (row.size() <= kTrackDirectory + 1 || !row[kTrackDirectory].IsText()) continue;
    const std::string directory = row[kTrackDirectory].ToText();
    // Only directories starting with '/' are checked, which leaves out Windows directories no
    // mapping changed.
    if (directory.empty() || directory.front() != '/') continue;
    struct stat info {};
    // A track counts only when stat succeeds and the path names a regular file.
    if (::stat((directory + row[kTrackDirectory + 1].ToText()).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      ++report.filesFound;
    }
  }
  return report;
}

std::string DescribeConversion(const ConvertReport& report) {
  std::string text = "Categories: " + std::to_string(report.rows[0]) + ", artists: " + std::to_string(report.rows[1]) +
                     ", albums: " + std::to_string(report.rows[2]) + ", tracks: " + std::to_string(report.rows[3]) +
                     ".\n";
  text += "Tracks moved to a new directory: " + std::to_string(report.tracksMoved) + ", of which " +
          std::to_string(report.filesFound) + " exist there.\n";
  if (!report.shortfalls.empty()) text += DescribeShortfalls(report.shortfalls) + " The rest is converted.\n";
  if (!report.unmapped.empty()) {
    text += "Directories left as they were (no mapping):\n";
    for (const auto& [prefix, tracks] : report.unmapped) {
      text += "  " + prefix + " (" + std::to_string(tracks) + (tracks == 1 ? " track)\n" : " tracks)\n");
    }
  }
  return text;
}

}  // namespace trackwise::catalogue
