/*
 * Moves recorded entries to their workbooks on a detached thread, with everything shared held in
 * one State behind a shared_ptr. Record (UI thread) journals an entry and queues it in
 * `undelivered`. Each pass of Run copies what waits under the mutex, then writes drop files and
 * folds workbooks without it, then moves entries from `undelivered` to `unfolded` to `folded` by
 * the results. Two mutexes are never held together: journalMutex guards the journal, `mutex`
 * guards everything else, and `changed` signals both new work and finished passes.
 */
#include "results/RecordWorker.h"

#include "platform/Debug.h"
#include "platform/Text.h"
#include "results/RecordDrops.h"
#include "results/RecordJournal.h"
#include "results/ResultsFile.h"

#include <algorithm>
#include <pthread.h>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Total rows of a list of entries, used for the Status counters.
size_t RowsOf(const std::vector<RecordEntry>& entries)
{
    size_t rows = 0;
    for (const RecordEntry& entry : entries)
        rows += entry.rows.size();
    return rows;
}

} // namespace

// Owned jointly by the RecordWorker and its thread, so a worker left behind by the destructor
// still has valid state to touch.
struct RecordWorker::State {
    explicit State(Options o) : options(std::move(o)), journal(options.journalFolder) { }

    Options options;
    // The journal: appended to by the UI thread, marked done by the worker.
    std::mutex journalMutex;
    RecordJournal journal;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stop { false };
    // Starts true, so the first pass runs without waiting: adopted entries and the start-up
    // workbooks are handled at once.
    bool wake { true };
    bool finished { false };
    // Per workbook, in the order recorded: entries not yet in a drop file, and entries in a
    // drop file but not yet seen in the workbook.
    std::map<std::wstring, std::vector<RecordEntry>> undelivered;
    std::map<std::wstring, std::vector<RecordEntry>> unfolded;
    // Entries of this run the workbook held: looked for at every fold.
    std::map<std::wstring, std::vector<RecordEntry>> folded;
    // Workbooks to fold although nothing of this run waits for them (at start).
    std::set<std::wstring> toFold;
    // Ids whose journal append failed: they live only in memory until their workbook holds them.
    std::set<std::string> unjournalled;
    // The message per workbook from the latest pass; each pass replaces the whole map.
    std::map<std::wstring, std::wstring> failures;
    std::wstring notice;
    // Counts successful folds whose held set was not empty.
    uint64_t folds { 0 };
    // Workbooks this copy replaced, to be folded again at `verifyAt`.
    std::set<std::wstring> toVerify;
    std::chrono::steady_clock::time_point verifyAt {};

    // Whether rows wait for their workbook (or, with `verifying`, a workbook waits to be
    // folded again).
    bool Held(bool verifying = false) const
    {
        // Workbooks awaiting verification count only when the caller asks for them, so ordinary
        // waiting ignores the settle delay.
        if (verifying && !toVerify.empty())
            return true;
        for (const auto& [path, entries] : undelivered)
            if (!entries.empty())
                return true;
        for (const auto& [path, entries] : unfolded)
            if (!entries.empty())
                return true;
        return !toFold.empty();
    }
};

RecordWorker::RecordWorker(Options options, std::vector<std::wstring> workbooks)
    : state(std::make_shared<State>(std::move(options)))
{
    for (std::wstring& path : workbooks)
        state->toFold.insert(std::move(path));
    try {
        // The thread takes its own copy of the shared_ptr.
        std::thread worker([s = state] { Run(s); });
        // Named before anyone can look: a debugger, ps -L or a test tells it apart at once.
        ::pthread_setname_np(worker.native_handle(), kThreadName);
        worker.detach();
    } catch (const std::system_error&) {
        // Without a worker the entries wait in the journal for the next start.
        DebugOutput("results worker cannot start");
        // Marking the state finished keeps the destructor and WaitUntilSettled from waiting for a
        // thread that never started.
        state->finished = true;
    }
}

RecordWorker::~RecordWorker()
{
    std::unique_lock<std::mutex> lock(state->mutex);
    // The worker then makes one more pass with `last` set (verifying at once anything replaced)
    // and leaves its loop.
    state->stop = true;
    state->changed.notify_all();
    // One last attempt for what is held; a worker stuck in the results folder is left
    // behind: its entries are in the journal for the next start.
    if (!state->changed.wait_for(lock, state->options.stopWait, [this] { return state->finished; }))
        leftBehind = true;
}

std::atomic<bool> RecordWorker::leftBehind { false };

