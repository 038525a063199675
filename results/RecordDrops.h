#pragma once
// The drop folder of a workbook: "<folder>/.<workbook name>.rows/", one file per recorded
// entry, named "<entry id>.row" (a name no other copy can choose). A file is written under a
// temporary name, flushed and renamed, so that it is there whole or not at all; writing the
// same entry twice leaves the same file. Any copy of the program folds these files into the
// workbook (ResultsWorkbook::Fold) and removes them only long after the workbook holds them.

#include "results/RecordEntry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace RecordDrops {

// The drop folder of the workbook at `workbook`.
std::filesystem::path FolderFor(const std::filesystem::path& workbook);

// Writes the entry's drop file (making the drop folder when missing); 0 or the errno.
int Write(const std::filesystem::path& workbook, const RecordEntry& entry);

struct Drop {
    RecordEntry entry {};
    std::filesystem::path file {};
};
// Every whole drop file of the workbook, in id order. Damaged files are left out; `error`
// gets the errno when the folder cannot be read (0 when it is missing: nothing to fold).
std::vector<Drop> List(const std::filesystem::path& workbook, int& error);

// Removes the drop file of `id`, and temporaries left by writers that died long ago.
void Remove(const std::filesystem::path& workbook, const std::string& id);

} // namespace RecordDrops
