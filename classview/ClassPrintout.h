#pragma once
// The class table on paper: a header on every page (resource number, title, date, folder and
// the page's number), the column headings repeated on every page, one line per pupil, as many
// pages as the class needs. Columns take their natural widths (the start without its year: the
// date is in the header); when the page is too narrow the texts of the name, computer and state
// columns are shortened with "…".

#include "classview/ClassModel.h"
#include "platform/Printer.h"

#include <string>
#include <vector>

struct ClassPrintHeader {
    std::wstring resourceNumber;
    std::wstring title;
    std::wstring date;
    std::wstring folder;
};

// Prints `lines` on `printer` as one job. Empty on success, else why it failed (the job is
// then dropped).
std::wstring PrintClassTable(IMPrinterDC& printer, const ClassPrintHeader& header, const std::vector<ClassLine>& lines);
