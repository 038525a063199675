// The way of a row from the journal into the workbook, with the program killed at each step
// and with several copies folding at once under locks that exclude nobody: afterwards every
// row is in the workbook exactly once.
#include "results/RecordEntry.h"
#include "results/ResultsFile.h"
#include "results/ResultsRecord.h"
#include "platform/Text.h"

#include "ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string_view>
#include <thread>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace results_test;

const std::string fileName = "00734 Игра «Тирлан».xls";

// The step hook of a child: tells the parent each step it reaches and dies at the
// `killAt`-th.
std::atomic<int> stepsReached { 0 };
int killAt = 0;
int stepLog = -1;
void KillAtStep(const char* step)
{
    const std::string line = std::string(step) + "\n";
    if (::write(stepLog, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ::_exit(5);
    if (++stepsReached == killAt)
        ::raise(SIGKILL);
}

RecordWorker::Options Options(const fs::path& journals)
{
    RecordWorker::Options options;
    options.journalFolder = journals;
    options.retry = std::chrono::milliseconds(50);
    options.settle = std::chrono::milliseconds(300);
    return options;
}

// A whole run of one pupil: the start row, the counters and the closing rows.
void PlayOnce(ResultsRecord& record, const std::wstring& pupil, int64_t start)
{
    record.OpenResultsWorkbook(pupil);
    record.RecordExerciseStart(start);
    record.RecordGameStatistics(28, 1);
    record.RecordExerciseEnd(2, start, start + 95);
}

// Runs `work` in a child process; whether it returned true.
template <typename Work>
bool InChild(Work&& work)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class DeliveryThreads : public ::testing::Test {
protected:
    TempFolder folder;
    ScopedEnv shared { "TIRLAN_RESULTS_DIR", (folder.path / "class").string() };
    fs::path journals = folder.path / "state";
    fs::path file = folder.path / "class" / fileName;
};

TEST_F(DeliveryThreads, KilledAtAnyStepEveryRowEndsInTheWorkbookOnce)
{
    const std::vector<CsvRow> rows {
        { "Время начала работы с упражнением", "01-January-2009 09:05" },
        { "Количество перетаскиваний предметов", "28" },
        { "Количество лишних кликов", "1" },
        { "Количество дополнительных вызовов инструкций", "2" },
        { "Общее время работы с упражнением. с.", "95" },
    };
    // The rows of the first n entries (1, 2 and 3 rows; the last one's third is empty).
    const size_t rowsAfter[] = { 0, 1, 3, 5 };
    RecordWorker::Options options = Options(journals);
    // Drop files go as soon as the workbook holds them, so that that step is reached too.
    options.fold.retention = std::chrono::seconds(-1);
    ScopedEnv zone("TZ", std::string("UTC0"));
    ::tzset();
    bool ranToTheEnd = false;
    for (int step = 1; !ranToTheEnd && step < 200; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        fs::remove_all(folder.path / "class");
        fs::remove_all(journals);
        int log[2];
        ASSERT_EQ(::pipe(log), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(log[0]);
            stepLog = log[1];
            killAt = step;
            RecordSteps::SetHook(KillAtStep);
            {
                ResultsRecord record(L"00734 Игра «Тирлан»", options);
                PlayOnce(record, L"Петя", 1230800700);
                record.WaitForRecord(std::chrono::seconds(20), true);
            }
            ::_exit(0);
        }
        ::close(log[1]);
        std::string steps;
        char buffer[256];
        for (ssize_t got; (got = ::read(log[0], buffer, sizeof buffer)) > 0;)
            steps.append(buffer, static_cast<size_t>(got));
        ::close(log[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ranToTheEnd = WIFEXITED(status);
        if (!ranToTheEnd) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        }
        SCOPED_TRACE("steps reached:\n" + steps);
        // Every entry in the journal when the program died must reach the workbook.
        const size_t journalled = Count(steps, "journal-written\n");
        ASSERT_LE(journalled, 3u);
        const std::vector<CsvRow> expected(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rowsAfter[journalled]));

        // The next start of the program, and the one after.
        // (Each in a process of its own, so that this one never forks with threads running.)
        for (int start = 0; start < 2; ++start) {
            EXPECT_TRUE(InChild([&] {
                ResultsRecord record(L"00734 Игра «Тирлан»", options);
                return record.WaitForRecord(std::chrono::seconds(20), true);
            })) << "start " << start;
        }
        if (journalled == 0) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        const std::vector<Sheet> sheets = ReadWithSsconvert(file);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].name, "Петя");
        EXPECT_EQ(sheets[0].rows, expected);
        EXPECT_TRUE(fs::is_empty(journals)) << "the journal goes once its rows are delivered";
    }
    EXPECT_TRUE(ranToTheEnd);
}

// A results folder that hangs in a call, as a network folder may: the fold stalls there.
void HangingFolder(const char* step)
{
    if (std::string_view(step) == "workbook-read")
        std::this_thread::sleep_for(std::chrono::seconds(5));
}

