// How the catalogue compares and orders names: without regard to letter
// case in any script, accented letters beside their base letters ("Ärzte"
// among the A, "Électro" equal to "électro" but not to "Electro"), by the
// Unicode collation of the root locale, with numbers in names ordered by
// their value ("rel2" before "rel10"; "CD01" and "CD1" are two names, side
// by side). A name that is not valid UTF-8 is read as Windows-1252, the code
// page of old Windows disks.
#pragma once

#include <string_view>

namespace trackwise {

// Negative, zero or positive as `a` orders before, with or after `b`.
int CompareNames(std::string_view a, std::string_view b);

// Bytes that order as the name does: for any two names, comparing their
// keys byte by byte gives what CompareNames gives. The key is made of parts
// that each end with a zero byte and hold no other, so keys of several
// fields can follow each other. A whole list is sorted far faster by its
// keys than by comparisons.
std::string NameSortKey(std::string_view name);

// The name under which SQLite connections of the program know this
// comparison ("COLLATE TRACKWISE").
inline constexpr const char* kNameCollation = "TRACKWISE";

}  // namespace trackwise
