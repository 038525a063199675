#pragma once
// Loading a C library when it is first needed (dlopen) instead of with the program. A library
// opened here stays loaded for the rest of the run.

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
