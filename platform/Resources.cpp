/*
 * Looks up resource bytes by number or by name. A number is looked up in three places in turn:
 * bytes installed at run time, the table embedded in the program, and entries read from a zip
 * companion file. The companion file lies next to the executable unless a path is set. Names come
 * only from installed or embedded blobs. All state lives in one function-local store behind one
 * mutex, which every public function takes. The spans returned point into that store or into
 * embedded data.
 */
#include "platform/Resources.h"

#include "platform/Debug.h"
#include "platform/ZipLibrary.h"

#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// A companion entry larger than this is taken for damage and not read.
constexpr zip_uint64_t kMaxCompanionEntryBytes = 64ull * 1024 * 1024;

// Installed maps win over embedded data. companionCache holds only non-empty entries that were
// read whole. An empty companionOverride means the executable's folder is used.
struct ResourceStore {
    std::mutex lock;
    std::map<uint16_t, std::vector<uint8_t>> installedResources;
    std::map<std::string, std::vector<uint8_t>, std::less<>> installedBlobs;
    std::map<uint16_t, std::vector<uint8_t>> companionCache;
    std::filesystem::path companionOverride;
};

// The function-local static is built on the first call, and C++ makes that first construction
// thread-safe.
ResourceStore& Store()
{
    static ResourceStore store;
    return store;
}

// Follows /proc/self/exe, for example /opt/app/bin/prog gives /opt/app/bin. When the link cannot
// be read, it falls back to the working directory, and to an empty path if that fails too.
std::filesystem::path ExecutableFolder()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error);
    return exe.parent_path();
}

// The caller must already hold store.lock, because companionOverride is read unguarded here.
std::filesystem::path CompanionPathLocked(const ResourceStore& store)
{
    if (!store.companionOverride.empty())
        return store.companionOverride;
    return ExecutableFolder() / "Animations.dll";
}

// The entry is named by the id in decimal, so id 42 reads entry "42". It returns false quietly
// when the file, the zip library, the archive or the entry is missing. It logs only when the entry
// exists but cannot be read whole.
bool ReadCompanionEntry(const std::filesystem::path& path, uint16_t id, std::vector<uint8_t>& out)
{
    // Without a companion file there is nothing to load the zip library for.
    std::error_code absent;
    // Checking the file before Zip() keeps libzip unloaded on runs without a companion file.
    if (!std::filesystem::is_regular_file(path, absent))
        return false;
    const ZipLibrary* zip = Zip();
    if (zip == nullptr)
        return false;
    int error = 0;
    zip_t* archive = zip->open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return false;
    bool ok = false;
    std::string entryName = std::to_string(id);
    zip_int64_t index = zip->nameLocate(archive, entryName.c_str(), 0);
    zip_stat_t info;
    zip->statInit(&info);
    // The size must be known and at most 64 MiB before anything is allocated.
    if (index >= 0 && zip->statIndex(archive, zip_uint64_t(index), 0, &info) == 0
        && (info.valid & ZIP_STAT_SIZE) && info.size <= kMaxCompanionEntryBytes) {
        if (zip_file_t* file = zip->fopenIndex(archive, zip_uint64_t(index), 0)) {
            std::vector<uint8_t> bytes(size_t(info.size));
            // A zero-size entry skips fread, and got 0 then matches the size, so it yields an
            // empty vector.
            zip_int64_t got = bytes.empty() ? 0 : zip->fread(file, bytes.data(), bytes.size());
            // A short read counts as failure, and out is left untouched.
            if (got >= 0 && zip_uint64_t(got) == info.size) {
                out = std::move(bytes);
                ok = true;
            }
            zip->fclose(file);
        }
    }
    if (index >= 0 && !ok)
        DebugOutput("resource " + entryName + " of " + path.string() + " cannot be read");
    zip->discard(archive);
    return ok;
}

} // namespace

std::span<const uint8_t> FindNumberedResource(uint16_t id)
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    if (auto found = store.installedResources.find(id); found != store.installedResources.end())
        return found->second;
    for (size_t i = 0; i < embeddedResourceCount; ++i) {
        if (embeddedResources[i].id == id)
            return { embeddedResources[i].begin, embeddedResources[i].end };
    }
    // Only successful reads are cached, so a lookup of an absent id opens the archive again each
    // time.
    if (auto found = store.companionCache.find(id); found != store.companionCache.end())
        return found->second;
    std::vector<uint8_t> bytes;
    // An empty entry is treated as not found and is never cached.
    if (!ReadCompanionEntry(CompanionPathLocked(store), id, bytes) || bytes.empty())
        return {};
    // The earlier find missed under the same lock, so this insert always happens.
    auto [where, inserted] = store.companionCache.emplace(id, std::move(bytes));
    return where->second;
}

// Names have no companion-file fallback.
std::span<const uint8_t> FindNamedBlob(std::string_view name)
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    if (auto found = store.installedBlobs.find(name); found != store.installedBlobs.end())
        return found->second;
    for (size_t i = 0; i < embeddedBlobCount; ++i) {
        if (name == embeddedBlobs[i].name)
            return { embeddedBlobs[i].begin, embeddedBlobs[i].end };
    }
    return {};
}

std::filesystem::path CompanionPath()
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    return CompanionPathLocked(store);
}

// Replacing an id frees the vector behind any span handed out earlier for it.
void InstallNumberedResource(uint16_t id, std::vector<uint8_t> bytes)
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    store.installedResources[id] = std::move(bytes);
}

void InstallNamedBlob(std::string name, std::vector<uint8_t> bytes)
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    store.installedBlobs[std::move(name)] = std::move(bytes);
}

// The companion cache and the path override survive this.
void ClearInstalledResources()
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    store.installedResources.clear();
    store.installedBlobs.clear();
}

void SetCompanionPath(const std::filesystem::path& path)
{
    ResourceStore& store = Store();
    std::lock_guard guard(store.lock);
    store.companionOverride = path;
    // Clearing the cache keeps entries from the previous file from being served. An empty path
    // returns to the executable-folder default.
    store.companionCache.clear();
}
