// trackwise-cli import CATALOGUE DIR --structure N [--category NAME]
//   [--artist NAME] [--album NAME] [--subdirs] [--extended] [--all-formats]: the import
//   dialog's walk from the shell.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/folder_edit.h"
#include "cli/command.h"
#include "common/text.h"
#include "import/import_walk.h"

namespace trackwise::cli {

using catalogue::FolderKind;

namespace {

using catalogue::Criterion;

// The identifier of the row whose `field` is exactly `name` among the rows
// matching `criterion` (found without regard to letter case first).
std::optional<catalogue::Value> ExactMatch(catalogue::Recordset& rs, Criterion criterion, const char* field,
                                           const std::string& name, const char* idField) {
  // The criterion finds candidates in any letter case. The loop continues until a row's text
  // equals `name` byte for byte, and that row's identifier is returned in its normalised form.
  for (bool found = rs.FindFirst(criterion); found; found = rs.FindNext(criterion)) {
    if (rs.Field(field).ToText() == name) return catalogue::Identifier(rs.Field(idField));
  }
  return std::nullopt;
}

class CliSink : public import::ImportSink {
 public:
  explicit CliSink(std::ostream& err) : err_(err) {}
  // The command line has no folder tree, so tree updates are dropped and only messages are
  // written, to `err`.
  void InsertTreeItem(FolderKind, std::int64_t, std::int64_t, const std::string&) override {}
  void RepaintFolderTree() override {}
  void ShowMessage(const std::string& text) override { err_ << "trackwise-cli: " << text << "\n"; }

 private:
  std::ostream& err_;
};

class ImportCommand : public Command {
 public:
  std::string name() const override { return "import"; }
  std::string usage() const override {
    return "import CATALOGUE DIR --structure N [--category NAME] [--artist NAME] [--album NAME] [--subdirs] "
           "[--extended] [--all-formats]";
  }
  std::string description() const override {
    return "Import the MP3 files below DIR. Structure 1: DIR/Category/Artist/Album/, 2: DIR/Artist/Album/ "
           "into --category, 3: DIR/Album/ into --category (and --artist), 4: the files in DIR (with --subdirs: "
           "and in every directory below it) into the defaults; 5 (with --extended): every file below DIR into "
           "--category, under the artist and album its tags name (the defaults without them). --extended reads "
           "ID3v2 and APE tags and VBR headers: the title and number from the tags, the average bitrate and the "
           "play time of the stream. --all-formats (which reads the extended way) also imports FLAC, Ogg Vorbis, "
           "Opus, M4A/MP4, AAC, WAV and AIFF files (.flac .ogg .oga .opus .m4a .mp4 .aac .wav .aif .aiff, any "
           "letter case); a file whose content is not what its name says is not imported. Defaults are named "
           "exactly as stored. Exit status 0 only when everything was imported.";
  }

  // The arguments are fully checked before the catalogue is opened, so a usage error changes
  // nothing.
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    const std::vector<std::string>& positional = args.plain;
    const std::optional<std::string> structureText = args.Value("--structure"), categoryName = args.Value("--category"),
                                     artistName = args.Value("--artist"), albumName = args.Value("--album");
    const bool subdirectories = args.Has("--subdirs"), allFormats = args.Has("--all-formats"),
               extended = allFormats || args.Has("--extended");
    if (positional.size() != 2) return UsageError(err, "a catalogue and a directory are needed");
    // The structure must be a single digit from 1 to 5. "05" or "1x" is refused.
    if (!structureText || structureText->size() != 1 || (*structureText)[0] < '1' || (*structureText)[0] > '5') {
      return UsageError(err, "--structure must be 1, 2, 3, 4 or 5");
    }
    const int structure = (*structureText)[0] - '0';
    if (structure == 5 && !extended) {
      return UsageError(err, "--structure 5 (by tags) needs --extended or --all-formats");
    }
    // Each default needs the one above it, because an artist is looked up within its category and
    // an album within its artist.
    if (albumName && !artistName) return UsageError(err, "--album needs --artist");
    if (artistName && !categoryName) return UsageError(err, "--artist needs --category");
    if (subdirectories && structure != 4) return UsageError(err, "--subdirs goes with --structure 4");

    // The path must exist and be a directory. The stat result is not used beyond this check.
    struct stat st {};
    std::string root = positional[1];
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      err << "trackwise-cli: " << root << ": not a directory\n";
      return 1;
    }
    // Tracks store the full path of their directory.
    root = std::filesystem::absolute(root).lexically_normal().string();
    // From "/home/me", the argument "./Music/../Music" becomes "/home/me/Music/". The trailing
    // slash is added when it is missing.
    if (root.back() != '/') root += '/';

