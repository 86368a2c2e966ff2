// New rows: the next identifier of a table, and a new category, artist or
// album row under its parent.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "common/status.h"

namespace trackwise::catalogue {

// The identifier after the table's last one; 1 for an empty table.
std::int64_t NextId(Recordset& table);

// Adds a folder row with the next identifier: a category (`parentId` not
// used), an artist under the category `parentId`, or an album under the
// artist `parentId`. Returns the new row's identifier.
Result<std::int64_t> AddFolderRow(Catalogue& catalogue, Table table, const std::string& name, std::int64_t parentId);

}  // namespace trackwise::catalogue
