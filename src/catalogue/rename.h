// Renaming a folder or a track in place: one row changes, and the snapshot
// that shows it is re-queried so that later reads see the new name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "common/status.h"

namespace trackwise::catalogue {

// Why `name` cannot become the name of a folder of this kind (empty, or
// longer than its field holds), or nothing when it can.
std::optional<std::string> CheckFolderName(FolderKind kind, const std::string& name);
std::optional<std::string> CheckTrackTitle(const std::string& title);

// Sets CategoryName, ArtistName or AlbumTitle of the one row the folder names
// and re-queries its sorted snapshot. A name that CheckFolderName refuses is
// an error; so is a folder whose row is gone (kNotFound).
Status RenameFolder(Catalogue& catalogue, const FolderRef& folder, const std::string& name);

// Sets TrackTitle of the one track and re-queries rsTrackSorted; kNotFound
// when its row is gone.
Status RenameTrack(Catalogue& catalogue, const Value& trackId, const std::string& title);

}  // namespace trackwise::catalogue
