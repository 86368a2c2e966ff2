-- Catalogue layout, version 1: four tables, three folder levels and the tracks.
-- Identifiers are chosen by the program (last identifier + 1). Names compare
-- and sort without regard to letter case; file names and directories compare
-- exactly, as the file system does.

CREATE TABLE Category (
  CategoryID   INTEGER PRIMARY KEY,
  CategoryName TEXT COLLATE NOCASE CHECK (length(CategoryName) <= 255)
);
-- Name lookups and the display order (name, then ID).
CREATE INDEX CategoryByName ON Category (CategoryName);

CREATE TABLE Artist (
  ArtistID   INTEGER PRIMARY KEY,
  ArtistName TEXT COLLATE NOCASE CHECK (length(ArtistName) <= 255),
  CategoryID INTEGER
);
-- Artists of a category, name lookups within it, and the display order.
CREATE INDEX ArtistByCategory ON Artist (CategoryID, ArtistName);

CREATE TABLE Album (
  AlbumID    INTEGER PRIMARY KEY,
  ArtistID   INTEGER NOT NULL,
  AlbumTitle TEXT COLLATE NOCASE CHECK (length(AlbumTitle) <= 100)
);
-- Albums of an artist, title lookups within it, and the display order.
CREATE INDEX AlbumByArtist ON Album (ArtistID, AlbumTitle);

CREATE TABLE Track (
  TrackID        INTEGER PRIMARY KEY,
  CategoryID     INTEGER,
  ArtistID       INTEGER,
  AlbumID        INTEGER,
  TrackTitle     TEXT COLLATE NOCASE CHECK (length(TrackTitle) <= 255),
  TrackDirectory TEXT,
  TrackName      TEXT CHECK (length(TrackName) <= 255),
  TrackNum       INTEGER,
  TrackBitrate   INTEGER,
  TrackTime      TEXT
);
-- The tracks of one folder in title order.
CREATE INDEX TrackByFolder ON Track (CategoryID, ArtistID, AlbumID, TrackTitle);
-- "Is this file already catalogued?"
CREATE INDEX TrackByFile ON Track (TrackDirectory, TrackName);

PRAGMA user_version = 1;
