// trackwise-cli, run through its entry with captured output.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/command.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::cli {
namespace {

struct CliRun {
  int status;
  std::string out, err;
};

CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(CliNew, LaysOutAnEmptyCatalogueThatTheTreeCanRead) {
  test::TempDir dir;
  const std::string path = dir.File("Music Collection.mdb");
  const CliRun made = Cli({"new", path});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const CliRun tree = Cli({"tree", path});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_EQ(tree.out, "");
}

TEST(CliNew, RefusesToTouchAnExistingFile) {
  test::TempDir dir;
  const std::string path = dir.File("music.mdb");
  test::WriteFile(path, "keep me");
  const CliRun run = Cli({"new", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
  EXPECT_EQ(test::ReadFile(path), "keep me");

  const CliRun inMissingDir = Cli({"new", dir.File("no/such/dir/x.mdb")});
  EXPECT_EQ(inMissingDir.status, 1);
  EXPECT_FALSE(inMissingDir.err.empty());
}

TEST(CliTree, PrintsOneIndentedNodePerLine) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path, "INSERT INTO Category VALUES (2, 'Blues'), (1, 'rock');"
                      "INSERT INTO Artist VALUES (5, 'Band', 2), (9, 'Orphan', 77);"
                      "INSERT INTO Album VALUES (3, 5, 'Live'), (4, 9, 'Below orphan');");
  const CliRun run = Cli({"tree", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "C 2 Blues\n  A 5 Band\n    AL 3 Live\nC 1 rock\n");
}

TEST(CliTree, SaysWhatIsWrongWithAFileThatIsNoCatalogue) {
  test::TempDir dir;
  test::WriteFile(dir.File("noise.mdb"), std::string(2048, 'x'));
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"tree", dir.File("missing.mdb")}, "missing.mdb"},
      {{"tree", dir.File("noise.mdb")}, "not a Trackwise catalogue"},
      {{"tree"}, "Usage"},
      {{"frobnicate"}, "unknown command"},
      {{}, "Usage"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.mdb")));
}

}  // namespace
}  // namespace trackwise::cli
