/*
 * Builds SQLite catalogues of categories × artists × albums × tracks for measurement, cached under
 * a file name that spells out the shape. ShapeFor chooses how many categories it takes for a
 * wanted track count; SyntheticCatalogue returns a cached file or runs Generate into a ".partial"
 * file and renames it when done. Generate lets Catalogue::Create lay out the schema, then fills
 * the four tables through prepared statements in one transaction. All names, bitrates and times
 * derive from running ids, so the same shape always yields the same data.
 */
#include "synthetic_catalogue.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "bench.h"
#include "catalogue/catalogue.h"

namespace trackwise::bench {

namespace {

// Ten names, indexed by category number % 10.
const char* const kGenres[] = {"Progressive Rock", "Blues", "Jazz Fusion", "Classical", "Electronic",
                               "Singer-Songwriter", "Hip Hop", "Folk", "Heavy Metal", "Soundtracks"};
const char* const kWords[] = {"Midnight", "River", "Golden", "Echoes", "Silent", "Highway", "Northern",
                              "Paper", "Electric", "Garden", "Winter", "Satellite", "Velvet", "Harbour"};

// Wraps any count onto the word list; Word(15) is kWords[1], "River".
std::string Word(int n) { return kWords[n % (sizeof(kWords) / sizeof(kWords[0]))]; }

// DONE and ROW are normal step results, so only other codes throw, with the connection's message;
// the exception leaves the ".partial" file behind.
void Check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

void Generate(const CatalogueShape& shape, const std::string& path) {
  // Removes a partial file left by an interrupted or failed earlier run.
  std::filesystem::remove(path);
  const Status made = catalogue::Catalogue::Create(path);
  if (!made.ok()) throw std::runtime_error(made.message());
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db);
  // With no sync, no journal and a single transaction the bulk insert runs much faster; a crash
  // leaves a broken file, but only under the ".partial" name.
  Check(sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN", nullptr, nullptr, nullptr), db);
  sqlite3_stmt *category, *artist, *album, *track;
  sqlite3_prepare_v2(db, "INSERT INTO Category VALUES (?, ?)", -1, &category, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO Artist VALUES (?, ?, ?)", -1, &artist, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO Album VALUES (?, ?, ?)", -1, &album, nullptr);
  // TrackNum is always 0 in the SQL; the nine ? placeholders are bound per track.
  sqlite3_prepare_v2(db,
                     "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, "
                     "TrackName, TrackNum, TrackBitrate, TrackTime) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
                     -1, &track, nullptr);
  // Resets after each step so the prepared statement can be reused; every parameter is bound again
  // before each run.
  auto run = [db](sqlite3_stmt* stmt) {
    Check(sqlite3_step(stmt), db);
    sqlite3_reset(stmt);
  };
  // SQLITE_TRANSIENT makes SQLite copy the text, so the temporary strings may go away right after
  // binding.
  auto text = [](sqlite3_stmt* stmt, int i, const std::string& s) {
    sqlite3_bind_text(stmt, i, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  };
  // Ids keep counting across categories, so artists run 1..categories × 100 and album and track
  // ids follow the same order.
  std::int64_t artistId = 0, albumId = 0, trackId = 0;
  static const int kBitrates[] = {128, 160, 192, 256, 320};
  for (int c = 1; c <= shape.categories; ++c) {
    // Category 3 becomes "Classical 3" and category 10 "Progressive Rock 10".
    const std::string categoryName = std::string(kGenres[c % 10]) + " " + std::to_string(c);
    sqlite3_bind_int64(category, 1, c);
    text(category, 2, categoryName);
    run(category);
    for (int a = 0; a < shape.artistsPerCategory; ++a) {
      ++artistId;
      // Artist 15 becomes "The River Golden Band 15" (Word(15), Word(2)).
      const std::string artistName = "The " + Word(artistId) + " " + Word(artistId / 7) + " Band " + std::to_string(artistId);
      sqlite3_bind_int64(artist, 1, artistId);
      text(artist, 2, artistName);
      sqlite3_bind_int64(artist, 3, c);
      run(artist);
      for (int b = 0; b < shape.albumsPerArtist; ++b) {
        ++albumId;
        // Album 1 becomes "Echoes River (Remastered 1971)".
        const std::string albumTitle = Word(albumId * 3) + " " + Word(albumId) + " (Remastered " + std::to_string(1970 + albumId % 50) + ")";
        sqlite3_bind_int64(album, 1, albumId);
        sqlite3_bind_int64(album, 2, artistId);
        text(album, 3, albumTitle);
        run(album);
        // Joining every name gives long directory paths that end in '/'.
        const std::string dir = "/home/listener/Music/" + categoryName + "/" + artistName + "/" + albumTitle + "/";
        for (int t = 1; t <= shape.tracksPerAlbum; ++t) {
          ++trackId;
          char number[16];
          std::snprintf(number, sizeof number, "%02d", t);
          // Track 1 of album 1 becomes "01 - Silent River Song", with the file name "01 - Silent
          // River Song.mp3".
          const std::string title = std::string(number) + " - " + Word(trackId * 5) + " " + Word(trackId) + " Song";
          sqlite3_bind_int64(track, 1, trackId);
          sqlite3_bind_int64(track, 2, c);
          sqlite3_bind_int64(track, 3, artistId);
          sqlite3_bind_int64(track, 4, albumId);
          text(track, 5, title);
          text(track, 6, dir);
          text(track, 7, title + ".mp3");
          // Bitrates cycle through the five values by track id.
          sqlite3_bind_int64(track, 8, kBitrates[trackId % 5]);
          char time[16];
          // Minutes run 2..7 and seconds 0..59; track 61 gets "03:01".
          std::snprintf(time, sizeof time, "%02lld:%02lld", static_cast<long long>(2 + trackId % 6),
                        static_cast<long long>(trackId % 60));
          text(track, 9, time);
          run(track);
        }
      }
    }
  }
  // Statements are finalized before the commit and close.
  for (auto* stmt : {category, artist, album, track}) sqlite3_finalize(stmt);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

}  // namespace

CatalogueShape ShapeFor(std::int64_t tracks) {
  CatalogueShape shape;
  const std::int64_t perCategory = std::int64_t{shape.artistsPerCategory} * shape.albumsPerArtist * shape.tracksPerAlbum;
  // Ceiling division by the tracks per category (10,000 by default): 1,000,000 gives 100, 10,001
  // gives 2, and 0 still gives 1.
  shape.categories = static_cast<int>(std::max<std::int64_t>(1, (tracks + perCategory - 1) / perCategory));
  return shape;
}

std::string SyntheticCatalogue(const CatalogueShape& shape) {
  // For example "catalogue-100x100x10x10-v1.mdb"; any change of shape names a new file.
  const std::string name = "catalogue-" + std::to_string(shape.categories) + "x" +
                           std::to_string(shape.artistsPerCategory) + "x" + std::to_string(shape.albumsPerArtist) +
                           "x" + std::to_string(shape.tracksPerAlbum) + "-v1.mdb";
  const std::string path = CacheDir() + "/" + name;
  // An existing file is reused as it is, without reading its contents.
  if (std::filesystem::exists(path)) return path;
  std::fprintf(stderr, "trackwise-bench: generating %lld tracks into %s ...\n",
               static_cast<long long>(shape.tracks()), path.c_str());
  const Stopwatch watch;
  // Generating under another name keeps the exists() check above from ever seeing an unfinished
  // catalogue.
  const std::string partial = path + ".partial";
  Generate(shape, partial);
  std::filesystem::rename(partial, path);
  std::fprintf(stderr, "trackwise-bench: generated in %.1f s\n", watch.Ms() / 1000.0);
  return path;
}

}  // namespace trackwise::bench
