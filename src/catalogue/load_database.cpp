#include "catalogue/load_database.h"

#include "common/text.h"

namespace trackwise::catalogue {

Status LoadDatabase(CurrentCatalogue& current, CatalogueHost& host) {
  host.SetCaption(kRetrievingCaption);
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
