#pragma once
// The zip library, loaded when the companion file is first read instead of with the program:
// most runs never read it (the program carries its own pictures and sounds), and the library
// brings OpenSSL's crypto library (for encrypted archives), 1.5 MB resident from the start.
//
// Loading is safe from any thread.

#include <zip.h>

#include <memory>

struct ZipLibrary {
    decltype(&::zip_open) open;
    decltype(&::zip_name_locate) nameLocate;
    decltype(&::zip_stat_init) statInit;
    decltype(&::zip_stat_index) statIndex;
    decltype(&::zip_fopen_index) fopenIndex;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_discard) discard;
};

// Loads the library `soname` anew; null when it cannot be loaded or lacks a function (with one
// diagnostic line).
std::unique_ptr<ZipLibrary> LoadZipLibrary(const char* soname);

// The program's zip library ("libzip.so.4"), loaded on the first call; null when it cannot be
// loaded or lacks a function (one diagnostic line then): the companion file cannot be read.
const ZipLibrary* Zip();
