// A catalogue and a music directory for import tests, with a sink that
// records what the import tells the window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "import/catalogue_import.h"
#include "import/import_walk.h"
#include "support/catalogue_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::test {

// Each tree insertion becomes "table id parent name", with the table number from TableOf, so tests
// compare plain strings; repaints are counted and messages kept in order.
class RecordingSink : public import::ImportSink {
 public:
  void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                      const std::string& name) override {
    inserted.push_back(std::to_string(static_cast<int>(catalogue::TableOf(kind))) + " " + std::to_string(id) + " " +
                       std::to_string(parentId) + " " + name);
  }
  void RepaintFolderTree() override { ++repaints; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> inserted, messages;
  int repaints = 0;
};

class ImportFixture : public ::testing::Test {
 protected:
  // The file is created first and then opened; calling Reopen later lets a test see what another
  // connection wrote.
  void SetUp() override {
    test::CreateCatalogue(path);
    Reopen();
  }
  void Reopen() {
    // The old Catalogue is destroyed before the file is opened again.
    catalogue.reset();
    auto opened = catalogue::Catalogue::Open(path);
    // On failure the ASSERT returns from Reopen and leaves `catalogue` null.
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    catalogue = std::move(opened.value());
  }
  // "directory|name" -> "category artist album" for every track.
  std::map<std::string, std::string> Tracks() {
    std::map<std::string, std::string> tracks;
    auto& rs = catalogue->rsTrack();
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
      const std::string dir = rs.Field("TrackDirectory").ToText();
      // The key drops the music root from the directory: with root "/t/music/", directory
      // "/t/music/Rock/" and name "a.mp3" it is "Rock/a.mp3". A directory shorter than the root
      // makes substr throw.
      tracks[dir.substr(root.size()) + rs.Field("TrackName").ToText()] =
          Name("Category", rs.Field("CategoryID").ToInt()) + " " + Name("Artist", rs.Field("ArtistID").ToInt()) + " " +
          Name("Album", rs.Field("AlbumID").ToInt());
    }
    return tracks;
  }
  std::string Name(const std::string& table, std::int64_t id) {
    // An ID of -1 is shown as "-", and an ID with no row as "?".
    if (id == -1) return "-";
    // Any table name other than Category or Artist selects the album recordset.
    auto& rs = table == "Category" ? catalogue->rsCategory() : table == "Artist" ? catalogue->rsArtist() : catalogue->rsAlbum();
    // Album's text field is AlbumTitle, and the others are "<table>Name", e.g. "ArtistName".
    const std::string field = table == "Album" ? "AlbumTitle" : table + "Name";
    return rs.FindFirst({table + "ID", id}) ? rs.Field(field).ToText() : "?";
  }
  // Runs one import walk into the catalogue and returns how it went.
  import::ImportProgress RunWalk(int structure, const std::string& from, std::int64_t c = -1, std::int64_t a = -1,
                                 std::int64_t b = -1, bool subdirectories = false) {
    import::ImportWalker walker(*catalogue, sink);
    // Each call uses a fresh walker, and its progress is read after Run returns; c, a and b
    // default to -1.
    walker.Run(static_cast<import::ImportStructure>(structure), from, c, a, b, subdirectories);
    return walker.progress();
  }
  // Copies `file` to `to` below the music directory.
  void CopyFile(const std::string& file, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(root + to).parent_path());
    // With default options copy_file throws when the target already exists.
    std::filesystem::copy_file(file, root + to);
  }
  // "title|number|bitrate|time" of the track with this file name.
  std::string Row(const std::string& name) {
    auto& rs = catalogue->rsTrack();
    if (!rs.FindFirst({"TrackName", name})) return "missing";
    return rs.Field("TrackTitle").ToText() + "|" + rs.Field("TrackNum").ToText() + "|" +
           rs.Field("TrackBitrate").ToText() + "|" + rs.Field("TrackTime").ToText();
  }
  void Mp3(const std::string& relative, std::uint64_t length = 4000000) {
    std::filesystem::create_directories(std::filesystem::path(root + relative).parent_path());
    // The default gives a sparse 4,000,000-byte file with the 128 kbit/s header and no tag.
    test::WriteMp3(root + relative, test::kHeader128, length);
  }

  // `path` and `root` are built from `dir`, so `dir` must stay declared before them to be
  // initialized first.
  test::TempDir dir;
  std::string path = dir.File("c.mdb");
  std::string root = dir.File("music") + "/";
  std::unique_ptr<catalogue::Catalogue> catalogue;
  RecordingSink sink;
};

}  // namespace trackwise::test