int RecordWorker::Record(RecordEntry entry)
{
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(state->journalMutex);
        // The journal lock is released before the state mutex is taken, so this never waits on
        // both at once.
        error = state->journal.Append(entry);
    }
    if (error == 0)
        RecordSteps::Reached("journal-written");
    else
        DebugOutput("results journal: errno " + std::to_string(error));
    std::lock_guard<std::mutex> lock(state->mutex);
    // A failed journal write does not drop the entry: it is still queued and only marked
    // unjournalled.
    if (error != 0)
        state->unjournalled.insert(entry.id);
    state->undelivered[entry.workbookPath].push_back(std::move(entry));
    state->wake = true;
    state->changed.notify_all();
    return error;
}

void RecordWorker::Wake()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->wake = true;
    state->changed.notify_all();
}

RecordWorker::Status RecordWorker::CurrentStatus() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    Status status;
    // undeliveredRows counts only entries without a drop file; heldRows and unjournalledRows cover
    // both queues.
    for (const auto& [path, list] : state->undelivered)
        status.undeliveredRows += RowsOf(list);
    for (const auto* entries : { &state->undelivered, &state->unfolded }) {
        for (const auto& [path, list] : *entries) {
            status.heldRows += RowsOf(list);
            for (const RecordEntry& entry : list)
                if (state->unjournalled.count(entry.id) != 0)
                    status.unjournalledRows += entry.rows.size();
        }
    }
    // Failures are joined with spaces in workbook-path order.
    for (const auto& [path, failure] : state->failures) {
        if (!status.problem.empty())
            status.problem += L" ";
        status.problem += failure;
    }
    status.notice = state->notice;
    status.folds = state->folds;
    return status;
}

void RecordWorker::ClearNotice()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->notice.clear();
}

std::vector<RecordEntry> RecordWorker::Pending(const std::wstring& workbookPath) const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    std::vector<RecordEntry> entries;
    for (const auto* map : { &state->unfolded, &state->undelivered }) {
        if (const auto it = map->find(workbookPath); it != map->end())
            entries.insert(entries.end(), it->second.begin(), it->second.end());
    }
    // Ids sort in recording order within a process, and earlier processes first, so adopted
    // entries come before this run's.
    std::sort(entries.begin(), entries.end(), [](const RecordEntry& a, const RecordEntry& b) { return a.id < b.id; });
    return entries;
}

bool RecordWorker::WaitUntilSettled(std::chrono::milliseconds timeout, bool verified) const
{
    std::unique_lock<std::mutex> lock(state->mutex);
    // A finished worker ends the wait early, but the result still says whether anything is held,
    // so a worker that stopped with rows pending yields false.
    return state->changed.wait_for(lock, timeout, [&] { return !state->Held(verified) || state->finished; })
        && !state->Held(verified);
}

