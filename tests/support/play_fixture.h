// A catalogue for playing: categories Blues (2) and Rock (1). Blues has the
// artists alpha (6, album Only), Band (5, albums Early and Live and a track
// of its own) and Zed (7, empty), and two tracks of its own; Rock has the
// artist Big (40000) with one track of its own. Track paths are
// "/m/<file>", so a playlist reads as a list of short file names.
#pragma once

#include <string>

namespace trackwise::test {

inline constexpr const char* kPlayFixture = R"sql(
  INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues');
  INSERT INTO Artist VALUES (5, 'Band', 2), (6, 'alpha', 2), (7, 'Zed', 2), (40000, 'Big', 1);
  INSERT INTO Album VALUES (3, 5, 'Live'), (8, 5, 'Early'), (9, 6, 'Only');
  INSERT INTO Track VALUES
    (1, 2, -1, -1, 'Blues Intro', '/m/', 'intro.mp3', 0, 128, '01:00'),
    (2, 2, 5, 3, 'Song B', '/m/', 'b.mp3', 0, 128, '04:10'),
    (3, 2, 5, 3, 'song a', '/m/', 'a.mp3', 0, 128, '02:00'),
    (4, 2, 5, -1, 'Loose', '/m/', 'loose.mp3', 0, 128, '03:00'),
    (5, 1, 40000, -1, 'Big one', '/m/', 'big.mp3', 0, 128, '03:00'),
    (6, 2, 5, 8, 'Early one', '/m/', 'e.mp3', 0, 128, '03:00'),
    (7, 2, 6, 9, 'Only one', '/m/', 'o.mp3', 0, 128, '03:00'),
    (8, 2, -1, -1, 'A Blues Outro', '/m/', 'outro.mp3', 0, 128, '03:00');
)sql";

// An album without an artist whose one row two categories share: Rock (1)
// holds the artist Band (5, album Studio 8) and two tracks in "Live" (7, no
// artist), Pop (2) one track in the same "Live".
inline constexpr const char* kSharedAlbumFixture = R"sql(
  INSERT INTO Category VALUES (1, 'Rock'), (2, 'Pop');
  INSERT INTO Artist VALUES (5, 'Band', 1);
  INSERT INTO Album VALUES (7, -1, 'Live'), (8, 5, 'Studio');
  INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName) VALUES
    (1, 1, -1, 7, 'r2', '/rock/', 'r2.mp3'), (2, 1, -1, 7, 'r1', '/rock/', 'r1.mp3'),
    (3, 2, -1, 7, 'p1', '/pop/', 'p1.mp3'), (4, 1, 5, 8, 's1', '/rock/', 's1.mp3');
)sql";

// SQL that adds `count` tracks T00001, T00002, ... to category 1 as its own
// tracks, with IDs from 1001 and files /big/t00001.mp3, ...
inline std::string ManyTracksSql(int count) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") INSERT INTO Track SELECT 1000 + i, 1, -1, -1, printf('T%05d', i), '/big/', printf('t%05d.mp3', i), "
         "0, 128, '01:00' FROM n;";
}

}  // namespace trackwise::test
