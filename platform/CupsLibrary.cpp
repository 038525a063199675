#include "platform/CupsLibrary.h"

#include "platform/Debug.h"

#include <dlfcn.h>

#include <memory>
#include <string>

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr)
        DebugOutput(std::string("printing: the CUPS library has no ") + name);
    return function != nullptr;
}

} // namespace

std::unique_ptr<CupsLibrary> LoadCupsLibrary(const char* soname)
{
    // Kept loaded for the rest of the run: CUPS keeps state of its own between calls.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        DebugOutput(std::string("printing: no CUPS library (") + (why ? why : soname) + ")");
        return nullptr;
    }
    auto cups = std::make_unique<CupsLibrary>();
    const bool complete = Resolve(library, "cupsLastErrorString", cups->lastErrorString)
        && Resolve(library, "cupsGetOption", cups->getOption)
        && Resolve(library, "cupsCopyDestInfo", cups->copyDestInfo)
        && Resolve(library, "cupsFindDestDefault", cups->findDestDefault)
        && Resolve(library, "ippGetString", cups->ippGetString)
        && Resolve(library, "cupsGetDestMediaByName", cups->getDestMediaByName)
        && Resolve(library, "cupsFreeDestInfo", cups->freeDestInfo)
        && Resolve(library, "pwgMediaForPWG", cups->pwgMediaForPWG)
        && Resolve(library, "pwgMediaForLegacy", cups->pwgMediaForLegacy)
        && Resolve(library, "pwgMediaForPPD", cups->pwgMediaForPPD)
        && Resolve(library, "cupsGetNamedDest", cups->getNamedDest)
        && Resolve(library, "cupsFreeDests", cups->freeDests)
        && Resolve(library, "cupsPrintFile2", cups->printFile2)
        && Resolve(library, "cupsGetDests2", cups->getDests2)
        && Resolve(library, "cupsGetDest", cups->getDest);
    if (!complete) {
        ::dlclose(library);
        return nullptr;
    }
    return cups;
}

const CupsLibrary* Cups()
{
    static const std::unique_ptr<CupsLibrary> loaded = LoadCupsLibrary("libcups.so.2");
    return loaded.get();
}
