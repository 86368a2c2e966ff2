// trackwise-bench play: collecting and writing the playlist of an expanded
// category, an artist and an album of a large catalogue, as Play does.
#include <cstdio>
#include <filesystem>

#include "bench.h"
#include "catalogue/catalogue.h"
#include "player/play_command.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

using catalogue::FolderKind;

namespace {

// Play of one album that holds `tracks` tracks (a folder some collections
// have: every file of a disk in one place): the collection must stay
// linear in the folder's size.
int PlayHugeFolder(std::int64_t tracks, const std::string& playlist) {
  // The track count is in the name, so each size is built once and reused from the cache on later
  // runs.
  const std::string path = CacheDir() + "/huge-folder-" + std::to_string(tracks) + ".mdb";
  if (!std::filesystem::exists(path)) {
    // Built under a ".making" name and renamed only on success, so an interrupted build never
    // leaves a file that the exists() check would take as finished; a leftover is removed first.
    const std::string making = path + ".making";
    std::filesystem::remove(making);
    if (!catalogue::Catalogue::Create(making, [tracks](const sqlite::Database& db) {
           // One category, artist and album, then a recursive CTE that puts tracks 1..N all into
           // album 1; titles use (i * 7919) % N so they do not follow id order, e.g. for N =
           // 200000, i = 26 gives 205894 % 200000 = 5894, and file names run 00000001.mp3 upward.
           return db.Exec(
               "INSERT INTO Category VALUES (1, 'All'); INSERT INTO Artist VALUES (1, 'Everyone', 1);"
               "INSERT INTO Album VALUES (1, 1, 'Everything');"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(tracks) +
               ") INSERT INTO Track SELECT i, 1, 1, 1, printf('Track %d of a very large folder', "
               "(i * 7919) % " +
               std::to_string(tracks) + "), '/music/everything/', printf('%08d.mp3', i), 0, 128, '03:00' FROM n");
         }).ok()) {
      std::fprintf(stderr, "trackwise-bench: cannot make %s\n", making.c_str());
      return 1;
    }
    // Only a complete catalogue gets the final name.
    std::filesystem::rename(making, path);
  }
  auto opened = catalogue::Catalogue::Open(path);
  if (!opened.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", opened.status().message().c_str());
    return 1;
  }
  player::PlaySource source;
  // Album 1 is the only album here and so holds every generated track.
  source.node = catalogue::FolderRef{FolderKind::kAlbum, 1};
  player::PlayQueue queue;
  const Stopwatch watch;
  const player::PlayOutcome outcome = player::PreparePlay(opened->get(), source, {}, queue, playlist);
  Report("play_huge_folder_tracks", static_cast<double>(tracks), "tracks");
  Report("play_huge_folder_ms", watch.Ms(), "ms");
  // Every track must be accounted for, either written or counted as dropped over the limit, e.g.
  // 200000 = written + droppedFull.
  Check(outcome.written.ok() && outcome.tracks > 0 &&
            static_cast<std::int64_t>(outcome.tracks) + outcome.droppedFull == tracks,
        "the huge folder's tracks are collected");
  return 0;
}

}  // namespace

int PlayBench(const std::vector<std::string>& args) {
  // The default of 1,000,000 tracks gives 100 categories of 100 artists, 10 albums and 10 tracks
  // each.
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string path = SyntheticCatalogue(shape);
  Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");
  auto opened = catalogue::Catalogue::Open(path);
  if (!opened.ok()) {
    std::fprintf(stderr, "trackwise-bench: %s\n", opened.status().message().c_str());
    return 1;
  }
  catalogue::Catalogue& catalogue = **opened;
  // One playlist file in the cache directory, written again by every play below.
  const std::string playlist = CacheDir() + "/TEMP$$$$.M3U";

  // Folders spread over the catalogue; the median of several plays each.
  struct Level {
    const char* name;
    FolderKind kind;
    std::int64_t count;
  };
  // The generator numbers artists and albums consecutively from 1 across the whole catalogue, so
  // these products are also the highest ids.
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
      // Nine ids spread evenly from the first to the last folder of the level; for 100 categories
      // integer division gives 1, 13, 25, ... 100.
      source.node = catalogue::FolderRef{level.kind, 1 + (level.count - 1) * i / 8};
      source.nodeExpanded = true;
      player::PlayQueue queue;
      const Stopwatch watch;
      const player::PlayOutcome outcome = player::PreparePlay(&catalogue, source, {}, queue, playlist);
      // Time is taken before the outcome is checked, so a failed play still ends the bench with
      // status 1.
      times.push_back(watch.Ms());
      if (!outcome.written.ok()) {
        std::fprintf(stderr, "trackwise-bench: %s\n", outcome.written.message().c_str());
        return 1;
      }
      // Only the ninth play's figures survive, those of the folder with the highest id.
      written = outcome.tracks;
      dropped = outcome.droppedFull;
    }
    Report(std::string("play_") + level.name + "_ms", Median(times), "ms");
    Report(std::string("play_") + level.name + "_tracks_written", static_cast<double>(written), "tracks");
    Check(written > 0, std::string("the ") + level.name + "'s tracks are written");
    Report(std::string("play_") + level.name + "_tracks_over_limit", static_cast<double>(dropped), "tracks");
  }
  // The huge-folder play (default 200,000 tracks, --huge N) decides the final status.
  return PlayHugeFolder(IntOption(args, "--huge", 200000), playlist);
}

}  // namespace trackwise::bench
