// trackwise-bench catalogue: opening a large catalogue, walking its sorted
// snapshots and finding the tracks of one folder.
#include <cstdio>

#include "bench.h"
#include "catalogue/load_database.h"
#include "synthetic_catalogue.h"

namespace trackwise::bench {

namespace {

// A host whose callbacks do nothing, so LoadDatabase can run without a window or settings.
class QuietHost : public catalogue::CatalogueHost {
 public:
  void SetCaption(const std::string&) override {}
  void AddMRU(const std::string&) override {}
  void SaveDatabaseSetting(const std::string&) override {}
};

// Average microseconds to find every row of `criterion`, over many folders.
template <class MakeCriterion>
double TimeFolderFinds(catalogue::Recordset& rs, int folders, std::int64_t expected, MakeCriterion make) {
  double totalUs = 0;
  for (int i = 0; i < folders; ++i) {
    const catalogue::Criterion criterion = make(i);
    std::int64_t found = 0;
    // Started after make(i), so only the FindFirst/FindNext loop is timed; any lookup done inside
    // a criterion maker is not counted.
    const Stopwatch watch;
    for (bool more = rs.FindFirst(criterion); more; more = rs.FindNext(criterion)) {
      found += rs.Field("TrackID").ToInt() > 0 ? 1 : 0;
    }
    totalUs += watch.Us();
    // A wrong count is only printed: the average is still returned and no Check is recorded.
    if (found != expected) {
      std::fprintf(stderr, "trackwise-bench: %s found %lld rows, expected %lld\n", criterion.ToString().c_str(),
                   static_cast<long long>(found), static_cast<long long>(expected));
    }
  }
  // This is the mean per folder: 500 folders taking 1,000,000 us in total give 2,000.
  return totalUs / folders;
}

}  // namespace

int CatalogueBench(const std::vector<std::string>& args) {
  const CatalogueShape shape = ShapeFor(IntOption(args, "--tracks", 1000000));
  const std::string path = SyntheticCatalogue(shape);
  Report("catalogue_tracks", static_cast<double>(shape.tracks()), "tracks");

  QuietHost host;
  catalogue::CurrentCatalogue current;
  current.DatabasePath = path;
  // Resident memory is sampled around the first load only, so the five later loads add nothing to
  // this figure.
  const double rssBefore = ResidentMiB();
  const Stopwatch firstLoad;
  if (!catalogue::LoadDatabase(current, host).ok()) {
    std::fprintf(stderr, "trackwise-bench: cannot load %s\n", path.c_str());
    return 1;
  }
  const double firstLoadMs = firstLoad.Ms();
  const double addedRss = ResidentMiB() - rssBefore;
  std::vector<double> loads;
  // Five more loads run into the same CurrentCatalogue, and their median is reported beside the
  // first; their status is not consulted.
  for (int i = 0; i < 5; ++i) {
    const Stopwatch watch;
    catalogue::LoadDatabase(current, host);
    loads.push_back(watch.Ms());
  }
  Report("load_database_first_ms", firstLoadMs, "ms");
  Report("load_database_ms", Median(loads), "ms");
  Report("load_database_added_rss_mb", addedRss, "MiB");

  // This relies on the successful LoadDatabase having filled CatalogueDb.
  catalogue::Catalogue& c = *current.CatalogueDb;
  const struct {
    const char* name;
    catalogue::Recordset* rs;
    const char* field;
  } walks[] = {{"category", &c.rsCategorySorted(), "CategoryName"},
               {"artist", &c.rsArtistSorted(), "ArtistName"},
               {"album", &c.rsAlbumSorted(), "AlbumTitle"},
               {"track", &c.rsTrackSorted(), "TrackTitle"}};
  for (const auto& walk : walks) {
    std::int64_t rows = 0, bytes = 0;
    const Stopwatch watch;
    for (walk.rs->MoveFirst(); !walk.rs->IsEOF(); walk.rs->MoveNext()) {
      ++rows;
      // Summing the text lengths makes each walk read the field and not just move; the byte total
      // itself is never reported.
      bytes += static_cast<std::int64_t>(walk.rs->Field(walk.field).ToText().size());
    }
    Report(std::string("walk_") + walk.name + "_sorted_ms", watch.Ms(), "ms");
    Report(std::string("walk_") + walk.name + "_sorted_rows", static_cast<double>(rows), "rows");
    // Fails the run's checks when the walk stops before RecordCount rows.
    Check(rows == walk.rs->RecordCount(), std::string("the walk of ") + walk.name + " sees every row");
  }

  // The values are widened before multiplying so that large shapes do not overflow int.
  const std::int64_t albums = std::int64_t{shape.categories} * shape.artistsPerCategory * shape.albumsPerArtist;
  const std::int64_t artists = std::int64_t{shape.categories} * shape.artistsPerCategory;
  constexpr int kFolders = 500;
  // Spreads the i values over all albums, 1-based: with 10,000 albums, i=1 gives 1 + 7919 = 7920,
  // and i=2 gives 1 + 15838 % 10000 = 5839.
  auto albumOf = [&](int i) { return 1 + (i * 7919LL) % albums; };
  // Parents follow from consecutive numbering: album 7920, with 10 albums per artist, lies under
  // artist 1 + 7919/10 = 792.
  auto artistOfAlbum = [&](std::int64_t album) { return 1 + (album - 1) / shape.albumsPerArtist; };
  auto categoryOfArtist = [&](std::int64_t artist) { return 1 + (artist - 1) / shape.artistsPerCategory; };

  // The three-level criterion should find exactly one album's tracks.
  Report("find_folder_tracks_us",
         TimeFolderFinds(c.rsTrackSorted(), kFolders, shape.tracksPerAlbum,
                         [&](int i) {
                           const auto album = albumOf(i);
                           const auto artist = artistOfAlbum(album);
                           return catalogue::Criterion("CategoryID", categoryOfArtist(artist))
                               .And("ArtistID", artist)
                               .And("AlbumID", album);
                         }),
         "us");
  // An artist's tracks: albumsPerArtist times tracksPerAlbum rows are expected.
  Report("find_artist_tracks_us",
         TimeFolderFinds(c.rsTrackSorted(), kFolders, std::int64_t{shape.albumsPerArtist} * shape.tracksPerAlbum,
                         [&](int i) {
                           const auto artist = 1 + (i * 613LL) % artists;
                           return catalogue::Criterion("CategoryID", categoryOfArtist(artist)).And("ArtistID", artist);
                         }),
         "us");
  // Searches the unsorted rsTrack by name and directory and expects one row; those two values are
  // first taken from the sorted set by TrackID.
  Report("find_track_by_file_us",
         TimeFolderFinds(c.rsTrack(), kFolders, 1,
                         [&](int i) {
                           const auto track = 1 + (i * 104729LL) % shape.tracks();
                           c.rsTrackSorted().FindFirst(catalogue::Criterion("TrackID", track));
                           return catalogue::Criterion("TrackName", c.rsTrackSorted().Field("TrackName"))
                               .And("TrackDirectory", c.rsTrackSorted().Field("TrackDirectory"));
                         }),
         "us");
  // Resident memory after the loads, walks and finds, to set against load_database_added_rss_mb.
  Report("rss_after_walks_mb", ResidentMiB(), "MiB");
  return 0;
}

}  // namespace trackwise::bench
