// Several copies of the program writing one results file at the same time (pupils on one
// computer in turn with a copy left open, a class sharing one folder): every row of every
// writer ends up in the file exactly once, in each writer's order, whatever the interleaving.

#include "results/ResultsWorkbook.h"
#include "results/ResultsFile.h"

#include "ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace results_test;

constexpr int kWriters = 5;
constexpr int kSaves = 12;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The text one row of `writer`'s save `save` leaves in the file.
std::string RowText(int writer, int save)
{
    return "<Data ss:Type=\"String\">writer " + std::to_string(writer) + "</Data></Cell><Cell><Data ss:Type=\"Number\">"
        + std::to_string(save) + "</Data>";
}

// A writer: waits for the start signal, then saves row after row, every other one to a sheet
// that all writers share, each through a workbook of its own as a separate run would.
[[noreturn]] void Writer(const fs::path& file, int writer, int startFd)
{
    char go = 0;
    if (::read(startFd, &go, 1) != 1)
        ::_exit(4);
    for (int save = 0; save < kSaves; ++save) {
        const std::wstring pupil = save % 2 == 0 ? L"pupil " + std::to_wstring(writer) : L"shared";
        ResultsWorkbook workbook(Wide(file.string()), pupil);
        workbook.AddRow(L"writer " + std::to_wstring(writer), std::to_wstring(save), L"Number");
        if (!workbook.Save(L"").ok)
            ::_exit(3);
    }
    ::_exit(0);
}

TEST(ConcurrentWriters, EveryRowOfEveryWriterIsInTheFileOnce)
{
    TempFolder folder;
    const fs::path file = folder.path / "results.xls";
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            Writer(file, w, start[0]);
        }
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }
    ::close(start[0]);
    const std::string go(kWriters, 'g');
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(start[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed to save";
    }

    const std::string saved = ReadFile(file);
    for (int w = 0; w < kWriters; ++w) {
        for (int save = 0; save < kSaves; ++save) {
            SCOPED_TRACE("writer " + std::to_string(w) + ", save " + std::to_string(save));
            EXPECT_EQ(Count(saved, RowText(w, save)), 1u);
            const size_t at = saved.find(RowText(w, save));
            // Within one sheet a writer's rows keep their order.
            if (save >= 2 && at != std::string::npos) {
                EXPECT_GT(at, saved.find(RowText(w, save - 2)));
            }
        }
    }
    EXPECT_EQ(Count(saved, "<Worksheet "), static_cast<size_t>(kWriters + 1));
    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), static_cast<size_t>(kWriters + 1));
    size_t rows = 0;
    for (const Sheet& sheet : sheets)
        rows += sheet.rows.size();
    EXPECT_EQ(rows, static_cast<size_t>(kWriters * kSaves));
}

TEST(ConcurrentWriters, ASaveWaitsForTheLockAndGivesUpAfterItsBound)
{
    TempFolder folder;
    const fs::path file = folder.path / "results.xls";
    int error = 0;
    // Another copy (a child process) holds the lock for a while.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(held[0]);
        int e = 0;
        auto lock = ResultsFile::WorkbookLock::Acquire(file, std::chrono::milliseconds(1000), e);
        const char ready = lock ? 'L' : 'F';
        if (::write(held[1], &ready, 1) != 1)
            ::_exit(4);
        ::sleep(2);
        ::_exit(lock ? 0 : 3);
    }
    ::close(held[1]);
    char ready = 0;
    ASSERT_EQ(::read(held[0], &ready, 1), 1);
    ::close(held[0]);
    ASSERT_EQ(ready, 'L');

    EXPECT_EQ(ResultsFile::WorkbookLock::Acquire(file, std::chrono::milliseconds(50), error), nullptr);
    EXPECT_EQ(error, ETIMEDOUT);
    EXPECT_EQ(ResultsFile::ErrorText(error), L"файл занят другой копией программы");
    // The lock is free again once its holder has ended.
    auto lock = ResultsFile::WorkbookLock::Acquire(file, std::chrono::milliseconds(10000), error);
    EXPECT_NE(lock, nullptr) << error;
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
