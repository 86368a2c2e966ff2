// Making a catalogue file the current catalogue.
#pragma once

#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "common/status.h"

namespace trackwise::catalogue {

// What LoadDatabase tells the window that owns the current catalogue.
class CatalogueHost {
 public:
  virtual ~CatalogueHost() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  // Puts the path at the top of the recent-catalogue list.
  virtual void AddMRU(const std::string& path) = 0;
  // Records the path under section "Settings", key "Database".
  virtual void SaveDatabaseSetting(const std::string& path) = 0;
};

// The current catalogue: the path the user chose and the open file.
struct CurrentCatalogue {
  std::string DatabasePath;
  std::unique_ptr<Catalogue> CatalogueDb;
};

inline constexpr const char* kRetrievingCaption = " Trackwise - Retrieving data";

// The path from the root, links kept as they are: what the settings and the
// recent list hold, so that one file is always named one way.
std::string AbsolutePath(const std::string& path);

// Opens the file at current.DatabasePath (made absolute) with its eight
// recordsets and makes it current. The previous catalogue is replaced only when everything opened;
// after a failure it stays current and usable (DatabasePath names it again),
// and the caption keeps reading " Trackwise - Retrieving data". Reports nothing itself: the result is for
// the callers that need it.
Status LoadDatabase(CurrentCatalogue& current, CatalogueHost& host);

}  // namespace trackwise::catalogue
