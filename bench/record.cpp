// The record's cost to the screen: one journal write (append and fdatasync on the account's
// disk), and the longest any call of the UI thread waits while another copy holds the
// workbook's lock (a whole run: open the pupil's workbook, the three recording moments, the
// save at close).

#include "results/RecordJournal.h"
#include "results/ResultsRecord.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A new folder for the bench's files: under $TIRLAN_BENCH_DIR when set, else the current
// folder (a real disk, where fdatasync costs what it costs; /tmp may be memory).
fs::path NewFolder()
{
    const char* base = std::getenv("TIRLAN_BENCH_DIR");
    std::string pattern = ((base != nullptr ? fs::path(base) : fs::current_path()) / "tirlan-bench-record-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

RecordEntry StartEntry()
{
    return RecordEntry { NewRecordEntryId(), L"/srv/class-results/00734 Игра «Тирлан».xls", L"Петя Иванов",
        { RecordRow { false, L"Время начала работы с упражнением", L"01-January-2009 09:05", L"String" } } };
}

void JournalAppend(benchmark::State& state)
{
    const fs::path folder = NewFolder();
    {
        RecordJournal journal(folder / "state");
        for (auto _ : state) {
            if (journal.Append(StartEntry()) != 0) {
                state.SkipWithError("the journal cannot be written");
                break;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(JournalAppend)->Unit(benchmark::kMicrosecond);

// Holds the lock of `workbook` in a process of its own until killed.
pid_t HoldLock(const fs::path& workbook)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string name = ".";
        name += workbook.filename().string();
        name += ".lock";
        const int fd = ::open((workbook.parent_path() / name).c_str(), O_RDWR | O_CREAT, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0)
            ::_exit(1);
        const char ok = 1;
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char ok = 0;
    const bool held = pid > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    return held ? pid : -1;
}

void LongestWaitWithTheLockHeldElsewhere(benchmark::State& state)
{
    const fs::path folder = NewFolder();
    ::setenv("TIRLAN_RESULTS_DIR", (folder / "class").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    fs::create_directories(folder / "class");
    const pid_t holder = HoldLock(folder / "class" / "00734 Игра «Тирлан».xls");
    if (holder < 0) {
        state.SkipWithError("the lock could not be taken");
        return;
    }
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        ResultsRecord record;
        std::chrono::duration<double> longest { 0 };
        auto timed = [&](auto&& call) {
            const auto start = Clock::now();
            call();
            longest = std::max<std::chrono::duration<double>>(longest, Clock::now() - start);
        };
        timed([&] { record.OpenResultsWorkbook(L"Петя Иванов"); });
        timed([&] { record.RecordExerciseStart(1230800700); });
        timed([&] { record.RecordGameStatistics(28, 1); });
        timed([&] { record.RecordExerciseEnd(0, 1230800700, 1230800795); });
        timed([&] { record.SaveResultsOnClose(); });
        timed([&] { record.Problem(); });
        state.SetIterationTime(longest.count());
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(LongestWaitWithTheLockHeldElsewhere)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
