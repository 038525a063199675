/*
 * Fills a ZipLibrary table by resolving eight libzip functions by name through LoadFunctionTable.
 * Resolution stops at the first missing one, so the whole load fails. Zip keeps one table for the
 * whole process.
 */
#include "platform/ZipLibrary.h"

#include "platform/SharedLibrary.h"

std::unique_ptr<ZipLibrary> LoadZipLibrary(const char* soname)
{
    constexpr const char* what = "the companion file (libzip)";
    return LoadFunctionTable<ZipLibrary>(soname, what, [what](void* library, ZipLibrary& zip) {
        return ResolveFunction(library, "zip_open", zip.open, what)
            && ResolveFunction(library, "zip_name_locate", zip.nameLocate, what)
            && ResolveFunction(library, "zip_stat_init", zip.statInit, what)
            && ResolveFunction(library, "zip_stat_index", zip.statIndex, what)
            && ResolveFunction(library, "zip_fopen_index", zip.fopenIndex, what)
            && ResolveFunction(library, "zip_fread", zip.fread, what)
            && ResolveFunction(library, "zip_fclose", zip.fclose, what)
            && ResolveFunction(library, "zip_discard", zip.discard, what);
    });
}

const ZipLibrary* Zip()
{
    // The static is initialised once and thread-safe. A failed load stays null for the rest of the
    // run and is not retried.
    static const std::unique_ptr<ZipLibrary> loaded = LoadZipLibrary("libzip.so.4");
    return loaded.get();
}
