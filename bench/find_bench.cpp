// trackwise-bench find: Find on the generated catalogue (1,000,000 tracks by
// default). A copy of it gains the search structures and is indexed whole
// (timed, and its size compared with the copy's before); then the searches
// the window runs, each the median of nine: a common word (the first 1,000
// hits of each kind) and a substring that only ten tracks hold. Last, the
// window's background worker lays the index out on another copy.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench.h"
#include "catalogue/catalogue.h"
#include "catalogue/find_index.h"
#include "catalogue/find_worker.h"
#include "common/search_fold.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

int FindBench(const std::vector<std::string>& args) {
  namespace fs = std::filesystem;
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string source = SyntheticCatalogue(shape);
  Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");
  const std::string work = CacheDir() + "/find-work.mdb";
  if (!CopyWrittenOut(source, work)) {
    std::fprintf(stderr, "trackwise-bench: cannot copy %s\n", source.c_str());
    return 1;
  }
  const double before = static_cast<double>(fs::file_size(work));

  auto opened = catalogue::Catalogue::Open(work);
  if (!opened.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", opened.status().message().c_str());
    return 1;
  }
  const catalogue::Finder finder((*opened)->db());
  const Stopwatch build;
  Status built = finder.EnsureStructures();
  if (built.ok()) built = finder.IndexAll();
  if (!built.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", built.message().c_str());
    return 1;
  }
  Report("find_index_build_s", build.Ms() / 1000.0, "s");
  Report("find_catalogue_growth_pct", (static_cast<double>(fs::file_size(work)) / before - 1.0) * 100.0, "%");

  bool ok = true;
  const auto timed = [&](const std::string& typed, std::size_t expectTracks, bool expectMore) {
    const std::vector<std::string> words = SearchWords(typed);
    std::vector<double> ms;
    for (int run = 0; run < 9; ++run) {
      const Stopwatch watch;
      const catalogue::FindResult result = finder.Find(words, 1000);
      ms.push_back(watch.Ms());
      std::size_t tracks = 0;
      for (const catalogue::FindHit& hit : result.hits) tracks += hit.kind == catalogue::Table::kTrack;
      if (!result.status.ok() || tracks != expectTracks || result.more[3] != expectMore) {
        std::fprintf(stderr, "trackwise-bench: \"%s\" found %zu tracks\n", typed.c_str(), tracks);
        ok = false;
      }
    }
    return Median(ms);
  };
  Report("find_word_ms", timed("river", 1000, true), "ms");
  Report("find_rare_ms", timed("5001/paper", 10, false), "ms");
  Report("find_two_words_ms", timed("golden echoes", 1000, true), "ms");
  Report("find_short_word_ms", timed("zq", 0, false), "ms");
  opened->reset();

  // The window's way: its worker lays the index out in the background, in
  // short steps that each hold the file briefly, from a copy without it.
  if (!CopyWrittenOut(source, work)) return 1;
  const Stopwatch background;
  {
    catalogue::FindWorker worker(
        work, [](std::uint64_t, catalogue::FindResult) {}, 1000);
    ok = worker.WaitIdle(std::chrono::hours(1)) && worker.IndexComplete() && ok;
  }
  Report("find_index_background_s", background.Ms() / 1000.0, "s");
  // Its segments are merged less than a whole build's: the common word again.
  opened = catalogue::Catalogue::Open(work);
  if (!opened.ok()) return 1;
  const catalogue::Finder afterBackground((*opened)->db());
  std::vector<double> ms;
  for (int run = 0; run < 9; ++run) {
    const Stopwatch watch;
    const catalogue::FindResult result = afterBackground.Find(SearchWords("river"), 1000);
    ms.push_back(watch.Ms());
    ok = ok && result.status.ok() && result.more[3];
  }
  Report("find_word_background_ms", Median(ms), "ms");
  opened->reset();
  fs::remove(work);
  return ok ? 0 : 1;
}

}  // namespace trackwise::bench
