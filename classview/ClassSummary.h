#pragma once
// The class summary as a workbook of its own: an XML Spreadsheet 2003 file with one worksheet,
// a heading row and one row per pupil in the columns of the class view. It is a new file
// written whole; the class's own workbook is never touched.

#include "classview/ClassModel.h"

#include <filesystem>
#include <string>
#include <vector>

// The summary of `lines` as the file's bytes (UTF-8).
std::string ClassSummaryXml(const std::vector<ClassLine>& lines, const std::wstring& worksheetName);

// Writes the summary of `lines` to `path` (a new file beside it renamed over it); the errno of
// a failure, 0 on success.
int WriteClassSummary(const std::filesystem::path& path, const std::vector<ClassLine>& lines);

// `tirlan --class-summary FILE [FOLDER]`: reads FOLDER (else the game's results folder) and
// writes its summary to FILE. Messages go to `err`; the exit status (0, or 1 when the folder
// cannot be read or the file cannot be written).
int RunClassSummary(const std::filesystem::path& file, const std::filesystem::path& folder, std::ostream& err);

// The folder the game writes its results to: $TIRLAN_RESULTS_DIR when set, else the data
// folder's TUVO. Creates nothing.
std::filesystem::path DefaultResultsFolder();
