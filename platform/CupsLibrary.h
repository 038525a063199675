#pragma once
// The CUPS client library, loaded when printing first needs it instead of with the program: it
// brings some thirty libraries of its own (Kerberos, Avahi, GnuTLS ...) that make every start
// slower and larger, though most runs never print.
//
// Called on the user-interface thread (loading is safe from any thread).

#include <cups/cups.h>

#include <memory>

struct CupsLibrary {
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFindDestDefault) findDestDefault;
    decltype(&::ippGetString) ippGetString;
    decltype(&::cupsGetDestMediaByName) getDestMediaByName;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::pwgMediaForPWG) pwgMediaForPWG;
    decltype(&::pwgMediaForLegacy) pwgMediaForLegacy;
    decltype(&::pwgMediaForPPD) pwgMediaForPPD;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsPrintFile2) printFile2;
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsGetDest) getDest;
};

// Loads the library `soname` anew; null when it cannot be loaded or lacks a function (with one
// diagnostic line).
std::unique_ptr<CupsLibrary> LoadCupsLibrary(const char* soname);

// The program's CUPS library ("libcups.so.2"), loaded on the first call; null when it cannot
// be loaded or lacks a function (one diagnostic line then): there is no printer.
const CupsLibrary* Cups();