    // The catalogue is opened for writing. A read-only catalogue fails here with its message.
    auto opened = catalogue::Catalogue::Open(positional[0]);
    if (!opened.ok()) {
      err << "trackwise-cli: " << opened.status().message() << "\n";
      return 1;
    }
    catalogue::Catalogue& catalogue = **opened;

    // -1 stands for a default that was not given, and is passed to the walk as such.
    std::int64_t categoryId = -1, artistId = -1, albumId = -1;
    // A default whose identifier is no whole number takes no new rows.
    auto take = [&err](FolderKind kind, const std::string& name, const catalogue::Value& id, std::int64_t& into) {
      const auto whole = catalogue::WholeNumber(id);
      if (!whole) err << "trackwise-cli: " << catalogue::NotAParent(kind, name, id) << "\n";
      into = whole.value_or(-1);
      return whole.has_value();
    };
    if (categoryName) {
      auto id = ExactMatch(catalogue.rsCategorySorted(), {"CategoryName", *categoryName}, "CategoryName",
                           *categoryName, "CategoryID");
      if (!id) return NotFound(err, "category", *categoryName);
      if (!take(FolderKind::kCategory, *categoryName, *id, categoryId)) return 1;
    }
    if (artistName) {
      // The artist is searched only within the chosen category's identifier.
      auto id = ExactMatch(catalogue.rsArtistSorted(), Criterion("ArtistName", *artistName).And("CategoryID", categoryId),
                           "ArtistName", *artistName, "ArtistID");
      if (!id) return NotFound(err, "artist", *artistName);
      if (!take(FolderKind::kArtist, *artistName, *id, artistId)) return 1;
    }
    if (albumName) {
      // The album is searched only within the chosen artist's identifier.
      auto id = ExactMatch(catalogue.rsAlbumSorted(), Criterion("AlbumTitle", *albumName).And("ArtistID", artistId),
                           "AlbumTitle", *albumName, "AlbumID");
      if (!id) return NotFound(err, "album", *albumName);
      if (!take(FolderKind::kAlbum, *albumName, *id, albumId)) return 1;
    }
    // Structures 2 to 5 file tracks under a given category. Structure 1 takes categories from the
    // directory names.
    if (structure > 1 && categoryId < 0) {
      err << "trackwise-cli: Must fill in a Category! (--category NAME)\n";
      return 1;
    }

    CliSink sink(err);
    // A progress line is written at most once every 500 milliseconds.
    auto last = std::chrono::steady_clock::now();
    import::ImportWalker walker(catalogue, sink, [&](const import::ImportProgress& p) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last < std::chrono::milliseconds(500)) return;
      last = now;
      err << "Importing: " << p.filesSeen << " files seen, " << p.tracksAdded << " tracks added - "
          << EscapeControls(p.currentDirectory) << "\n";
    });
    // Both reading modes are set before Run, which reads them during the walk.
    walker.SetExtendedReading(extended);
    walker.SetAllFormats(allFormats);
    // The cast is defined for any structure value, since it was checked to be from 1 to 5 above.
    walker.Run(static_cast<import::ImportStructure>(structure), root, categoryId, artistId, albumId, subdirectories);
    const import::ImportProgress& p = walker.progress();
    // What failed is said once, at the end, with the first few names.
    if (const std::string problems = import::ImportProblems(p, EscapeControls); !problems.empty()) {
      err << "trackwise-cli: " << positional[0] << ": " << problems << "\n";
    }
    out << "Imported " << p.tracksAdded << " tracks, skipped " << p.tracksSkipped << " already catalogued, created "
        << p.foldersCreated << " folders";
    if (p.NotImportedCount() > 0) out << ", " << p.NotImportedCount() << " not imported";
    out << "\n";
    // Status 0 only when the progress counts everything as imported.
    return p.Complete() ? 0 : 1;
  }

 private:
  // Reports the missing folder by its name as typed and returns 1, before the walk starts.
  static int NotFound(std::ostream& err, const char* what, const std::string& name) {
    err << "trackwise-cli: no " << what << " named '" << name << "' in the catalogue; nothing imported\n";
    return 1;
  }
};

}  // namespace

std::unique_ptr<Command> MakeImportCommand() { return std::make_unique<ImportCommand>(); }

}  // namespace trackwise::cli
