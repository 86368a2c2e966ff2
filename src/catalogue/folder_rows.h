// New rows: the next identifier of a table, and a new category, artist or
// album row under its parent.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "common/status.h"

namespace trackwise::catalogue {

// Identifiers are 32-bit: no new row gets one beyond this.
inline constexpr std::int64_t kMaxId = 2147483647;

// The identifier after the table's last one; 1 for an empty table. Fails
// when the last one is kMaxId or more (no identifier is left), or the table
// cannot be read.
Result<std::int64_t> NextId(Recordset& table);

// The failure for a table whose identifiers are used up.
Status NoIdentifierLeft(const Recordset& table);

// Adds a folder row with the next identifier: a category (`parentId` not
// used), an artist under the category `parentId`, or an album under the
// artist `parentId`. Returns the new row's identifier.
Result<std::int64_t> AddFolderRow(Catalogue& catalogue, Table table, const std::string& name, std::int64_t parentId);

}  // namespace trackwise::catalogue
