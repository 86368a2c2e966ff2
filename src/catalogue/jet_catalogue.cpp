#include "catalogue/jet_catalogue.h"

#include <fcntl.h>
#include <mdbtools.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "catalogue/schema.h"
#include "common/text.h"
#include "platform/captured_run.h"
#include "platform/posix_file.h"

namespace trackwise::catalogue {

namespace {

constexpr std::string_view kJetSignature = "Standard Jet DB";
constexpr std::size_t kSignatureOffset = 4;
// The bound buffer of a column: a text of the catalogue holds at most 255
// characters, which UTF-8 writes in at most 4 bytes each.
constexpr std::size_t kBindBytes = 4096;

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using TableDefPtr = std::unique_ptr<MdbTableDef, TableFreer>;

// How the helper is found: TRACKWISE_JET_READER when set, else beside the
// running program as installed (bin/../libexec/trackwise/); the build tree
// keeps the same layout (src/cli/ and src/app/ beside src/libexec/).
// Nothing when neither is there.
std::optional<std::string> JetReaderProgram() {
  if (const char* given = std::getenv("TRACKWISE_JET_READER"); given && *given) return given;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::nullopt;
  std::string dir(self, static_cast<std::size_t>(length));
  dir.resize(dir.rfind('/') + 1);
  std::string installed = dir + "../libexec/trackwise/trackwise-jet-reader";
  if (::access(installed.c_str(), X_OK) != 0) return std::nullopt;
  return installed;
}

// What the helper writes before its message on standard error.
constexpr const char* kReaderPrefix = "trackwise-jet-reader: ";

Status Damaged(const std::string& path, const std::string& why) {
  return Status::Error(Status::Code::kInvalid, path + ": " + why);
}

// A whole number as libmdb writes it; anything else is kept as the text.
Value NumberOrText(const std::string& text) {
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) return number;
  return text;
}

// Reads one table's columns named by the schema, every row, in identifier
// order. `rowLimit` bounds the rows a lying file can make us read.
Result<JetTable> ReadTable(MdbHandle* mdb, const std::string& path, Table which, std::size_t rowLimit) {
  const TableDef& def = Definition(which);
  JetTable out;
  out.name = std::string(def.name);
  std::string name(def.name);
  TableDefPtr table(mdb_read_table_by_name(mdb, name.data(), MDB_TABLE));
  if (!table) return Damaged(path, "it has no table " + name);
  if (!mdb_read_columns(table.get()) || table->num_cols == 0)
    return Damaged(path, "the table " + name + " has no columns");
  out.declaredRows = table->num_rows;

  // Each schema field is bound to its column, found by name.
  const std::size_t fields = def.fields.size();
  std::vector<std::vector<char>> buffers(fields, std::vector<char>(kBindBytes + 1));
  std::vector<int> lengths(fields, 0);
  std::vector<int> columnOf(fields, -1);
  for (std::size_t f = 0; f < fields; ++f) {
    out.columns.emplace_back(def.fields[f].name);
    for (unsigned c = 0; c < table->num_cols; ++c) {
      const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, c));
      if (EqualsNoCase(column->name, def.fields[f].name)) columnOf[f] = static_cast<int>(c);
    }
    if (columnOf[f] < 0) return Damaged(path, "the table " + name + " has no column " + out.columns.back());
    mdb_bind_column(table.get(), columnOf[f] + 1, buffers[f].data(), &lengths[f]);
  }
  mdb_set_bind_size(mdb, kBindBytes);

  std::vector<MdbField> cracked(std::max<unsigned>(table->num_cols, 1) + 1);
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    if (out.rows.size() >= rowLimit) return Damaged(path, "the table " + name + " holds more rows than the file can");
    // Binding turns an empty text into NULL as well; the row's own null mask
    // tells them apart. The row just fetched is the one before cur_row on
    // the page in the handle's buffer.
    int start = 0;
    std::size_t size = 0;
    if (table->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &size) != 0) {
      return Damaged(path, "a row of " + name + " cannot be found again");
    }
    std::vector<bool> isNull(table->num_cols, false);
    const int found = mdb_crack_row(table.get(), start & 0x1fff, size, cracked.data());
    if (found <= 0 || static_cast<std::size_t>(found) > cracked.size()) {
      return Damaged(path, "a row of " + name + " cannot be read");
    }
    for (int i = 0; i < found; ++i) {
      const int column = cracked[i].colnum;
      if (column >= 0 && column < static_cast<int>(isNull.size())) isNull[column] = cracked[i].is_null != 0;
    }
    std::vector<Value> row;
    row.reserve(fields);
    for (std::size_t f = 0; f < fields; ++f) {
      if (isNull[columnOf[f]]) {
        row.emplace_back();
        continue;
      }
      const std::size_t length = std::min<std::size_t>(std::max(lengths[f], 0), kBindBytes);
      std::string text(buffers[f].data(), ::strnlen(buffers[f].data(), length));
      if (def.fields[f].type == FieldType::kInteger) {
        row.push_back(NumberOrText(text));
      } else {
        row.emplace_back(std::move(text));
      }
    }
    out.rows.push_back(std::move(row));
  }
  // Storage order is no order: rows go by identifier (the first field).
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const auto& a, const auto& b) {
    return std::pair(!a.front().IsInt(), a.front().ToInt()) < std::pair(!b.front().IsInt(), b.front().ToInt());
  });
  return out;
}

}  // namespace

