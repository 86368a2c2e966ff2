// trackwise-bench play: collecting and writing the playlist of an expanded
// category, an artist and an album of a large catalogue, as Play does.
#include <cstdio>

#include "bench.h"
#include "catalogue/catalogue.h"
#include "player/play_command.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

using catalogue::FolderKind;

int PlayBench(const std::vector<std::string>& args) {
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string path = SyntheticCatalogue(shape);
  Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");
  auto opened = catalogue::Catalogue::Open(path);
  if (!opened.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", opened.status().message().c_str());
    return 1;
  }
  catalogue::Catalogue& catalogue = **opened;
  const std::string playlist = CacheDir() + "/TEMP$$$$.M3U";

  // Folders spread over the catalogue; the median of several plays each.
  struct Level {
    const char* name;
    FolderKind kind;
    std::int64_t count;
  };
  const std::int64_t artists = std::int64_t{shape.categories} * shape.artistsPerCategory;
  const Level levels[] = {
      {"category", FolderKind::kCategory, shape.categories},
      {"artist", FolderKind::kArtist, artists},
      {"album", FolderKind::kAlbum, artists * shape.albumsPerArtist},
  };
  for (const Level& level : levels) {
    std::vector<double> times;
    std::size_t written = 0;
    std::int64_t dropped = 0;
    for (int i = 0; i < 9; ++i) {
      player::PlaySource source;
      source.node = catalogue::FolderRef{level.kind, 1 + (level.count - 1) * i / 8};
      source.nodeExpanded = true;
      player::PlayQueue queue;
      const Stopwatch watch;
      const player::PlayOutcome outcome = player::PreparePlay(&catalogue, source, {}, queue, playlist);
      times.push_back(watch.Ms());
      if (!outcome.written.ok()) {
        std::fprintf(stderr, "trackwise-bench: %s\n", outcome.written.message().c_str());
        return 1;
      }
      written = outcome.tracks;
      dropped = outcome.droppedFull;
    }
    Report(std::string("play_") + level.name + "_ms", Median(times), "ms");
    Report(std::string("play_") + level.name + "_tracks_written", static_cast<double>(written), "tracks");
    Check(written > 0, std::string("the ") + level.name + "'s tracks are written");
    Report(std::string("play_") + level.name + "_tracks_over_limit", static_cast<double>(dropped), "tracks");
  }
  return 0;
}

}  // namespace trackwise::bench
