/*
 * Wraps dlopen, dlsym and dlclose, writing one diagnostic line that names the caller's purpose
 * when a load or lookup fails.
 */
#include "platform/SharedLibrary.h"

#include "platform/Debug.h"

#include <dlfcn.h>
#include <string>

void* OpenSharedLibrary(const char* soname, const char* what)
{
    // RTLD_NOW makes unresolved dependencies fail here rather than at first call.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror can return null, and the soname is shown then.
        const char* why = ::dlerror();
        DebugOutput(std::string(what) + ": cannot load " + (why ? why : soname));
    }
    return library;
}

void* LibraryFunction(void* library, const char* name, const char* what)
{
    void* function = ::dlsym(library, name);
    if (function == nullptr)
        DebugOutput(std::string(what) + ": the library has no " + name);
    return function;
}

void CloseSharedLibrary(void* library)
{
    if (library != nullptr)
        ::dlclose(library);
}
