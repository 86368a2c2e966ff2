// Catalogue files for tests: a new empty catalogue, filled with plain SQL so
// that the engine under test is not used to build its own fixture.
#pragma once

#include <memory>
#include <string>

#include "catalogue/catalogue.h"

namespace trackwise::test {

// Creates an empty catalogue at `path` (the program's own layout).
void CreateCatalogue(const std::string& path);
// The catalogue at `path`, opened as the window opens it; fails the test
// (and gives nothing) when it cannot be opened.
std::unique_ptr<catalogue::Catalogue> OpenCatalogue(const std::string& path);
// Runs SQL statements on the file at `path` (waiting up to 5 s for a lock,
// as other programs do); fails the test on error.
void ExecSql(const std::string& path, const std::string& sql);
// The first column of the first row of a query on the file at `path`, as
// text ("" without a row).
std::string QueryText(const std::string& path, const std::string& sql);

}  // namespace trackwise::test