void RecordWorker::Run(const std::shared_ptr<State>& s)
{
    // The journals of copies that ended: their entries are this copy's to deliver now.
    {
        std::vector<RecordEntry> adopted;
        {
            std::lock_guard<std::mutex> guard(s->journalMutex);
            // Done before the first pass, so entries of ended copies are queued, and their
            // workbooks folded, ahead of any wait.
            adopted = s->journal.AdoptEnded();
        }
        std::lock_guard<std::mutex> lock(s->mutex);
        for (RecordEntry& entry : adopted) {
            s->toFold.insert(entry.workbookPath);
            s->undelivered[entry.workbookPath].push_back(std::move(entry));
        }
    }

    std::unique_lock<std::mutex> lock(s->mutex);
    for (;;) {
        if (!s->stop && !s->wake) {
            // With a verification pending, the worker wakes at verifyAt or after `retry`,
            // whichever comes first. While rows are held it retries every `retry`. With nothing
            // held it sleeps until woken.
            if (!s->toVerify.empty())
                s->changed.wait_until(lock, std::min(s->verifyAt, std::chrono::steady_clock::now() + s->options.retry),
                    [&] { return s->stop || s->wake; });
            else if (s->Held(true))
                s->changed.wait_for(lock, s->options.retry, [&] { return s->stop || s->wake; });
            else
                s->changed.wait(lock, [&] { return s->stop || s->wake; });
        }
        // A stop that arrives during this pass also ends the loop at its end, so that pass counts
        // as the last attempt.
        const bool last = s->stop;
        s->wake = false;
        // Copied so the slow work below runs without the mutex. Entries Record adds meanwhile set
        // `wake` and are taken by the next pass.
        auto undelivered = s->undelivered;
        std::set<std::wstring> workbooks = s->toFold;
        // Replaced workbooks are folded again once the settle time is over, or right away on the
        // last pass.
        if (!s->toVerify.empty() && (last || std::chrono::steady_clock::now() >= s->verifyAt)) {
            workbooks.insert(s->toVerify.begin(), s->toVerify.end());
            s->toVerify.clear();
        }
        for (const auto* map : { &s->undelivered, &s->unfolded })
            for (const auto& [path, entries] : *map)
                if (!entries.empty())
                    workbooks.insert(path);
        const auto folded = s->folded;
        lock.unlock();

        std::map<std::wstring, std::wstring> failures;
        std::map<std::wstring, std::vector<std::string>> delivered;
        std::map<std::wstring, ResultsWorkbook::FoldResult> results;
        for (const auto& [path, entries] : undelivered) {
            for (const RecordEntry& entry : entries) {
                const int error = RecordDrops::Write(fs::path(WideToUtf8(path)), entry);
                if (error != 0) {
                    // The entries after it wait too, so that they arrive in their order.
                    failures[path] = L"Результаты не сохранены в «" + path + L"»: " + ResultsFile::ErrorText(error) + L".";
                    // Example: with entries A, B, C, if B's drop fails, A stays delivered and C
                    // waits behind B.
                    break;
                }
                RecordSteps::Reached("drop-written");
                {
                    std::lock_guard<std::mutex> guard(s->journalMutex);
                    s->journal.MarkDone(entry.id);
                }
                RecordSteps::Reached("journal-done");
                delivered[path].push_back(entry.id);
            }
        }
        for (const std::wstring& path : workbooks) {
            // A workbook whose first drop failed this pass is not folded. With even one drop
            // written it is still folded.
            if (failures.count(path) != 0 && delivered[path].empty())
                continue;
            const auto own = folded.find(path);
            // This run's already-folded entries are passed so the fold can look for them in the
            // workbook again.
            results[path] = ResultsWorkbook::Fold(
                path, own != folded.end() ? own->second : std::vector<RecordEntry>(), s->options.fold);
            if (!results[path].status.ok && failures.count(path) == 0)
                failures[path] = results[path].status.message;
        }

        lock.lock();
        for (const auto& [path, ids] : delivered) {
            auto& waiting = s->undelivered[path];
            auto& unfolded = s->unfolded[path];
            for (const std::string& id : ids) {
                // Entries are looked up by id, because Record may have appended to the live list
                // since the copy was taken.
                const auto it = std::find_if(waiting.begin(), waiting.end(), [&](const RecordEntry& e) { return e.id == id; });
                if (it != waiting.end()) {
                    unfolded.push_back(std::move(*it));
                    waiting.erase(it);
                }
            }
        }
        for (const auto& [path, result] : results) {
            if (!result.notice.empty())
                s->notice = result.notice;
            if (!result.status.ok)
                continue;
            if (!result.held.empty())
                ++s->folds;
            // Each write pushes verifyAt back, so verification follows the latest replacement by
            // `settle`.
            if (result.wrote && !last) {
                s->toVerify.insert(path);
                s->verifyAt = std::chrono::steady_clock::now() + s->options.settle;
            }
            // A workbook named at start stays in toFold until one fold of it succeeds.
            s->toFold.erase(path);
            if (result.replaced)
                s->notice = L"Файл результатов «" + path
                    + L"» был заменён более старой копией; записи этой программы записаны в него снова.";
            auto& unfolded = s->unfolded[path];
            auto& done = s->folded[path];
            for (auto it = unfolded.begin(); it != unfolded.end();) {
                // Only entries the fold reports as held leave `unfolded`; the rest wait for the
                // next fold.
                if (result.held.count(it->id) != 0) {
                    s->unjournalled.erase(it->id);
                    done.push_back(std::move(*it));
                    it = unfolded.erase(it);
                } else {
                    ++it;
                }
            }
        }
        const bool statusChanged = failures != s->failures || !results.empty() || !delivered.empty();
        s->failures = std::move(failures);
        if (statusChanged) {
            s->changed.notify_all();
            if (s->options.onChange) {
                // The callback runs without the mutex, so it may call CurrentStatus without
                // deadlocking.
                lock.unlock();
                s->options.onChange();
                lock.lock();
            }
        }
        if (last || s->stop)
            break;
    }
    {
        // Delivered entries are safe in the results folder: the journal has nothing to keep.
        std::lock_guard<std::mutex> guard(s->journalMutex);
        // The journal file goes only when every entry in it got its done mark; otherwise it is
        // adopted at the next start.
        s->journal.RemoveIfAllDone();
    }
    // Set while the mutex is still held from the loop, so the destructor's wait sees it together
    // with the notification.
    s->finished = true;
    s->changed.notify_all();
}
