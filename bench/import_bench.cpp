// trackwise-bench import: importing a tree of 100,000 MP3 files on a tmpfs,
// beside the floor that any import must pay: a plain walk that opens each
// file, reads three bytes and its length, and inserts one row per file in
// one transaction. Each figure is the best of three runs (the machine may be
// shared). Both ways of reading files are measured: batched through io_uring
// (the default, when the kernel offers it) and plain, one call at a time.
//
// Run as root, it also measures a first import from disk: the same tree on
// a disk file system (--cold-dir, default /var/tmp/trackwise-bench), with
// the page cache dropped before each run of the floor and of each way.
//
// With --extended it measures the extended reading instead: a tree of the
// same shape whose files begin with an ID3v2.3 tag of four frames, imported
// with the tags and VBR headers read, over the floor of that tree. With
// --all-formats it imports a tree of FLAC, Ogg, Opus, M4A, WAV and AIFF files
// with the option to catalogue every format, over the floor of that tree.
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
#include <string>

#include "bench.h"
#include "catalogue/catalogue.h"
#include "catalogue/find_index.h"
#include "import/import_walk.h"

namespace trackwise::bench {

namespace {

namespace fs = std::filesystem;

struct TreeShape {
  int categories = 20, artists = 50, albums = 10, tracks = 10;
  std::int64_t files() const { return std::int64_t{categories} * artists * albums * tracks; }
};

// A small valid MP3: an MPEG-1 Layer III frame header, some frame bytes and
// an ID3v1 tag.
std::string Mp3Bytes(int n) {
  std::string bytes = "\xFF\xFB\x90\x64";
  bytes.resize(1200, '\x55');
  std::string tag = "TAG" + ("Song " + std::to_string(n)).substr(0, 30);
  tag.resize(128, '\0');
  return bytes + tag;
}

// An ID3v2.3 text frame: identifier, size, flags, Latin-1 text.
std::string Id3v23Frame(const char* id, const std::string& text) {
  const std::size_t size = text.size() + 1;
  std::string frame(id, 4);
  for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
  frame += std::string(2, '\0') + '\0' + text;
  return frame;
}

// A file as taggers write them: an ID3v2.3 tag (title, artist, album,
// track) with some padding, then eight frames of MPEG-1 Layer III audio
// at 128 kbit/s and 44.1 kHz.
std::string TaggedMp3Bytes(int n) {
  std::string frames = Id3v23Frame("TIT2", "A Song With A Longer Title " + std::to_string(n)) +
                       Id3v23Frame("TPE1", "The Artist " + std::to_string(n / 100 % 50) + " Band") +
                       Id3v23Frame("TALB", "Album Number " + std::to_string(n / 10 % 10)) +
                       Id3v23Frame("TRCK", std::to_string(n % 10 + 1) + "/10");
  frames.resize(frames.size() + 256, '\0');
  const std::size_t size = frames.size();
  std::string tag = std::string("ID3\x03\x00\x00", 6);
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7F);
  std::string audio;
  for (int frame = 0; frame < 8; ++frame) {
    std::string bytes = "\xFF\xFB\x90\x64";
    bytes.resize(417, '\x55');
    audio += bytes;
  }
  return tag + frames + audio;
}

// Writes (once) the tree of `shape` under `base`/`name`-N, each file's
// bytes made by `content` from its number.
std::string MakeTree(const std::string& base, const TreeShape& shape, const std::string& name = "music",
                     const std::function<std::string(int)>& content = {},
                     const std::function<std::string(int)>& extension = {}) {
  const std::string root = base + "/" + name + "-" + std::to_string(shape.files()) + "/";
  if (fs::exists(root + ".complete")) return root;
  fs::remove_all(root);
  std::fprintf(stderr, "trackwise-bench: writing %lld audio files under %s ...\n",
               static_cast<long long>(shape.files()), root.c_str());
  const std::string plain = Mp3Bytes(0);
  int n = 0;
  for (int c = 0; c < shape.categories; ++c) {
    for (int a = 0; a < shape.artists; ++a) {
      for (int b = 0; b < shape.albums; ++b) {
        const std::string dir = root + "Genre " + std::to_string(c) + "/The Artist " + std::to_string(a) +
                                " Band/Album Number " + std::to_string(b) + " (Remastered)/";
        fs::create_directories(dir);
        for (int t = 1; t <= shape.tracks; ++t) {
          char name[96];
          ++n;
          std::snprintf(name, sizeof name, "%02d - A Song With A Longer Title %d.%s", t, n,
                        extension ? extension(n).c_str() : "mp3");
          const std::string bytes = content ? content(n) : std::string();
          const std::string& written = content ? bytes : plain;
          const int fd = ::open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (fd < 0 || ::write(fd, written.data(), written.size()) != static_cast<ssize_t>(written.size())) {
            std::perror(name);
          }
          if (fd >= 0) ::close(fd);
        }
      }
    }
  }
  std::FILE* done = std::fopen((root + ".complete").c_str(), "w");
  if (done) std::fclose(done);
  return root;
}

// The floor: walk, open, read three bytes and the length, insert one row.
void FloorWalk(const std::string& dir, sqlite3_stmt* insert) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = dir + entry->d_name;
    if (entry->d_type == DT_DIR) {
      FloorWalk(path + "/", insert);
      continue;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    unsigned char head[3] = {0, 0, 0};
    struct stat info {};
    const bool ok = ::pread(fd, head, 3, 0) == 3 && ::fstat(fd, &info) == 0;
    ::close(fd);
    sqlite3_bind_text(insert, 1, dir.c_str(), static_cast<int>(dir.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, entry->d_name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 3, ok ? head[2] : 0);
    sqlite3_bind_int64(insert, 4, ok ? info.st_size : 0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  ::closedir(listing);
}

double Floor(const std::string& base, const std::string& root) {
  const std::string path = base + "/floor.db";
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE f (dir TEXT, name TEXT, head INTEGER, length INTEGER)", nullptr, nullptr, nullptr);
  const Stopwatch watch;
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO f VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  FloorWalk(root, insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  const double seconds = watch.Ms() / 1000.0;
  sqlite3_close(db);
  return seconds;
}

class NoSink : public import::ImportSink {
 public:
  void InsertTreeItem(catalogue::FolderKind, std::int64_t, std::int64_t, const std::string&) override {}
  void RepaintFolderTree() override {}
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

using Way = import::FileProber::Way;

// One run of the walk of structure 1 into an open catalogue, in seconds
// (-1 when it could not run or read a file the other way than asked).
double Import(const std::string& cataloguePath, const std::string& root, Way way, import::ImportProgress& progress,
              bool extended = false, bool allFormats = false) {
  auto opened = catalogue::Catalogue::Open(cataloguePath);
  if (!opened.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", opened.status().message().c_str());
    return -1;
  }
  NoSink sink;
  const Stopwatch watch;
  import::ImportWalker walker(**opened, sink);
  walker.SetFileProber(way == Way::kBatched ? import::MakeBatchedProber() : import::MakePlainProber());
  walker.SetExtendedReading(extended);
  walker.SetAllFormats(allFormats);
  walker.Run(import::ImportStructure::kCategories, root, import::kNoFolder);
  const double seconds = watch.Ms() / 1000.0;
  progress = walker.progress();
  if (!progress.stopped.ok()) std::fprintf(stderr, "trackwise-bench: %s\n", progress.stopped.message().c_str());
  return extended || walker.fileWay() == way ? seconds : -1;
}

struct ImportFigures {
  double imported = 0, reimported = 0;
  bool complete = true;
};

// A first import into a new catalogue and a second of the same tree;
// `before` runs ahead of each (to drop the page cache). With `find`, the
// catalogue has the search structures (and their triggers) first.
ImportFigures ImportRuns(const std::string& base, const std::string& root, Way way, int runs,
                         const std::function<void()>& before = {}, bool find = false) {
  ImportFigures best{1e9, 1e9, true};
  const std::string catalogue = base + "/import.mdb";
  for (int run = 0; run < runs; ++run) {
    fs::remove(catalogue);
    if (!catalogue::Catalogue::Create(catalogue).ok()) return {-1, -1, false};
    if (find) {
      auto opened = catalogue::Catalogue::Open(catalogue);
      if (!opened.ok() || !catalogue::Finder((*opened)->db()).EnsureStructures().ok()) return {-1, -1, false};
    }
    import::ImportProgress first, second;
    if (before) before();
    const double imported = Import(catalogue, root, way, first);
    const double reimported = Import(catalogue, root, way, second);
    if (imported < 0 || reimported < 0) return {-1, -1, false};
    best.imported = std::min(best.imported, imported);
    best.reimported = std::min(best.reimported, reimported);
    best.complete = best.complete && first.tracksAdded == second.tracksSkipped && first.Complete() &&
                    second.Complete() && second.tracksAdded == 0;
  }
  fs::remove(catalogue);
  return best;
}

// Whether every one of `files` rows of the catalogue at `path` meets `where`.
bool EveryRowHas(const std::string& path, const char* where, std::int64_t files) {
  sqlite3* db = nullptr;
  sqlite3_stmt* count = nullptr;
  const std::string sql = std::string("SELECT count(*) FROM Track WHERE ") + where;
  const bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                  sqlite3_prepare_v2(db, sql.c_str(), -1, &count, nullptr) == SQLITE_OK &&
                  sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) == files;
  sqlite3_finalize(count);
  sqlite3_close(db);
  return ok;
}

// An import that reads tags (`allFormats`: of every format) over the floor
// of the tree at `root`, reported as `name`_...; true when every file was
// imported and every row meets `where` (it carries what the tags say).
bool TagReadingBench(const std::string& base, const std::string& root, std::int64_t files, int runs,
                     const std::string& name, bool allFormats, const char* where) {
  double floor = 1e9, imported = 1e9;
  for (int run = 0; run < runs; ++run) floor = std::min(floor, Floor(base, root));
  bool ok = true;
  const std::string path = base + "/" + name + ".mdb";
  for (int run = 0; run < runs; ++run) {
    fs::remove(path);
    if (!catalogue::Catalogue::Create(path).ok()) return false;
    import::ImportProgress progress;
    const double seconds = Import(path, root, Way::kPlain, progress, true, allFormats);
    ok = ok && seconds >= 0 && progress.Complete() && progress.tracksAdded == files;
    imported = std::min(imported, seconds);
  }
  ok = ok && EveryRowHas(path, where, files);
  fs::remove(path);
  Report(name + "_files", static_cast<double>(files), "files");
  Report(name + "_floor_s", floor, "s");
  Report(name + "_import_s", imported, "s");
  Report(name + "_ratio", imported / floor, "x");
  if (!ok) std::fprintf(stderr, "trackwise-bench: the %s import missed files or tags\n", name.c_str());
  return ok;
}

// The extended reading of a tree of tagged MP3 files.
bool ExtendedBench(const std::string& base, const TreeShape& shape, int runs) {
  const std::string root = MakeTree(base, shape, "tagged", TaggedMp3Bytes);
  return TagReadingBench(base, root, shape.files(), runs, "extended", false,
                         "TrackTitle LIKE 'A Song With%' AND TrackNum > 0");
}

// The import of every format (FLAC, Ogg Vorbis, Opus, M4A, WAV, AIFF in
// turn, each a small tagged seed file of tests/data/formats/seeds).
bool AllFormatsBench(const std::string& base, const TreeShape& shape, int runs) {
  static const char* const kSeeds[] = {"flac", "ogg", "opus", "m4a", "wav", "aiff"};
  std::vector<std::string> seeds;
  for (const char* seed : kSeeds) {
    std::ifstream in(std::string(TRACKWISE_SOURCE_DIR) + "/tests/data/formats/seeds/seed." + seed, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (seeds.back().empty()) {
      std::fprintf(stderr, "trackwise-bench: no seed file seed.%s\n", seed);
      return false;
    }
  }
  const auto pick = [](int n) { return static_cast<std::size_t>(n) % std::size(kSeeds); };
  const auto content = [&](int n) { return seeds[pick(n)]; };
  const auto extension = [&](int n) { return std::string(kSeeds[pick(n)]); };
  const std::string root = MakeTree(base, shape, "formats", content, extension);
  return TagReadingBench(base, root, shape.files(), runs, "all_formats", true,
                         "TrackTitle = 'Song Title' AND TrackNum = 3");
}

// Empties the page cache (root only); false when it cannot.
bool DropCaches() {
  ::sync();
  std::FILE* control = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (!control) return false;
  const bool written = std::fputs("3\n", control) >= 0;
  return std::fclose(control) == 0 && written;
}

}  // namespace

int ImportBench(const std::vector<std::string>& args) {
  const std::string base = args.size() > 0 && args[0].rfind("--", 0) != 0 ? args[0] : "/dev/shm/trackwise-bench";
  std::string coldBase = "/var/tmp/trackwise-bench";
  bool cold = true, extended = false, allFormats = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cold-dir" && i + 1 < args.size()) coldBase = args[i + 1];
    if (args[i] == "--no-cold") cold = false;
    if (args[i] == "--extended") extended = true;
    if (args[i] == "--all-formats") allFormats = true;
  }
  constexpr int kRuns = 3;
  fs::create_directories(base);
  TreeShape shape;
  if (extended) return ExtendedBench(base, shape, kRuns) ? 0 : 1;
  if (allFormats) return AllFormatsBench(base, shape, kRuns) ? 0 : 1;
  const std::string root = MakeTree(base, shape);
  Report("import_files", static_cast<double>(shape.files()), "files");

  double floor = 1e9;
  for (int run = 0; run < kRuns; ++run) floor = std::min(floor, Floor(base, root));
  Report("floor_s", floor, "s");

  bool ok = true;
  const bool batched = import::MakeBatchedProber() != nullptr;
  Report("import_batched_available", batched ? 1 : 0, "bool");
  const Way way = batched ? Way::kBatched : Way::kPlain;
  const ImportFigures main = ImportRuns(base, root, way, kRuns);
  ok = ok && main.complete;
  Report("import_s", main.imported, "s");
  Report("reimport_s", main.reimported, "s");
  Report("import_ratio", main.imported / floor, "x");
  Report("reimport_ratio", main.reimported / floor, "x");
  // Once Find was used, every write of a name passes the search triggers.
  const ImportFigures withFind = ImportRuns(base, root, way, kRuns, {}, true);
  ok = ok && withFind.complete;
  Report("import_find_s", withFind.imported, "s");
  Report("import_find_ratio", withFind.imported / floor, "x");
  if (batched) {
    const ImportFigures plain = ImportRuns(base, root, Way::kPlain, kRuns);
    ok = ok && plain.complete;
    Report("import_plain_s", plain.imported, "s");
    Report("import_plain_ratio", plain.imported / floor, "x");
    Report("reimport_plain_ratio", plain.reimported / floor, "x");
  }

  if (!cold) return ok ? 0 : 1;
  if (::geteuid() != 0 || !DropCaches()) {
    std::fprintf(stderr, "trackwise-bench: cold-cache figures skipped: dropping the page cache needs root\n");
    return ok ? 0 : 1;
  }
  fs::create_directories(coldBase);
  const std::string coldRoot = MakeTree(coldBase, shape);
  DropCaches();
  const double coldFloor = Floor(coldBase, coldRoot);
  Report("cold_floor_s", coldFloor, "s");
  const auto drop = [] { DropCaches(); };
  const ImportFigures coldMain = ImportRuns(coldBase, coldRoot, way, 1, drop);
  ok = ok && coldMain.complete;
  Report("cold_import_s", coldMain.imported, "s");
  Report("cold_ratio", coldMain.imported / coldFloor, "x");
  if (batched) {
    const ImportFigures coldPlain = ImportRuns(coldBase, coldRoot, Way::kPlain, 1, drop);
    ok = ok && coldPlain.complete;
    Report("cold_plain_import_s", coldPlain.imported, "s");
    Report("cold_plain_ratio", coldPlain.imported / coldFloor, "x");
  }
  return ok ? 0 : 1;
}

}  // namespace trackwise::bench
