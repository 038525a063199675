#pragma once
// Loading a C library when it is first needed (dlopen) instead of with the program. A library
// opened here stays loaded for the rest of the run.

#include <memory>

// Opens `soname`; null (with one diagnostic line naming `what`) when it cannot be loaded.
void* OpenSharedLibrary(const char* soname, const char* what);
// The function `name` of `library`; null (with one diagnostic line naming `what`) when missing.
void* LibraryFunction(void* library, const char* name, const char* what);
// Drops a library whose functions were not all there.
void CloseSharedLibrary(void* library);

// Sets `function` to the function `name` of `library`; false when it is missing.
template <typename Function>
bool ResolveFunction(void* library, const char* name, Function& function, const char* what)
{
    function = reinterpret_cast<Function>(LibraryFunction(library, name, what));
    return function != nullptr;
}

// Opens `soname` and fills a new table of its functions with `resolve(library, table)`, which
// returns false when a function is missing; null, with the library closed again, when it cannot
// be loaded or lacks a function.
template <typename Table, typename Resolve>
std::unique_ptr<Table> LoadFunctionTable(const char* soname, const char* what, Resolve resolve)
{
    void* library = OpenSharedLibrary(soname, what);
    if (library == nullptr)
        return nullptr;
    auto table = std::make_unique<Table>();
    if (!resolve(library, *table)) {
        CloseSharedLibrary(library);
        return nullptr;
    }
    return table;
}
