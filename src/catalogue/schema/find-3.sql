-- The search structures of a catalogue, version 3 (the number of this file).
-- Stored in the catalogue as TrackwiseFindState's row of Kind -1. A catalogue
-- with another version gets its triggers made again from this file; its
-- tables are kept, but for the index of tracks, which is made anew (a build
-- of another version does not keep it in step). Change this file only by
-- adding find-N+1.sql.
--
-- TrackwiseFindState: per kind (0 Category, 1 Artist, 2 Album, 4 Track) the
-- last rowid the index has passed (NULL: none yet). TrackwiseFindPending: the
-- rows changed after the index passed them, to be indexed again. Kind 3 and
-- the table TrackwiseFindTrack (a row for each track) are those of versions
-- 1 and 2: a build of this version takes them away, so that such a build
-- indexes its tracks anew instead of reading this version's rows.
CREATE TABLE IF NOT EXISTS TrackwiseFindState (Kind INTEGER PRIMARY KEY, BuiltTo INTEGER);
CREATE TABLE IF NOT EXISTS TrackwiseFindPending (Kind INTEGER, Row INTEGER, PRIMARY KEY (Kind, Row)) WITHOUT ROWID;

-- Category: the folded text of each row, found by trigrams. Rows the index
-- has passed are recorded when they change (written without a conflict
-- clause: a statement that fires a trigger imposes its own on the statements
-- inside it).
CREATE VIRTUAL TABLE IF NOT EXISTS TrackwiseFindCategory
  USING fts5(Text, tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0);
INSERT OR IGNORE INTO TrackwiseFindState VALUES (0, NULL);
CREATE TRIGGER TrackwiseFindCategoryInsert AFTER INSERT ON Category
WHEN new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 0) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 0, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 0 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindCategoryUpdate AFTER UPDATE OF CategoryID, CategoryName ON Category
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 0)
  OR new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 0) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 0, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 0 AND Row = old.rowid);
  INSERT INTO TrackwiseFindPending SELECT 0, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 0 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindCategoryDelete AFTER DELETE ON Category
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 0) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 0, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 0 AND Row = old.rowid);
END;

-- Artist: the folded text of each row, found by trigrams. Rows the index
-- has passed are recorded when they change (written without a conflict
-- clause: a statement that fires a trigger imposes its own on the statements
-- inside it).
CREATE VIRTUAL TABLE IF NOT EXISTS TrackwiseFindArtist
  USING fts5(Text, tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0);
INSERT OR IGNORE INTO TrackwiseFindState VALUES (1, NULL);
CREATE TRIGGER TrackwiseFindArtistInsert AFTER INSERT ON Artist
WHEN new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 1) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 1, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 1 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindArtistUpdate AFTER UPDATE OF ArtistID, ArtistName ON Artist
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 1)
  OR new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 1) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 1, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 1 AND Row = old.rowid);
  INSERT INTO TrackwiseFindPending SELECT 1, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 1 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindArtistDelete AFTER DELETE ON Artist
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 1) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 1, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 1 AND Row = old.rowid);
END;

-- Album: the folded text of each row, found by trigrams. Rows the index
-- has passed are recorded when they change (written without a conflict
-- clause: a statement that fires a trigger imposes its own on the statements
-- inside it).
CREATE VIRTUAL TABLE IF NOT EXISTS TrackwiseFindAlbum
  USING fts5(Text, tokenize = 'trigram case_sensitive 1', detail = none, columnsize = 0);
INSERT OR IGNORE INTO TrackwiseFindState VALUES (2, NULL);
CREATE TRIGGER TrackwiseFindAlbumInsert AFTER INSERT ON Album
WHEN new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 2) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 2, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 2 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindAlbumUpdate AFTER UPDATE OF AlbumID, AlbumTitle ON Album
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 2)
  OR new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 2) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 2, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 2 AND Row = old.rowid);
  INSERT INTO TrackwiseFindPending SELECT 2, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 2 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindAlbumDelete AFTER DELETE ON Album
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 2) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 2, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 2 AND Row = old.rowid);
END;

