/*
 * Keeps each recorded entry as its own file in a hidden folder beside the workbook, so an entry
 * reaches the disk without the workbook being touched. Write makes the folder when needed (and the
 * results folder, if it went), writes the encoded entry under ".tmp-<id>", flushes it and renames
 * it to "<id>.row". List reads back every "<id>.row" whose content decodes to that same id, sorted
 * by id, and Remove deletes one by id. Every path comes from FolderFor, and Write and Remove check
 * the id with IsRecordEntryId first, so an entry's file name is a plain name inside the drop
 * folder.
 */
#include "results/RecordDrops.h"

#include "results/ResultsFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".row";
constexpr const char* kTemporaryPrefix = ".tmp-";

// A bare "book.xls" has an empty parent, which becomes "." so that stat and mkdir get a real path.
fs::path ResultsFolderOf(const fs::path& workbook)
{
    const fs::path parent = workbook.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Makes the drop folder; every account that may write the results folder may write it too.
int MakeFolder(const fs::path& workbook, const fs::path& drops)
{
    struct stat parent;
    if (::stat(ResultsFolderOf(workbook).c_str(), &parent) != 0) {
        // The results folder went (a teacher cleared it away): it is made again, one level only.
        if (errno != ENOENT || ::mkdir(ResultsFolderOf(workbook).c_str(), 0777) != 0
            || ::stat(ResultsFolderOf(workbook).c_str(), &parent) != 0)
            return errno;
    }
    if (::mkdir(drops.c_str(), 0777) != 0) {
        if (errno != EEXIST)
            return errno;
        return 0;
    }
    ::chmod(drops.c_str(), (parent.st_mode & 0777) | (parent.st_mode & S_ISGID));
    ResultsFile::SyncFolder(ResultsFolderOf(workbook));
    return 0;
}

} // namespace

namespace RecordDrops {

fs::path FolderFor(const fs::path& workbook)
{
    std::string name = ".";
    name += workbook.filename().string();
    name += ".rows";
    // "/srv/res/book.xls" gives "/srv/res/.book.xls.rows".
    return ResultsFolderOf(workbook) / name;
}

int Write(const fs::path& workbook, const RecordEntry& entry)
{
    if (!IsRecordEntryId(entry.id))
        return EINVAL;
    const fs::path drops = FolderFor(workbook);
    struct stat info;
    if (::stat(drops.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return errno;
        if (const int error = MakeFolder(workbook, drops); error != 0)
            return error;
    }
    const fs::path temporary = drops / (kTemporaryPrefix + entry.id);
    const fs::path final = drops / (entry.id + kExtension);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno;
    // Readable by every account that folds; the group may write where it may write the folder.
    if (::stat(drops.c_str(), &info) == 0)
        ::fchmod(fd, 0644 | (info.st_mode & 0020));
    int error = ResultsFile::WriteAll(fd, EncodeRecordEntry(entry));
    // fsync before the rename, so the name "<id>.row" only ever points at whole content;
    // SyncFolder afterwards makes the rename itself last.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), final.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    ResultsFile::SyncFolder(drops);
    return 0;
}

std::vector<Drop> List(const fs::path& workbook, int& error)
{
    error = 0;
    std::vector<Drop> drops;
    const fs::path folder = FolderFor(workbook);
    std::error_code ec;
    auto it = fs::directory_iterator(folder, ec);
    if (ec) {
        error = ec.value() == ENOENT ? 0 : ec.value();
        return drops;
    }
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path path = it->path();
        // Temporaries (".tmp-<id>") and foreign names are skipped, since they lack ".row" or a
        // valid id as the stem.
        if (path.extension() != kExtension || !IsRecordEntryId(path.stem().string()))
            continue;
        std::string bytes;
        int readError = 0;
        if (ResultsFile::ReadWhole(path, bytes, readError) != ResultsFile::ReadResult::Read)
            continue;
        RecordLine line = DecodeRecordLine(bytes);
        // A file is named after its entry; anything else is not ours to fold.
        if (line.kind != RecordLine::Kind::Entry || line.entry.id != path.stem().string())
            continue;
        drops.push_back(Drop { std::move(line.entry), path });
    }
    if (ec)
        error = ec.value();
    // Sorted by the id strings, compared byte by byte.
    std::sort(drops.begin(), drops.end(), [](const Drop& a, const Drop& b) { return a.entry.id < b.entry.id; });
    return drops;
}

void Remove(const fs::path& workbook, const std::string& id)
{
    if (!IsRecordEntryId(id))
        return;
    ::unlink((FolderFor(workbook) / (id + kExtension)).c_str());
}

} // namespace RecordDrops
