#include <gtest/gtest.h>

#include "browser/folder_source.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {
namespace {

TEST(FolderTree, WalksInDisplayOrderAndLeavesOrphansOut) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues');"
                "INSERT INTO Artist VALUES (5, 'Band', 2), (6, 'alpha', 2), (7, 'Lost', 99), (40000, 'Big', 1);"
                "INSERT INTO Album VALUES (3, 5, 'Live'), (4, 7, 'Lost album'), (20000, 40000, 'Wide'),"
                " (8, 123, 'No artist');");
  auto opened = catalogue::Catalogue::Open(path);
  ASSERT_TRUE(opened.ok());
  std::vector<std::string> lines;
  WalkFolderTree(**opened, [&](const FolderEntry& entry, int depth) {
    lines.push_back(std::string(2 * depth, ' ') + FolderKey(entry.ref) + " " + entry.name + " <" +
                    std::to_string(entry.parentId) + ">");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"C 2 Blues <0>", "  A 6 alpha <2>", "  A 5 Band <2>",
                                             "    AL 3 Live <5>", "C 1 Rock <0>", "  A 40000 Big <1>",
                                             "    AL 20000 Wide <40000>"}));
}

}  // namespace
}  // namespace trackwise::browser
