// trackwise-bench convert: a catalogue of the Windows version converted, the
// largest Jet fixture read as many times as make 20,000 tracks and written as
// one new catalogue, beside mdb-export of the same four tables to nothing.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bench.h"
#include "catalogue/jet_convert.h"
#include "platform/captured_run.h"

namespace trackwise::bench {

int ConvertBench(const std::vector<std::string>& args) {
  const std::string jet = std::string(TRACKWISE_SOURCE_DIR) + "/tests/data/jet/small.mdb";
  const std::int64_t wanted = IntOption(args, "--tracks", 20000);
  auto first = catalogue::ReadJetCatalogue(jet);
  if (!first.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", first.status().message().c_str());
    return 1;
  }
  const std::int64_t perFile = static_cast<std::int64_t>(first->at(3).rows.size());
  const std::int64_t repeats = (wanted + perFile - 1) / perFile;
  const std::string dir = CacheDir() + "/convert";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  // Each copy's rows get identifiers of their own, above those of the copies
  // before it; every reference moves with them.
  const Stopwatch convert;
  std::array<catalogue::JetTable, 4> all;
  for (std::int64_t r = 0; r < repeats; ++r) {
    auto tables = catalogue::ReadJetCatalogue(jet);
    if (!tables.ok()) return 1;
    const std::int64_t offset = r * 100000;
    for (std::size_t t = 0; t < 4; ++t) {
      if (r == 0) {
        all[t].name = tables->at(t).name;
        all[t].columns = tables->at(t).columns;
      }
      // Identifiers and references: every whole-number field but the track's
      // number, bitrate (and a reference of -1, "none").
      for (auto& row : tables->at(t).rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
          const bool reference = t < 3 ? c == 0 || (c == 2 && t == 1) || (c == 1 && t == 2) : c < 4;
          if (reference && row[c].IsInt() && row[c].ToInt() >= 0) row[c] = row[c].ToInt() + offset;
        }
        all[t].rows.push_back(std::move(row));
      }
    }
  }
  auto report = catalogue::ConvertJetCatalogue(all, dir + "/converted.mdb", {{"D:\\MP3\\", "/srv/music"}});
  const double convertMs = convert.Ms();
  if (!report.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", report.status().message().c_str());
    return 1;
  }

  // The floor: mdb-export of the four tables of each copy, output discarded.
  const Stopwatch exportWatch;
  for (std::int64_t r = 0; r < repeats; ++r) {
    for (const char* table : {"Category", "Artist", "Album", "Track"}) {
      auto run = platform::RunCaptured("/usr/bin/mdb-export", {jet, table}, std::chrono::seconds(60), 1 << 24);
      if (!run.ok() || run->code != 0) {
        std::fprintf(stderr, "trackwise-bench: mdb-export failed\n");
        return 1;
      }
    }
  }
  const double exportMs = exportWatch.Ms();
  std::filesystem::remove_all(dir);
  Report("convert_tracks", static_cast<double>(report->rows[3]), "tracks");
  Check(static_cast<std::int64_t>(report->rows[3]) == repeats * perFile, "every track is converted");
  Report("convert_s", convertMs / 1000.0, "s");
  Report("convert_mdb_export_s", exportMs / 1000.0, "s");
  Report("convert_ratio", convertMs / exportMs, "x");
  return 0;
}

}  // namespace trackwise::bench