bool IsJetFile(const std::string& path) {
  // Never block on a FIFO or a device: only a regular file is read.
  const int fd = platform::OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  char head[kSignatureOffset + kJetSignature.size()] = {};
  const bool jet = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                   platform::ReadFullyAt(fd, head, sizeof head, 0) == sizeof head &&
                   std::string_view(head + kSignatureOffset, kJetSignature.size()) == kJetSignature;
  ::close(fd);
  return jet;
}

Result<std::array<JetTable, 4>> ReadJetTables(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Status::Error(Status::Code::kIo, path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return Status::Error(Status::Code::kInvalid, path + ": not a regular file");
  if (!IsJetFile(path)) return Status::Error(Status::Code::kInvalid, path + ": not a Jet database");
  // A row takes at least a few bytes of a page: a file of N bytes cannot
  // hold N rows.
  const std::size_t rowLimit = static_cast<std::size_t>(info.st_size);

  // Text is read as UTF-8 only without MDBICONV.
  ::unsetenv("MDBICONV");
  Handle mdb(mdb_open(path.c_str(), MDB_NOFLAGS));
  if (!mdb) return Damaged(path, "libmdb cannot open it");
  if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) return Damaged(path, "its list of tables cannot be read");
  std::array<JetTable, 4> tables;
  for (std::size_t t = 0; t < kAllTables.size(); ++t) {
    auto table = ReadTable(mdb.get(), path, kAllTables[t], rowLimit);
    if (!table.ok()) return table.status();
    tables[t] = std::move(table.value());
  }
  return tables;
}

// The helper's output: per table "T<name>" and "I<declared rows>;" and
// "\n", its columns as texts, "\n", then each row's values and "\n"; a
// value is "N" (NULL), "I<number>;" or "S<bytes>:<text>".
std::string SerializeJetTables(const std::array<JetTable, 4>& tables) {
  std::string out;
  const auto text = [&out](std::string_view bytes) {
    out += 'S';
    out += std::to_string(bytes.size());
    out += ':';
    out += bytes;
  };
  for (const JetTable& table : tables) {
    out += 'T';
    out += table.name;
    out += 'I' + std::to_string(table.declaredRows) + ';';
    out += '\n';
    for (const std::string& column : table.columns) text(column);
    out += '\n';
    for (const auto& row : table.rows) {
      for (const Value& value : row) {
        if (value.IsNull()) {
          out += 'N';
        } else if (value.IsInt()) {
          out += 'I' + std::to_string(value.ToInt()) + ';';
        } else {
          text(value.ToText());
        }
      }
      out += '\n';
    }
    out += 'E';
  }
  return out;
}

