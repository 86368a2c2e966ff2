// trackwise-cli find CATALOGUE WORDS... [--limit N]: the tracks whose title,
// directory, file name or folders' names hold every word, one a line.
#include <charconv>
#include <map>

#include "catalogue/catalogue.h"
#include "catalogue/find_index.h"
#include "cli/command.h"
#include "common/search_fold.h"
#include "common/text.h"

namespace trackwise::cli {

namespace {

// The default limit is so large that, in practice, every match is printed.
constexpr std::size_t kDefaultLimit = 1000000000;

// Folder names by identifier, each read once.
class FolderNames {
 public:
  // `sql` takes one parameter, the identifier, and selects the name as its first column. The
  // statement is prepared on the first lookup that needs it.
  FolderNames(const sqlite::Database& db, const char* sql) : db_(db), sql_(sql) {}
  std::string Name(const catalogue::Value& id) {
    // The key is "1" for Null and "0" for anything else, followed by the text, so Null and an
    // empty text get different entries. Integer 7 and text "7" share the key "07".
    const std::string key = std::to_string(id.IsNull()) + id.ToText();
    if (const auto it = names_.find(key); it != names_.end()) return it->second;
    std::string name;
    // If preparing fails, `stmt_` stays empty, the name given is "", and the next lookup tries to
    // prepare again.
    if (!stmt_) {
      auto prepared = db_.Prepare(sql_);
      if (prepared.ok()) stmt_ = std::move(prepared.value());
    }
    if (stmt_) {
      sqlite::ResetOnExit reset(stmt_);
      catalogue::BindValue(stmt_, 1, id);
      // Only the first row is read. Without a row the name is "".
      if (stmt_.Step() == SQLITE_ROW) name = catalogue::ReadValue(stmt_, 0).ToText();
    }
    // An empty name is cached too, so a missing folder is looked up only once.
    return names_[key] = name;
  }

 private:
  const sqlite::Database& db_;
  const char* sql_;
  sqlite::Statement stmt_;
  std::map<std::string, std::string> names_;
};

class FindCommand : public Command {
 public:
  std::string name() const override { return "find"; }
  std::string usage() const override { return "find CATALOGUE WORDS... [--limit N]"; }
  std::string description() const override {
    return "Print the tracks that hold every word in their title, directory or file name or in their category's, "
           "artist's or album's name (letter case and accents aside), one a line: TrackID, category, artist, album, title and path, separated by tabs; at most N "
           "with --limit. A catalogue without search structures gains them (when it can be written). Exit "
           "status 1 when nothing matched.";
  }
  // At most `limit` hits are printed, each as tab-separated fields. Exit status 1 means no match,
  // an error, or a failed write to `out`.
  int Execute(const Arguments& args, std::ostream& out, std::ostream& err) override {
    const std::vector<std::string>& plain = args.plain;
    std::size_t limit = kDefaultLimit;
    if (const std::optional<std::string> value = args.Value("--limit")) {
      std::size_t parsed = 0;
      // Parsing into an unsigned size rejects a sign, spaces, trailing text and 0, so "--limit 0"
      // or "--limit -3" is a usage error.
      const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), parsed);
      if (ec != std::errc() || end != value->data() + value->size() || parsed == 0) {
        return UsageError(err, "--limit needs a number of 1 or more");
      }
      limit = parsed;
    }
    std::string typed;
    // The words after the catalogue are joined with spaces so that SearchWords splits them all
    // together.
    for (std::size_t i = 1; i < plain.size(); ++i) typed += plain[i] + " ";
    const std::vector<std::string> words = SearchWords(typed);
    // Without any plain word, `typed` is empty. This one test covers both a missing catalogue and
    // missing words.
    if (plain.empty() || words.empty()) {
      return UsageError(err);
    }

    // Written when it can be: the search structures are made and brought
    // up to date first. A read-only catalogue is searched as it is.
    auto opened = catalogue::Catalogue::Open(plain[0]);
    // Only a read-only refusal falls back to reading. Any other failure to open is reported below.
    if (!opened.ok() && opened.status().code() == Status::Code::kReadOnly) {
      opened = catalogue::Catalogue::OpenForReading(plain[0]);
    }
    if (!opened.ok()) {
      err << "trackwise-cli: " << opened.status().message() << "\n";
      return 1;
    }
    const sqlite::Database& db = (*opened)->db();
    catalogue::Finder finder(db);
    // An index that another program changed would hide matches.
    if (const std::vector<std::string> tables = finder.EnsureIndexAgrees(!db.IsReadOnly()); !tables.empty()) {
      std::string names;
      for (const std::string& table : tables) names += (names.empty() ? "" : ", ") + table;
      err << "trackwise-cli: the search index of " << names << " disagreed with the catalogue (changed by another "
          << "program); " << (finder.IndexIgnored() ? "every row is read instead" : "it is made again") << "\n";
    }
    if (!db.IsReadOnly()) {
      // `fresh` is taken before EnsureStructures creates anything, so progress is printed only
      // while a new index is first filled.
      const bool fresh = !finder.HasStructures();
      Status indexed = finder.EnsureStructures();
      if (indexed.ok()) {
        indexed = finder.IndexAll([&err, fresh](std::int64_t done) {
          // A line is written every 200000 rows.
          if (fresh && done % 200000 == 0) err << "Building the search index: " << done << " rows\n";
        });
      }
      // Without an index the search reads the rows directly: slower, same answers.
      if (!indexed.ok()) err << "trackwise-cli: the search index was not brought up to date: " << indexed.message() << "\n";
    }

    // Each hit's values are read below as TrackID, the category, artist and album identifiers, the
    // title, and the directory and file name, which are joined into the path. The fourth entry of
    // `more` is the one tested for an exceeded limit.
    const catalogue::FindResult result = finder.Find(words, limit, {false, false, false, true});
    FolderNames categories(db, "SELECT CategoryName FROM Category WHERE CategoryID = ?");
    FolderNames artists(db, "SELECT ArtistName FROM Artist WHERE ArtistID = ?");
    FolderNames albums(db, "SELECT AlbumTitle FROM Album WHERE AlbumID = ?");
    for (const catalogue::FindHit& hit : result.hits) {
      const catalogue::Row& v = hit.values;
      out << EscapeControls(v[0].ToText()) << '\t' << EscapeControls(categories.Name(v[1])) << '\t'
          << EscapeControls(artists.Name(v[2])) << '\t' << EscapeControls(albums.Name(v[3])) << '\t'
          << EscapeControls(v[4].ToText()) << '\t' << EscapeControls(v[5].ToText() + v[6].ToText()) << '\n';
    }
    // The hits already found are written out before any error message.
    out.flush();
    if (!result.status.ok()) {
      err << "trackwise-cli: " << plain[0] << ": " << result.status.message() << "\n";
      return 1;
    }
    if (result.more[3]) err << "trackwise-cli: more tracks match than the " << limit << " printed\n";
    // A failed write to `out` also gives status 1, even when hits were found.
    return result.hits.empty() || !out ? 1 : 0;
  }
};

}  // namespace

std::unique_ptr<Command> MakeFindCommand() { return std::make_unique<FindCommand>(); }

}  // namespace trackwise::cli
