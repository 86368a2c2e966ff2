/*
 * Checks the small text helpers one at a time: number text with a sign blank, the printed form of
 * search criteria, UTF-8 character counting and cutting compared against SQLite's own length(),
 * case-blind wildcard matching, folder keys in both directions, and the conversion of file-dialog
 * filter strings. The folder-key test passes every key it writes back through ParseFolderKey, so
 * the writer and the parser must change together. The tests share no state apart from an in-memory
 * database opened and closed inside one test.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "catalogue/criterion.h"
#include "catalogue/folder.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/wildcard.h"
#include "platform/dialogs.h"

namespace trackwise {

using catalogue::FolderRef;
namespace {

// A blank stands in for the plus sign of zero and positive numbers, and a minus sign is written as
// usual; 40000 shows there is no 16-bit limit.
TEST(NumText, LeavesABlankForTheSignOfZeroAndPositiveNumbers) {
  EXPECT_EQ(NumText(0), " 0");
  EXPECT_EQ(NumText(12), " 12");
  EXPECT_EQ(NumText(-1), "-1");
  EXPECT_EQ(NumText(40000), " 40000");
}

// "CategoryID =  12" has two blanks: one from " = " and the number's sign blank. Texts are wrapped
// in double quotes, and quotes inside them are neither doubled nor escaped.
TEST(Criterion, PrintsItsClassicTextForm) {
  using catalogue::Criterion;
  EXPECT_EQ(Criterion("CategoryID", 12).ToString(), "CategoryID =  12");
  EXPECT_EQ(Criterion("ArtistName", "x").And("CategoryID", 3).ToString(), "ArtistName = \"x\" AND CategoryID =  3");
  EXPECT_EQ(Criterion("CategoryID", 4).And("ArtistID", -1).And("AlbumID", -1).ToString(),
            "CategoryID =  4 AND ArtistID = -1 AND AlbumID = -1");
  // Texts are printed as they are; they never become part of a query.
  EXPECT_EQ(Criterion("CategoryName", "Say \"Hi\"").ToString(), "CategoryName = \"Say \"Hi\"\"");
}

// Bytes that form no valid UTF-8 sequence count one each, which matches SQLite, as the next test
// checks.
TEST(Utf8Length, CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Length("TEMP$$$$.M3U"), 12u);
  EXPECT_EQ(Utf8Length("Müsik"), 5u);
  EXPECT_EQ(Utf8Length("\xff\xfe"), 2u);  // stray bytes count one each
}

// The catalogue refuses names by SQLite's length(); the program must count
// the same, or it cuts a name that the catalogue then refuses.
TEST(Utf8Length, CountsAsTheCatalogueCounts) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  // CAST(? AS TEXT) makes length() count characters in the bound bytes; a blob would be counted in
  // bytes.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT length(CAST(? AS TEXT))", -1, &stmt, nullptr), SQLITE_OK);
  const std::string cases[] = {
      "plain", "M\xC3\xBCsik", "\xA9\xA9.mp3",  // Windows-1252 "©©.mp3": continuation bytes alone
      "Caf\xE9 Noir",                            // Windows-1252 "é" before a blank
      "\xE9\xA9\xA9x", "\xF0\x9F\x8E\xB5 note", "\xC3", "\x80\x80\xC3\xBC", std::string(116, '\x99'),
  };
  for (const std::string& text : cases) {
    // With SQLITE_STATIC, SQLite uses the bytes in place, which works here because text lives
    // until the reset below.
    sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(Utf8Length(text), static_cast<std::size_t>(sqlite3_column_int64(stmt, 0))) << text;
    // The reset lets the same prepared statement be bound and stepped again for the next case.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  // Utf8Prefix cuts to n characters counted the same way and never splits a sequence: two
  // characters of "M\xC3\xBCsik" are three bytes; asking for more characters than exist returns
  // the whole text.
  EXPECT_EQ(Utf8Prefix("\xA9\xA9.mp3", 2), "\xA9\xA9");
  EXPECT_EQ(Utf8Prefix("M\xC3\xBCsik", 2), "M\xC3\xBC");
  EXPECT_EQ(Utf8Prefix(std::string(116, '\x99'), 100), std::string(100, '\x99'));
  EXPECT_EQ(Utf8Prefix("ab", 5), "ab");
}

// Matching ignores letter case, '?' is one character rather than one byte, '*' is any run
// including none, and brackets are literal. The pattern must cover the whole name, so
// "song.mp3.txt" fails, while "*.*" matches a name without a dot.
TEST(Wildcard, MatchesLikeTheClassicFileSearch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.mdb", "Music Collection.mdb", true},
      {"*.mdb", "Music Collection.MDB", true},
      {"*.MP3", "song.mp3", true},
      {"*.MP3", "song.Mp3", true},
      {"*.MP3", "song.mp2", false},
      {"*.MP3", "song.mp3.txt", false},
      {"*.*", "README", true},
      {"?.mdb", "a.mdb", true},
      {"?.mdb", "ä.mdb", true},
      {"?.mdb", "ab.mdb", false},
      {"a*b*c", "aXbYbZc", true},
      {"[ab].mdb", "a.mdb", false},
      {"[ab].mdb", "[ab].mdb", true},
      {"*", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// A key is the kind tag (C, A or AL) followed by the id: a blank before zero or a positive id, and
// the minus sign directly against the tag for a negative one.
TEST(FolderKey, WritesAndParsesTheThreeKinds) {
  using catalogue::FolderKind;
  EXPECT_EQ(catalogue::FolderKey(FolderKind::kCategory, 12), "C 12");
  EXPECT_EQ(catalogue::FolderKey(FolderKind::kArtist, 7), "A 7");
  EXPECT_EQ(catalogue::FolderKey(FolderKind::kAlbum, 3), "AL 3");
  EXPECT_EQ(catalogue::FolderKey(FolderKind::kArtist, 40000), "A 40000");

  struct Case {
    const char* key;
    FolderKind kind;
    std::int64_t id;
  } cases[] = {
      {"C 12", FolderKind::kCategory, 12}, {"A 7", FolderKind::kArtist, 7}, {"AL 3", FolderKind::kAlbum, 3},
      {"AL 20000", FolderKind::kAlbum, 20000}, {"C 0", FolderKind::kCategory, 0}, {"AL-1", FolderKind::kAlbum, -1},
      {"C 9223372036854775807", FolderKind::kCategory, INT64_MAX},
      {"A-9223372036854775808", FolderKind::kArtist, INT64_MIN},
      // Only a key exactly as it is written names a folder.
      {"C", FolderKind::kNone, 0}, {"X 1", FolderKind::kNone, 0}, {"c 1", FolderKind::kNone, 0},
      {"", FolderKind::kNone, 0}, {"A 5x", FolderKind::kNone, 0}, {"C 1 2", FolderKind::kNone, 0},
      {"C 1;rm", FolderKind::kNone, 0}, {"C 1e0", FolderKind::kNone, 0}, {"A 1\n", FolderKind::kNone, 0},
      {"C 01", FolderKind::kNone, 0}, {"C  1", FolderKind::kNone, 0}, {"C+1", FolderKind::kNone, 0},
      {"C -1", FolderKind::kNone, 0}, {"C-0", FolderKind::kNone, 0}, {" C 1", FolderKind::kNone, 0},
      {"A -9223372036854775808", FolderKind::kNone, 0}, {"C 99999999999999999999", FolderKind::kNone, 0},
      {"C 1/C 2", FolderKind::kNone, 0}, {"AL 1/A 2", FolderKind::kNone, 0}, {"AL 1/C 2x", FolderKind::kNone, 0},
      {"AL 1/", FolderKind::kNone, 0},
  };
  // The extremes, zero and -1 must all come back unchanged from writing followed by parsing.
  for (std::int64_t id : {INT64_MAX, INT64_MIN, std::int64_t{0}, std::int64_t{-1}}) {
    EXPECT_EQ(catalogue::ParseFolderKey(catalogue::FolderKey(FolderKind::kAlbum, id)).id, id);
  }
  // Only the writer's exact form parses; leading zeros, a doubled or leading blank, a blank before
  // a minus, "-0", a lower-case tag, trailing text, overflow past int64, and a scope with trailing
  // text or nothing after the slash all give kNone with id 0 and no category.
  for (const Case& c : cases) {
    const auto ref = catalogue::ParseFolderKey(c.key);
    EXPECT_EQ(ref.kind, c.kind) << c.key;
    EXPECT_EQ(ref.id, c.id) << c.key;
    EXPECT_FALSE(ref.category) << c.key;
  }
  // Identifiers that are no whole number: a literal after a blank.
  const std::pair<const char*, catalogue::Value> odd[] = {
      {"C 'abc'", catalogue::Value("abc")},     {"C 'it''s'", catalogue::Value("it's")},
      {"A 2.5", catalogue::Value(2.5)},         {"AL NULL", catalogue::Value()},
      {"C X'4142'", catalogue::Value(catalogue::Blob{"AB"})}, {"C -0.5", catalogue::Value(-0.5)},
  };
  for (const auto& [key, id] : odd) {
    const auto ref = catalogue::ParseFolderKey(key);
    EXPECT_NE(ref.kind, FolderKind::kNone) << key;
    EXPECT_EQ(ref.id, id) << key;
    EXPECT_EQ(catalogue::FolderKey(ref), key);
  }
  // The writer turns a numeric text and a whole double into the integer form, so "C '7'" and "C
  // 7.0" never come from it, and the parser rejects them.
  EXPECT_EQ(catalogue::FolderKey(FolderKind::kCategory, catalogue::Value("7")), "C 7") << "a text that is a number";
  EXPECT_EQ(catalogue::FolderKey(FolderKind::kCategory, catalogue::Value(7.0)), "C 7");
  for (const char* key : {"C '7'", "C 7.0", "C 'abc", "C abc", "C X'41", "C X'4G'", "C null", "C  'a'"}) {
    EXPECT_EQ(catalogue::ParseFolderKey(key).kind, FolderKind::kNone) << key;
  }

  // An album without an artist, as a folder of one category.
  const FolderRef scoped{FolderKind::kAlbum, 5, 2};
  EXPECT_EQ(catalogue::FolderKey(scoped), "AL 5/C 2");
  EXPECT_EQ(catalogue::ParseFolderKey("AL 5/C 2"), scoped);
  EXPECT_EQ(catalogue::ParseFolderKey("AL-5/C-2"), (FolderRef{FolderKind::kAlbum, -5, -2}));
}

// Each "description|pattern" pair becomes one entry; the pattern in parentheses is listed in lower
// case and then upper case, and "*.*" becomes "*".
TEST(FileFilter, BecomesOneEntryPerPairWithBothLetterCases) {
  EXPECT_EQ(platform::ConvertFileFilter("Trackwise Files (*.MDB)|*.mdb|All Files (*.*)|*.*"),
            (std::vector<std::string>{"Trackwise Files (*.mdb *.MDB)", "All Files (*)"}));
  EXPECT_EQ(platform::ConvertFileFilter("MPEG Audio Layer Files (*.MP*)|*.mp*|MPEG Layer III Files (*.MP3)|*.mp3"),
            (std::vector<std::string>{"MPEG Audio Layer Files (*.mp* *.MP*)", "MPEG Layer III Files (*.mp3 *.MP3)"}));
}

}  // namespace
}  // namespace trackwise