Result<std::array<JetTable, 4>> ParseJetTables(std::string_view text) {
  const Status broken = Status::Error(Status::Code::kInvalid, "the Jet reader's output is broken");
  std::size_t at = 0;
  const auto number = [&](char end) -> std::optional<std::int64_t> {
    const std::size_t stop = text.find(end, at);
    if (stop == std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    const auto [last, ec] = std::from_chars(text.data() + at, text.data() + stop, value);
    if (ec != std::errc() || last != text.data() + stop) return std::nullopt;
    at = stop + 1;
    return value;
  };
  const auto value = [&]() -> std::optional<Value> {
    const char kind = text[at++];
    if (kind == 'N') return Value();
    if (kind == 'I') {
      if (const auto n = number(';')) return Value(*n);
      return std::nullopt;
    }
    if (kind != 'S') return std::nullopt;
    const auto size = number(':');
    if (!size || *size < 0 || static_cast<std::size_t>(*size) > text.size() - at) return std::nullopt;
    std::string bytes(text.substr(at, static_cast<std::size_t>(*size)));
    at += static_cast<std::size_t>(*size);
    return Value(std::move(bytes));
  };
  std::array<JetTable, 4> tables;
  for (JetTable& table : tables) {
    if (at >= text.size() || text[at] != 'T') return broken;
    const std::size_t declared = text.find('I', at);
    const std::size_t line = text.find('\n', at);
    if (line == std::string_view::npos || declared == std::string_view::npos || declared > line) return broken;
    table.name = std::string(text.substr(at + 1, declared - at - 1));
    at = declared + 1;
    const auto rows = number(';');
    if (!rows || at != line) return broken;
    table.declaredRows = *rows;
    at = line + 1;
    while (at < text.size() && text[at] != '\n') {
      const auto column = value();
      if (!column || !column->IsText()) return broken;
      table.columns.push_back(column->ToText());
    }
    if (at >= text.size()) return broken;
    ++at;
    while (at < text.size() && text[at] != 'E') {
      std::vector<Value> row;
      while (at < text.size() && text[at] != '\n') {
        auto cell = value();
        if (!cell) return broken;
        row.push_back(std::move(*cell));
      }
      if (at >= text.size() || row.size() != table.columns.size()) return broken;
      ++at;
      table.rows.push_back(std::move(row));
    }
    if (at >= text.size()) return broken;
    ++at;
  }
  if (at != text.size()) return broken;
  return tables;
}

Result<std::array<JetTable, 4>> ReadJetCatalogue(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Status::Error(Status::Code::kIo, path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return Status::Error(Status::Code::kInvalid, path + ": not a regular file");
  if (!IsJetFile(path)) return Status::Error(Status::Code::kInvalid, path + ": not a Jet database");
  const auto reader = JetReaderProgram();
  if (!reader) {
    return Status::Error(Status::Code::kIo, path +
                                                ": the Jet reader (trackwise-jet-reader) is not installed beside "
                                                "this program, in ../libexec/trackwise/");
  }
  // Ten seconds and a second per megabyte; the output of a file is at most a
  // few times its size (UCS-2 text becomes UTF-8, numbers decimal).
  const auto allowed = std::chrono::seconds(10) + std::chrono::seconds(info.st_size / (1 << 20));
  auto run =
      platform::RunCaptured(*reader, {"--parent", std::to_string(::getpid()), "--", path}, allowed,
                            static_cast<std::size_t>(info.st_size) * 8 + (1 << 20));
  if (!run.ok()) return Status::Error(run.status().code(), path + ": " + run.status().message());
  if (run->timedOut) return Damaged(path, "reading it took too long; the file may be damaged");
  if (run->tooLong) return Damaged(path, "it gives more rows than its size allows; the file may be damaged");
  if (run->signalled) return Damaged(path, "reading it failed (the Jet reader crashed); the file may be damaged");
  if (run->code != 0) {
    // The helper's own line; libmdb may have written lines of its own before.
    const std::size_t own = run->err.find(kReaderPrefix);
    const std::size_t from = own == std::string::npos ? 0 : own + std::strlen(kReaderPrefix);
    std::string why = run->err.substr(from, run->err.find('\n', from) - from);
    return Status::Error(Status::Code::kInvalid, why.empty() ? path + ": cannot be read" : why);
  }
  auto tables = ParseJetTables(run->out);
  if (!tables.ok()) return Damaged(path, tables.status().message());
  return tables;
}

}  // namespace trackwise::catalogue