TEST_F(DeliveryThreads, AWorkerStuckInTheFolderDoesNotHoldTheEndOfTheProgram)
{
    // In a process of its own: the stuck worker holds the process's save mutex, which a
    // later fork of this process would inherit held.
    EXPECT_TRUE(InChild([&] {
        RecordSteps::SetHook(HangingFolder);
        const auto closing = [&] {
            ResultsRecord record(L"00734 Игра «Тирлан»", Options(journals));
            record.OpenResultsWorkbook(L"Петя");
            record.RecordExerciseStart(1230800700);
            if (record.WaitForRecord(std::chrono::milliseconds(300)))
                std::fprintf(stderr, "the row went in although the folder hangs\n");
            return std::chrono::steady_clock::now();
        }();
        const auto took = std::chrono::steady_clock::now() - closing;
        // The row is safe in the journal for the next start.
        std::string journal;
        for (const auto& entry : fs::directory_iterator(journals))
            journal += ReadFile(entry.path());
        const bool inJournal = journal.find("Время начала работы с упражнением") != std::string::npos;
        std::fprintf(stderr, "the end took %lld ms; left behind: %d; row in the journal: %d\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
            RecordWorker::AnyLeftBehind(), inJournal);
        // The end waits at most a second for the worker.
        return took < std::chrono::milliseconds(1500) && RecordWorker::AnyLeftBehind() && inJournal;
    }));
}

int LockNobody(int, int, struct flock*) { return 0; }

// Copy k's row arrives k × 25 ms late and its fold takes (7 − k) × 40 ms between reading the
// workbook and replacing it: the copy that read first replaces the file last.
int copyIndex = 0;
void StaggeredFolds(const char* step)
{
    if (std::string_view(step) == "journal-written")
        std::this_thread::sleep_for(std::chrono::milliseconds(25 * copyIndex));
    else if (std::string_view(step) == "workbook-read")
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * (7 - copyIndex)));
}

// Starts `copies` processes that wait for one signal, then each run `work`; whether all
// ended well.
template <typename Work>
bool RunTogether(int copies, Work&& work)
{
    int start[2];
    if (::pipe(start) != 0)
        return false;
    std::vector<pid_t> pids;
    for (int copy = 0; copy < copies; ++copy) {
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 1)
                ::_exit(4);
            ::_exit(work(copy) ? 0 : 3);
        }
        pids.push_back(pid);
    }
    ::close(start[0]);
    const std::string go(static_cast<size_t>(copies), 'g');
    bool ok = ::write(start[1], go.data(), go.size()) == static_cast<ssize_t>(go.size());
    ::close(start[1]);
    for (pid_t pid : pids) {
        int status = 0;
        ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

TEST_F(DeliveryThreads, EightPupilsStartingTogetherEachHaveTheirStartRowOnce)
{
    // As a class does when the teacher says «начали», five times over.
    ResultsFile::SetLockCallForTesting(LockNobody);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(folder.path / "class");
        const bool ended = RunTogether(8, [&](int copy) {
            copyIndex = copy;
            RecordSteps::SetHook(StaggeredFolds);
            ResultsRecord record(L"00734 Игра «Тирлан»", Options(journals / std::to_string(copy)));
            record.OpenResultsWorkbook(L"Ученик " + std::to_wstring(copy));
            record.RecordExerciseStart(1230800700);
            return record.WaitForRecord(std::chrono::seconds(30), true);
        });
        EXPECT_TRUE(ended);
        const std::vector<Sheet> sheets = ReadWithSsconvert(file);
        EXPECT_EQ(sheets.size(), 8u);
        for (const Sheet& sheet : sheets)
            EXPECT_EQ(sheet.rows.size(), 1u) << sheet.name;
    }
    ResultsFile::SetLockCallForTesting(nullptr);
}

TEST_F(DeliveryThreads, CopiesWhoseLocksExcludeNobodyStillKeepEveryRowOnce)
{
    // Every copy takes the lock at once: as on a share whose locks stay on each computer.
    ResultsFile::SetLockCallForTesting(LockNobody);
    constexpr int kCopies = 6;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> copies;
    for (int copy = 0; copy < kCopies; ++copy) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            if (::read(start[0], &go, 1) != 1)
                ::_exit(4);
            bool settled = false;
            {
                ResultsRecord record(L"00734 Игра «Тирлан»", Options(journals / std::to_string(copy)));
                for (int run = 0; run < 3; ++run)
                    PlayOnce(record, run == 1 ? L"общий" : L"Ученик " + std::to_wstring(copy), 1230800700 + copy * 100 + run);
                settled = record.WaitForRecord(std::chrono::seconds(30), true);
                if (!settled)
                    std::fprintf(stderr, "copy %d: %zu rows held: %s\n", copy, record.HeldRows(), WideToUtf8(record.Problem()).c_str());
            }
            ::_exit(settled ? 0 : 3);
        }
        copies.push_back(pid);
    }
    ::close(start[0]);
    const std::string go(kCopies, 'g');
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(start[1]);
    for (pid_t pid : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ResultsFile::SetLockCallForTesting(nullptr);

    const std::vector<Sheet> sheets = ReadWithSsconvert(file);
    ASSERT_EQ(sheets.size(), static_cast<size_t>(kCopies + 1));
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        // Two runs of each pupil, one of each copy in the shared sheet: five rows and an
        // empty one each (gnumeric leaves out the empty row at the end).
        const size_t runs = sheet.name == "общий" ? kCopies : 2;
        EXPECT_EQ(sheet.rows.size(), runs * 6 - 1);
        size_t starts = 0;
        for (const CsvRow& row : sheet.rows)
            starts += !row.empty() && row[0] == "Время начала работы с упражнением";
        EXPECT_EQ(starts, runs);
    }
}

} // namespace
