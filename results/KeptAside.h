#pragma once
// Workbooks the program kept aside: a file at the workbook's path that it could read but could
// not use (damaged, empty, or a spreadsheet of another format) is renamed to a dated name
// beside it ("<name> 2009-01-01 09-05-00.xls", ResultsFile::KeepAside) before a new workbook
// starts. So that the teacher learns of it whichever copy of the program starts next, a small
// hidden note beside the kept file says when and why (".<kept name>.why"), and every start
// screen lists the kept files still in the folder. A kept file the teacher moved out of the
// folder (or renamed) is no longer listed, and its note goes with the next listing.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace KeptAside {

struct Entry {
    std::filesystem::path file;  // the kept file
    int64_t when { 0 };          // calendar seconds it was kept aside
    std::wstring why {};         // empty when no note says
};

// The hidden note beside `kept`: ".<kept name>.why".
std::filesystem::path NotePathFor(const std::filesystem::path& kept);

// Writes the note for `kept`, kept aside at `when` because `why` (a phrase such as "файл
// пуст"). False when it could not be written; the kept file is listed all the same.
bool WriteNote(const std::filesystem::path& kept, int64_t when, const std::wstring& why);

// Whether `name` is a name the program gives a file it keeps aside from the workbook at
// `workbook` ("<name> 2009-01-01 09-05-00.xls", perhaps with " (2)" before the extension).
bool IsKeptName(const std::string& name, const std::filesystem::path& workbook);

// The files kept aside from the workbook at `workbook` that are still in its folder, oldest
// first. Notes whose kept file is gone are removed.
std::vector<Entry> List(const std::filesystem::path& workbook);

// What the start screen says about `entries` (the folder named once as `shownFolder`); empty
// for none.
std::wstring Notice(const std::vector<Entry>& entries, const std::wstring& shownFolder);

} // namespace KeptAside
