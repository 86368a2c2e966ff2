/*
 * Builds the status line for the track the player is on. Names come from the player unless the
 * play queue maps the playing path to a catalogue row, whose names then replace them; the file
 * name fills in a missing title and the player's length supplies the time.
 */
#include "player/now_playing.h"

#include "common/text.h"
#include "platform/sqlite.h"

namespace trackwise::player {

namespace {

struct Names {
  std::string artist, title, time;
};

// The catalogue's names for the track, by its row: a primary-key look-up.
std::optional<Names> CatalogueNames(catalogue::Catalogue& catalogue, const catalogue::Value& trackId) {
  auto stmt = catalogue.db().Prepare(
      "SELECT Track.TrackTitle, Artist.ArtistName, Track.TrackTime FROM Track "
      "LEFT JOIN Artist ON Artist.ArtistID = Track.ArtistID WHERE Track.TrackID = ? LIMIT 1");
  if (!stmt.ok()) return std::nullopt;
  catalogue::BindValue(*stmt, 1, trackId);
  if (stmt->Step() != SQLITE_ROW) return std::nullopt;
  // The query selects title, artist, time while Names holds artist, title, time, hence indices 1,
  // 0, 2; a track with no artist row gives an empty artist through the LEFT JOIN.
  Names names{std::string(stmt->ColumnText(1)), std::string(stmt->ColumnText(0)), std::string(stmt->ColumnText(2))};
  return names;
}

std::string MinutesSeconds(std::int64_t lengthUs) {
  const std::int64_t seconds = lengthUs / 1000000;
  const std::int64_t rest = seconds % 60;
  // 2065000000 microseconds is 2065 seconds, giving "34:25"; seconds under ten are padded with a
  // zero.
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace

std::string NowPlayingText(const platform::NowPlaying& now, catalogue::Catalogue* catalogue, const PlayQueue& queue) {
  using State = platform::NowPlaying::State;
  if (now.state != State::kPlaying && now.state != State::kPaused) return {};
  Names names{now.artist, now.title, {}};
  if (catalogue && !now.path.empty()) {
    if (const catalogue::Value* id = queue.TrackIdOf(now.path)) {
      // A catalogue hit replaces all three names, including the time, which the player's length
      // then overrides when it is known.
      if (auto found = CatalogueNames(*catalogue, *id)) names = *found;
    }
  }
  if (names.title.empty()) names.title = now.path.empty() ? std::string("(unknown track)") : std::string(BareName(now.path));
  if (now.lengthUs >= 0) names.time = MinutesSeconds(now.lengthUs);
  std::string text = now.state == State::kPlaying ? "Playing: " : "Paused: ";
  if (!names.artist.empty()) text += names.artist + " - ";
  text += names.title;
  if (!names.time.empty()) text += " (" + names.time + ")";
  return text;
}

}  // namespace trackwise::player
