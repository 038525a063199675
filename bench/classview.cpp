// The class view's poll of a results folder during a lesson: 30 running games' status files
// and a workbook of 12,000 rows (2,000 pupils of one six-row run each). One refresh after
// every file changed (each status rewritten, the workbook replaced by another copy's save),
// and one with nothing changed, as most polls are. Each includes building the lines.

#include "classview/ClassModel.h"
#include "platform/Text.h"
#include "results/LiveStatus.h"
#include "results/ResultsWorkbook.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The status files written, and the copies of the one worksheet, one per pupil.
constexpr int kGames = 30;
constexpr int kPupils = 2000;

// Reads the whole file; a file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // The temporary stream writes and closes by the end of this statement, replacing any earlier
    // content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Owns the temporary results folder. `folder` stays empty when it could not be made, and the
// benchmarks skip on that. `now` is fixed at construction so that every refresh sees the same
// time, and `round` makes each rewrite of the statuses different.
struct ClassFolderFixture {
    fs::path folder;
    fs::path workbook;
    std::string workbookBytes;
    int64_t now { static_cast<int64_t>(std::time(nullptr)) };
    int round { 0 };

    ClassFolderFixture()
    {
        // `mkdtemp` replaces the X's in place, so it is given the string's own writable buffer.
        std::string pattern = (fs::temp_directory_path() / "tirlan-bench-class-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        workbook = folder / WideToPath(ClassFolder::kWorkbookName);
        // A fresh workbook as the game saves it, its one worksheet copied for every pupil.
        {
            // The scope ends the workbook object before its file is read back.
            ResultsWorkbook fresh(Utf8ToWide(workbook.string()), L"Ученик 0");
            fresh.AddRow(L"Время начала работы с упражнением", L"01-January-2009 09:05", L"String");
            fresh.AddRow(L"Количество перетаскиваний предметов", L"31", L"Number");
            fresh.AddRow(L"Количество лишних кликов", L"2", L"Number");
            fresh.AddRow(L"Количество дополнительных вызовов инструкций", L"0", L"Number");
            fresh.AddRow(L"Общее время работы с упражнением. с.", L"184", L"Number");
            fresh.AddEmptyRow();
            fresh.Save(L"");
        }
        std::string bytes = ReadBytes(workbook);
        const size_t sheetStart = bytes.find("<Worksheet ");
        // The end index includes the closing tag itself, so the span holds one whole worksheet.
        const size_t sheetEnd = bytes.find("</Worksheet>") + std::string("</Worksheet>").size();
        const std::string sheet = bytes.substr(sheetStart, sheetEnd - sheetStart);
        // The closing quote anchors the match to the end of the attribute's value; for i = 12 it
        // becomes "Ученик 12\"".
        const std::string firstName = "Ученик 0\"";
        std::string sheets;
        for (int i = 0; i < kPupils; ++i) {
            std::string copy = sheet;
            copy.replace(copy.find(firstName), firstName.size(), "Ученик " + std::to_string(i) + "\"");
            sheets += copy;
        }
        // Only the single worksheet is swapped for the copies; everything before and after it is
        // kept.
        bytes.replace(sheetStart, sheetEnd - sheetStart, sheets);
        workbookBytes = bytes;
        WriteBytes(workbook, workbookBytes);
        // The statuses folder must exist before the first write.
        fs::create_directory(folder / kLiveStatusFolder);
        WriteStatuses();
    }
    ~ClassFolderFixture()
    {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
    static fs::path WideToPath(const std::wstring& name) { return fs::path(WideToUtf8(name)); }

    // Every game moved a piece; the workbook was saved by another copy.
    void ChangeEverything()
    {
        ++round;
        WriteStatuses();
        const fs::path other = folder / "other.xls";
        WriteBytes(other, workbookBytes);
        // Same bytes, but the workbook is replaced by a new file rather than rewritten in place.
        fs::rename(other, workbook);
    }
    void WriteStatuses()
    {
        for (int i = 0; i < kGames; ++i) {
            LiveStatus s;
            s.computer = L"class-" + std::to_wstring(i);
            s.account = L"pupil" + std::to_wstring(i);
            s.pid = 1000 + i;
            s.pupil = L"Ученик " + std::to_wstring(i * 7);
            s.runStart = now - 300;
            s.stage = LiveStage::Puzzle;
            s.puzzle = 2;
            // `placed` wraps every 9 rounds, but `drags` keeps rising, so each round's status
            // differs from the one before.
            s.placed = round % 9;
            s.pieces = 9;
            s.drags = 10 + round;
            s.lastPieceMoved = now - 5;
            s.heartbeat = now;
            // The file name holds the computer number and the pid set above.
            const fs::path file = folder / kLiveStatusFolder / ("class-" + std::to_string(i) + "-" + std::to_string(1000 + i));
            WriteBytes(file.string() + ".tmp", FormatLiveStatus(s));
            // Written to a temporary file and renamed, so a reader never sees a half-written
            // status.
            fs::rename(file.string() + ".tmp", file);
        }
    }
};

void ClassRefreshEverythingChanged(benchmark::State& state)
{
    ClassFolderFixture fixture;
    if (fixture.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ClassFolder model(fixture.folder);
    // The first full load happens outside the loop, so each iteration measures only a refresh
    // after changes.
    model.Refresh(fixture.now);
    for (auto _ : state) {
        // Writing the files is left out of the timing.
        state.PauseTiming();
        fixture.ChangeEverything();
        state.ResumeTiming();
        model.Refresh(fixture.now);
        benchmark::DoNotOptimize(model.Lines(fixture.now));
    }
    // The number of lines after the last refresh, reported beside the time.
    state.counters["lines"] = static_cast<double>(model.Lines(fixture.now).size());
}

void ClassRefreshNothingChanged(benchmark::State& state)
{
    ClassFolderFixture fixture;
    if (fixture.folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ClassFolder model(fixture.folder);
    model.Refresh(fixture.now);
    for (auto _ : state) {
        // Nothing is written between refreshes, so a refresh that reports a change invalidates
        // this measure.
        if (model.Refresh(fixture.now))
            state.SkipWithError("the refresh saw a change");
        benchmark::DoNotOptimize(model.Lines(fixture.now));
    }
}

} // namespace

// The CPU time of all the process's threads is counted, not only the benchmark's own.
BENCHMARK(ClassRefreshEverythingChanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(ClassRefreshNothingChanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
