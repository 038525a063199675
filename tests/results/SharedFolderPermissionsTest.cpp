// A class's shared folder: files readable and writable for the group whatever an account's
// umask, and another account's file that this one may not read is left where it is, named with
// its owner, instead of being taken for a damaged one.

#include "results/ResultsFile.h"
#include "results/ResultsWorkbook.h"

#include "ResultsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace results_test;
using ::testing::HasSubstr;

// Same name as in the workbook tests, so non-ASCII UTF-8 paths are used here too.
constexpr const char* fileName = "00734 Игра «Тирлан».xls";

// Runs `work` in a child process with `umask`, as the account `uid`/`gid` when given (the
// test must be root for that); returns what `work` returned, or "child failed".
std::string InChild(mode_t mask, std::optional<std::pair<uid_t, gid_t>> account, const std::function<std::string()>& work)
{
    // The child writes its result into this pipe, and the parent reads it after the fork.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::umask(mask);
        // Supplementary groups and the gid are changed before setuid, because once the uid is
        // dropped, setgroups and setgid are refused.
        if (account && (::setgroups(0, nullptr) != 0 || ::setgid(account->second) != 0 || ::setuid(account->first) != 0))
            ::_exit(3);
        std::string out;
        // An exception is turned into the result text instead of unwinding through the child's
        // copy of the test framework.
        try {
            out = work();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        }
        const ssize_t written = ::write(pipeEnds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any abnormal or nonzero exit, including 3 for a failed account switch, becomes "child
    // failed" and is never taken for a result.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "child failed";
}

mode_t ModeOf(const fs::path& path)
{
    // Zeroed, so a failed stat yields mode 0.
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file type.
    return info.st_mode & 07777;
}

// Encodes each wchar_t as UTF-8 so messages can be compared with UTF-8 literals; for example, 'П'
// (U+041F) gives 0xD0 then 0x9F.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(SharedFolderPermissions, AGroupWritableFolderGetsGroupReadAndWriteWhateverTheUmask)
{
    // In a setgid 02770 folder with umask 077, a new file still gets 0660, with group read and
    // write added back. In a 0700 folder nothing is widened. An old 0600 file in a 0770 folder
    // becomes 0660, but in a 0755 folder it keeps 0600.
    const struct {
        const char* what;
        mode_t folderMode;
        mode_t umask;
        std::optional<mode_t> oldFile;  // the mode of a file there before, if any
        mode_t expected;
    } cases[] = {
        { "setgid group folder, umask 077, new file", 02770, 077, std::nullopt, 0660 },
        { "setgid group folder, umask 022, new file", 02775, 022, std::nullopt, 0664 },
        { "group folder, umask 077, an own 0600 file before", 0770, 077, 0600, 0660 },
        { "group folder, a 0640 file before", 0770, 022, 0640, 0660 },
        { "private folder, umask 077: nothing widened", 0700, 077, std::nullopt, 0600 },
        { "private folder keeps an old file's mode", 0755, 022, 0600, 0600 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder place;
        const fs::path folder = place.path / "class";
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const fs::path file = folder / fileName;
        if (c.oldFile) {
            // A minimal valid workbook, so the save continues it instead of keeping it aside.
            WriteFile(file, "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>");
            ASSERT_EQ(::chmod(file.c_str(), *c.oldFile), 0);
        }
        // The workbook is built in the child, so it runs under the case's umask.
        const std::string result = InChild(c.umask, std::nullopt, [&] {
            ResultsWorkbook workbook(Wide(file.string()), L"Петя");
            workbook.AddRow(L"a", L"1", L"Number");
            const ResultsStatus saved = workbook.Save(L"");
            return saved.ok ? std::string("saved") : Utf8(saved.message);
        });
        ASSERT_EQ(result, "saved");
        EXPECT_EQ(ModeOf(file), c.expected) << std::oct << ModeOf(file);
        // The lock file is 0666 in every case, whatever the folder mode or umask.
        EXPECT_EQ(ModeOf(ResultsFile::LockPathFor(file)), 0666u);
        // With setgid on the folder, the new file takes the folder's group.
        if ((c.folderMode & S_ISGID) != 0) {
            struct stat folderInfo {}, fileInfo {};
            ::stat(folder.c_str(), &folderInfo);
            ::stat(file.c_str(), &fileInfo);
            EXPECT_EQ(fileInfo.st_gid, folderInfo.st_gid);
        }
    }
}

// An account other than the test's, when the test runs as root: "nobody".
std::optional<std::pair<uid_t, gid_t>> OtherAccount()
{
    // Only root can switch InChild to another account.
    if (::geteuid() != 0)
        return std::nullopt;
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return std::nullopt;
    return std::make_pair(nobody->pw_uid, nobody->pw_gid);
}

TEST(SharedFolderPermissions, AFileThisAccountMayNotReadIsNeverMovedAsideAndItsOwnerIsNamed)
{
    TempFolder place;
    // 0777 lets the child account create files here, so only the file's own permissions stand in
    // its way.
    ASSERT_EQ(::chmod(place.path.c_str(), 0777), 0);
    const fs::path file = place.path / fileName;
    const std::string bytes = "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>";
    WriteFile(file, bytes);
    // As root, the file is root's and the pupil is "nobody"; otherwise the file is the test's
    // own, with every permission taken away.
    const auto other = OtherAccount();
    ASSERT_EQ(::chmod(file.c_str(), other ? 0600 : 0000), 0);

    const std::string result = InChild(022, other, [&] {
        ResultsWorkbook workbook(Wide(file.string()), L"Петя");
        workbook.AddRow(L"a", L"1", L"Number");
        const ResultsStatus saved = workbook.Save(L"");
        // Three lines: the open message, the save outcome, and the number of rows still held.
        return Utf8(workbook.OpenMessage()) + "\n" + (saved.ok ? "saved" : "failed: " + Utf8(saved.message)) + "\n"
            + std::to_string(workbook.HeldRows());
    });
    ::chmod(file.c_str(), 0600);
    const std::string expectedMessage = other
        ? "Файл результатов «" + file.string() + "» принадлежит пользователю root, и у этой учётной записи нет к нему доступа."
        : "У этой учётной записи нет доступа к файлу результатов «" + file.string() + "».";
    // Both messages are the same text, and one row is still held: the row was neither lost nor
    // written.
    EXPECT_EQ(result, expectedMessage + "\nfailed: " + expectedMessage + "\n1");
    // The file is where it was, as it was, and nothing was kept aside.
    EXPECT_EQ(ReadFile(file), bytes);
    // Only the file is listed, so nothing was kept aside.
    EXPECT_EQ(VisibleEntries(place.path), (std::vector<std::string> { fileName }));
}

TEST(SharedFolderPermissions, AFileThisAccountMayReadButNotReplaceIsLeftWholeAndItsOwnerNamed)
{
    // A folder with the sticky bit: only a file's owner may replace it.
    const auto other = OtherAccount();
    if (!other)
        GTEST_SKIP() << "needs root, to be another account";
    TempFolder place;
    // 01777 lets anyone create files, but the sticky bit stops an account from renaming or
    // removing another owner's file.
    ASSERT_EQ(::chmod(place.path.c_str(), 01777), 0);
    const fs::path file = place.path / fileName;
    const std::string bytes = "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>";
    WriteFile(file, bytes);
    // 0644 lets the child read the file, so only replacing it fails.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

    const std::string result = InChild(022, other, [&] {
        ResultsWorkbook workbook(Wide(file.string()), L"Петя");
        workbook.AddRow(L"a", L"1", L"Number");
        const ResultsStatus saved = workbook.Save(L"");
        return (saved.ok ? "saved" : "failed: " + Utf8(saved.message)) + "\n" + std::to_string(workbook.HeldRows());
    });
    // The owner is named even though the account could read the file.
    EXPECT_EQ(result, "failed: Файл результатов «" + file.string()
            + "» принадлежит пользователю root, и у этой учётной записи нет к нему доступа.\n1");
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_EQ(VisibleEntries(place.path), (std::vector<std::string> { fileName }));
}

TEST(SharedFolderPermissions, OwnerNamesComeFromTheAccountsDatabase)
{
    // A uid found in the accounts database gives its name; an unknown uid gives a phrase
    // containing the number.
    EXPECT_EQ(ResultsFile::OwnerName(0), L"root");
    EXPECT_EQ(ResultsFile::OwnerName(4000000000u), L"с номером 4000000000");
}

} // namespace
