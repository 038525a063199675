#include "results/WorkbookModule.h"

#include "platform/SharedLibrary.h"
#include "platform/Text.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

// Set by CMake for this file: the module's file name, its installed folder relative to the
// installed program's folder, and the build tree with the module it makes.
#ifndef TIRLAN_WORKBOOK_MODULE_NAME
#error "TIRLAN_WORKBOOK_MODULE_NAME, TIRLAN_WORKBOOK_MODULE_FROM_PROGRAM and TIRLAN_BUILD_DIR come from CMake"
#endif

namespace {

constexpr const char* what = "results workbook (XML module)";

struct LoadedModules {
    std::mutex lock;
    fs::path chosenFile {};
    // Modules loaded in this run by file; never closed (the documents made there need them).
    std::map<fs::path, NewWorkbookDocumentFunction> byFile {};
};

LoadedModules& Modules()
{
    static LoadedModules modules;
    return modules;
}

// Loads the module at `file` and checks that it is the one this program was built with;
// null, with the reason in `problem`, when it cannot be used.
NewWorkbookDocumentFunction LoadModule(const fs::path& file, std::string& problem)
{
    // A name without a folder would make dlopen search the library path.
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    void* library = OpenSharedLibrary(absolute.c_str(), what);
    if (library == nullptr) {
        problem = "cannot load the XML module " + absolute.string();
        return nullptr;
    }
    WorkbookInterfaceFunction interface = nullptr;
    NewWorkbookDocumentFunction create = nullptr;
    if (!ResolveFunction(library, kWorkbookInterfaceFunction, interface, what)
        || !ResolveFunction(library, kNewWorkbookDocumentFunction, create, what)) {
        CloseSharedLibrary(library);
        problem = "the XML module " + absolute.string() + " lacks its entry points";
        return nullptr;
    }
    if (const int found = interface(); found != kWorkbookInterface) {
        CloseSharedLibrary(library);
        problem = "the XML module " + absolute.string() + " has interface " + std::to_string(found)
            + ", the program needs " + std::to_string(kWorkbookInterface);
        return nullptr;
    }
    return create;
}

} // namespace

fs::path WorkbookModulePath()
{
    std::error_code unknown;
    const fs::path program = fs::read_symlink("/proc/self/exe", unknown);
    // Without the program's own path there is no folder to trust: a path that is not there.
    const fs::path folder = unknown ? fs::path("/nonexistent") : program.parent_path();
    const fs::path installed
        = (folder / TIRLAN_WORKBOOK_MODULE_FROM_PROGRAM / TIRLAN_WORKBOOK_MODULE_NAME).lexically_normal();
    std::error_code error;
    if (unknown || fs::exists(installed, error))
        return installed;
    // Programs of the build tree (the game, the tests, the benchmarks) use the module it makes.
    const fs::path build = TIRLAN_BUILD_DIR;
    const fs::path inside = folder.lexically_relative(build);
    if (!inside.empty() && *inside.begin() != "..")
        return build / TIRLAN_WORKBOOK_MODULE_NAME;
    return installed;
}

void UseWorkbookModuleFile(fs::path path)
{
    LoadedModules& modules = Modules();
    const std::lock_guard<std::mutex> hold(modules.lock);
    modules.chosenFile = std::move(path);
}

std::unique_ptr<WorkbookDocument> NewWorkbookDocument()
{
    LoadedModules& modules = Modules();
    NewWorkbookDocumentFunction create = nullptr;
    {
        const std::lock_guard<std::mutex> hold(modules.lock);
        const fs::path file = modules.chosenFile.empty() ? WorkbookModulePath() : modules.chosenFile;
        if (const auto found = modules.byFile.find(file); found != modules.byFile.end()) {
            create = found->second;
        } else {
            std::string problem;
            create = LoadModule(file, problem);
            if (create == nullptr)
                throw std::runtime_error(problem);
            modules.byFile.emplace(file, create);
        }
    }
    std::wstring problem;
    std::unique_ptr<WorkbookDocument> document(create(&problem));
    if (!document)
        throw std::runtime_error(WideToUtf8(problem));
    return document;
}
