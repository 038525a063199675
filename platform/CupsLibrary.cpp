/*
 * Loads the CUPS client functions into a table. Cups() resolves "libcups.so.2" once and returns
 * the same table on every later call. The loading itself is done by LoadFunctionTable and
 * ResolveFunction.
 */
#include "platform/CupsLibrary.h"

#include "platform/SharedLibrary.h"

std::unique_ptr<CupsLibrary> LoadCupsLibrary(const char* soname)
{
    constexpr const char* what = "printing (CUPS)";
    // Kept loaded for the rest of the run: CUPS keeps state of its own between calls.
    return LoadFunctionTable<CupsLibrary>(soname, what, [what](void* library, CupsLibrary& cups) {
        // The lookups stop at the first symbol that is missing, and the lambda then returns false.
        return ResolveFunction(library, "cupsLastErrorString", cups.lastErrorString, what)
            && ResolveFunction(library, "cupsGetOption", cups.getOption, what)
            && ResolveFunction(library, "cupsCopyDestInfo", cups.copyDestInfo, what)
            && ResolveFunction(library, "cupsFindDestDefault", cups.findDestDefault, what)
            && ResolveFunction(library, "ippGetString", cups.ippGetString, what)
            && ResolveFunction(library, "cupsGetDestMediaByName", cups.getDestMediaByName, what)
            && ResolveFunction(library, "cupsFreeDestInfo", cups.freeDestInfo, what)
            && ResolveFunction(library, "pwgMediaForPWG", cups.pwgMediaForPWG, what)
            && ResolveFunction(library, "pwgMediaForLegacy", cups.pwgMediaForLegacy, what)
            && ResolveFunction(library, "pwgMediaForPPD", cups.pwgMediaForPPD, what)
            && ResolveFunction(library, "cupsGetNamedDest", cups.getNamedDest, what)
            && ResolveFunction(library, "cupsFreeDests", cups.freeDests, what)
            && ResolveFunction(library, "cupsPrintFile2", cups.printFile2, what)
            && ResolveFunction(library, "cupsGetDests2", cups.getDests2, what)
            && ResolveFunction(library, "cupsGetDest", cups.getDest, what);
    });
}

const CupsLibrary* Cups()
{
    // The static is initialised once and is thread-safe; a null result is kept and never retried.
    static const std::unique_ptr<CupsLibrary> loaded = LoadCupsLibrary("libcups.so.2");
    return loaded.get();
}
