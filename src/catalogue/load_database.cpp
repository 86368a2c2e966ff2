#include "catalogue/load_database.h"

#include <filesystem>

#include "common/text.h"

namespace trackwise::catalogue {

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  return failed ? path : absolute.lexically_normal().string();
}

Status LoadDatabase(CurrentCatalogue& current, CatalogueHost& host) {
  host.SetCaption(kRetrievingCaption);
  current.DatabasePath = AbsolutePath(current.DatabasePath);
  auto opened = Catalogue::Open(current.DatabasePath);
  if (!opened.ok()) {
    // The catalogue that stays open stays the one the program names, so that
    // a later save of the setting does not point at the file that failed.
    if (current.CatalogueDb) current.DatabasePath = current.CatalogueDb->path();
    return opened.status();
  }
  current.CatalogueDb = std::move(opened.value());
  host.AddMRU(current.DatabasePath);
  host.SaveDatabaseSetting(current.DatabasePath);
  host.SetCaption(" Trackwise '" + std::string(BareName(current.DatabasePath)) + "'");
  return Status::Ok();
}

}  // namespace trackwise::catalogue
