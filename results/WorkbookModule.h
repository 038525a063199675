#pragma once
// The workbook module: the workbook's XML code (results/xml/) with the XML library linked in
// and ICU, loaded with dlopen when the first workbook is opened instead of with the program,
// which makes the start screen smaller and quicker. Once loaded it stays loaded for the rest
// of the run.
//
// The installed module lives in a private folder (TIRLAN_INSTALL_MODULEDIR, e.g.
// /usr/lib/tirlan/tirlan-workbook.so), found from the program's own folder; a program of the
// build tree finds the module the build made. The current folder and the environment are
// never searched.

#include "results/WorkbookDocument.h"

#include <filesystem>
#include <memory>

// A new document with no workbook in it yet, from the module (loaded on the first call).
// Throws std::runtime_error naming the cause when the module cannot be loaded, is not the one
// this program was built with, or the XML library cannot start; a failed load is tried again
// on the next call.
std::unique_ptr<WorkbookDocument> NewWorkbookDocument();

// The module file NewWorkbookDocument loads: <the program's folder>/<module folder relative
// to the installed program>/tirlan-workbook.so when that exists; for a program inside the
// build tree without an installed layout around it, the module the build made.
std::filesystem::path WorkbookModulePath();

// For tests: the module file NewWorkbookDocument loads from now on (empty: WorkbookModulePath()
// again). A module loaded before stays loaded.
void UseWorkbookModuleFile(std::filesystem::path path);
