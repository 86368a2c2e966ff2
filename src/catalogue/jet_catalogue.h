// Catalogues of the Windows version: Microsoft Jet files (Access 97 to 2003)
// with the four tables of the catalogue, read through mdbtools' libmdb. Such
// a file is only ever read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/value.h"
#include "common/status.h"

namespace trackwise::catalogue {

// Whether the file starts as a Jet database does ("Standard Jet DB" at byte
// 4). Reads 20 bytes; a file that cannot be read is no Jet file.
bool IsJetFile(const std::string& path);

// What the window and the command line say of a Jet file they were given
// to open.
inline constexpr const char* kJetCatalogue =
    "This catalogue was made by the Windows version of Trackwise. Convert it to a new catalogue?";

// One table as read: its columns in the order of the catalogue's schema and
// its rows in identifier order. A text is UTF-8; a NULL stays a NULL and an
// empty text an empty text; whole numbers are integers.
struct JetTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
  // The rows the table's own definition says it holds (-1: unknown). A
  // damaged file gives fewer rows than this.
  std::int64_t declaredRows = -1;
};

// The four tables (Category, Artist, Album, Track) of the Jet file. A file
// that libmdb cannot open, that lacks one of the tables or one of their
// columns, or that holds more rows than its size allows, is an error that
// names the reason. libmdb may crash or loop on a damaged file, so the
// reading runs in the helper program trackwise-jet-reader, bounded in time
// and output: whatever the file holds, this process gets the tables or an
// error.
Result<std::array<JetTable, 4>> ReadJetCatalogue(const std::string& path);

// The same, in this process: what the helper program does.
Result<std::array<JetTable, 4>> ReadJetTables(const std::string& path);

// The tables as the helper writes them to its output, and read back; a text
// that is not exactly such output is an error.
std::string SerializeJetTables(const std::array<JetTable, 4>& tables);
Result<std::array<JetTable, 4>> ParseJetTables(std::string_view text);

}  // namespace trackwise::catalogue
