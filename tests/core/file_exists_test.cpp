/*
 * Checks FileExists, which answers with the length of the bare name of an ordinary, visible file,
 * or of the first visible file a wildcard pattern matches, and with 0 when there is none. Absence
 * is never reported. A search that fails shows one exclamation message titled "Trackwise" in the
 * dialogs form. The Result form, called without dialogs, returns the same text as an error status.
 */
#include "platform/file_exists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace trackwise::platform {
namespace {

using test::TempDir;
using test::WriteFile;

class FileExistsTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScriptedDialogs dialogs;
};

TEST_F(FileExistsTest, GivesTheLengthOfTheBareNameOfAnOrdinaryFile) {
  WriteFile(dir.File("TEMP$$$$.M3U"), "");
  WriteFile(dir.File("Müsik.mdb"), "");
  // The length is the bare name without its folder: "TEMP$$$$.M3U" has 12 characters.
  EXPECT_EQ(FileExists(dir.File("TEMP$$$$.M3U"), dialogs), 12);
  // "Müsik.mdb" counts as 9 though the ü is two bytes in UTF-8, so characters are counted, not
  // bytes.
  EXPECT_EQ(FileExists(dir.File("Müsik.mdb"), dialogs), 9);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FileExistsTest, AnswersZeroForWhatIsNotAnOrdinaryVisibleFile) {
  std::filesystem::create_directory(dir.File("folder.mdb"));
  WriteFile(dir.File(".hidden.mdb"), "");
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("dangling.mdb"));
  // A missing file, a directory, a hidden file, a dangling link, a missing folder, a path with a
  // trailing slash and an empty string all give 0.
  for (const std::string& path : {dir.File("missing.mdb"), dir.File("folder.mdb"), dir.File(".hidden.mdb"),
                                  dir.File("dangling.mdb"), dir.File("no/such/dir/x.mdb"), dir.path() + "/",
                                  std::string()}) {
    EXPECT_EQ(FileExists(path, dialogs), 0) << path;
  }
  EXPECT_TRUE(dialogs.shown().empty()) << "absence is an answer, not a failure";
}

TEST_F(FileExistsTest, CountsASymlinkToAFile) {
  WriteFile(dir.File("real.mdb"), "");
  std::filesystem::create_symlink(dir.File("real.mdb"), dir.File("link.mdb"));
  // 8 is the length of "link.mdb", the link's own name, not its target's.
  EXPECT_EQ(FileExists(dir.File("link.mdb"), dialogs), 8);
}

TEST_F(FileExistsTest, MatchesWildcardsAgainstVisibleFilesOnly) {
  EXPECT_EQ(FileExists(dir.File("*.mdb"), dialogs), 0);
  std::filesystem::create_directory(dir.File("dir.mdb"));
  WriteFile(dir.File(".x.mdb"), "");
  // A directory and a hidden file that match the pattern do not count.
  EXPECT_EQ(FileExists(dir.File("*.mdb"), dialogs), 0);
  WriteFile(dir.File("Music Collection.mdb"), "");
  // 20 is the length of "Music Collection.mdb", the only visible match.
  EXPECT_EQ(FileExists(dir.File("*.mdb"), dialogs), 20);
  EXPECT_EQ(FileExists(dir.File("Music?Collection.*"), dialogs), 20);
  // The pattern matches without regard to case.
  EXPECT_EQ(FileExists(dir.File("*.MDB"), dialogs), 20);
}

TEST_F(FileExistsTest, WildcardWithoutDirectorySearchesTheCurrentDirectory) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  WriteFile("a.mdb", "");
  EXPECT_EQ(FileExists("*.mdb", dialogs), 5);
  EXPECT_EQ(FileExists("a.mdb", dialogs), 5);
  // The working directory belongs to the whole process, so it is restored for the tests that
  // follow.
  std::filesystem::current_path(previous);
}

TEST_F(FileExistsTest, AFailedSearchShowsItsReasonWithTheExclamationIcon) {
  std::filesystem::create_symlink(dir.File("loop-b"), dir.File("loop-a"));
  std::filesystem::create_symlink(dir.File("loop-a"), dir.File("loop-b"));
  const std::string tooLong = dir.File(std::string(300, 'x') + ".mdb");
  // A link loop, a name of over 300 characters and a pattern inside the loop each make the search
  // fail, not just find nothing.
  for (const std::string& path : {dir.File("loop-a"), tooLong, dir.File("loop-a/*.mdb")}) {
    dialogs.Clear();
    EXPECT_EQ(FileExists(path, dialogs), 0) << path;
    ASSERT_EQ(dialogs.shown().size(), 1u) << path;
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::kExclamation);
    EXPECT_EQ(dialogs.shown()[0].title, "Trackwise");
    EXPECT_FALSE(dialogs.shown()[0].text.empty());
    // The core's form is an error its caller reports (the command line on
    // standard error).
    const Result<std::int16_t> found = FileExists(path);
    ASSERT_FALSE(found.ok()) << path;
    EXPECT_EQ(found.status().message(), dialogs.shown()[0].text);
  }
}

}  // namespace
}  // namespace trackwise::platform