-- Track: runs of tracks, by rowid, that share a directory, category, artist
-- and album (at most 32 tracks a run), each found by trigrams in one text:
-- the folded directory and folder names, and every word of the tracks'
-- titles and file names. A row holds the run's first rowid as its own, its
-- last rowid and how many tracks it holds. An album's tracks share one row
-- instead of each repeating the album's directory and names; what a row
-- finds is a superset, as every track found is checked on its own. Tracks
-- the index has passed are recorded when they change (written without a
-- conflict clause: a statement that fires a trigger imposes its own on the
-- statements inside it), and are split off their run when indexed again.
CREATE VIRTUAL TABLE IF NOT EXISTS TrackwiseFindTrackRun
  USING fts5(Text, Last UNINDEXED, Tracks UNINDEXED, tokenize = 'trigram case_sensitive 1', detail = none,
             columnsize = 0);
INSERT OR IGNORE INTO TrackwiseFindState VALUES (4, NULL);
CREATE TRIGGER TrackwiseFindTrackInsert AFTER INSERT ON Track
WHEN new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindTrackUpdate AFTER UPDATE OF TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName ON Track
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
  OR new.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = old.rowid);
  INSERT INTO TrackwiseFindPending SELECT 4, new.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = new.rowid);
END;
CREATE TRIGGER TrackwiseFindTrackDelete AFTER DELETE ON Track
WHEN old.rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, old.rowid
    WHERE NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = old.rowid);
END;

-- A track is found by the names of its folders too: a folder added, renamed
-- (or given another identifier) or deleted records the tracks filed in it
-- that the index has passed, found through the index on their folder fields.

CREATE TRIGGER TrackwiseFindCategoryTracksInsert AFTER INSERT ON Category
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (new.CategoryID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindCategoryTracksUpdate AFTER UPDATE OF CategoryID, CategoryName ON Category
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (old.CategoryID, new.CategoryID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindCategoryTracksDelete AFTER DELETE ON Category
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (old.CategoryID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindArtistTracksInsert AFTER INSERT ON Artist
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (new.CategoryID)
    AND ArtistID IN (new.ArtistID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindArtistTracksUpdate AFTER UPDATE OF ArtistID, ArtistName, CategoryID ON Artist
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (old.CategoryID, new.CategoryID)
    AND ArtistID IN (old.ArtistID, new.ArtistID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindArtistTracksDelete AFTER DELETE ON Artist
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (old.CategoryID)
    AND ArtistID IN (old.ArtistID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindAlbumTracksInsert AFTER INSERT ON Album
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (SELECT CategoryID FROM Artist WHERE ArtistID IN (new.ArtistID)
                       UNION SELECT CategoryID FROM Category WHERE new.ArtistID = -1)
    AND ArtistID IN (new.ArtistID) AND AlbumID IN (new.AlbumID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindAlbumTracksUpdate AFTER UPDATE OF AlbumID, AlbumTitle, ArtistID ON Album
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (SELECT CategoryID FROM Artist WHERE ArtistID IN (old.ArtistID, new.ArtistID)
                       UNION SELECT CategoryID FROM Category WHERE old.ArtistID = -1 OR new.ArtistID = -1)
    AND ArtistID IN (old.ArtistID, new.ArtistID) AND AlbumID IN (old.AlbumID, new.AlbumID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;

CREATE TRIGGER TrackwiseFindAlbumTracksDelete AFTER DELETE ON Album
WHEN (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4) IS NOT NULL BEGIN
  INSERT INTO TrackwiseFindPending SELECT 4, rowid FROM Track
  WHERE CategoryID IN (SELECT CategoryID FROM Artist WHERE ArtistID IN (old.ArtistID)
                       UNION SELECT CategoryID FROM Category WHERE old.ArtistID = -1)
    AND ArtistID IN (old.ArtistID) AND AlbumID IN (old.AlbumID)
    AND rowid <= (SELECT BuiltTo FROM TrackwiseFindState WHERE Kind = 4)
    AND NOT EXISTS (SELECT 1 FROM TrackwiseFindPending WHERE Kind = 4 AND Row = Track.rowid);
END;
