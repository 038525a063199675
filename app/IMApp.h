#pragma once
// IMApp<T>: the generic application of an educational exercise, a template over its own
// subclass T. It owns the main window and the results record, keeps the exercise registry,
// the pupil's name and the instruction count, runs the registered exercises one after another
// and answers the help keys (F1, F12, Ctrl+I). The one instance is reached through
// T::Instance.
//
// Sections: instance and shut-down; screens; texts and registry; the run; keys; results; the
// fields. The flow itself is in app/IMApp.cpp, instantiated there for this program's App.
//
// The screens (start, exit, credits, instruction, praise, results) are virtual; the versions
// there build the framework's own screens (app/StartScreen.h and the others), an application
// may replace any of them. Everything runs on the UI thread.

#include "app/ResultsBanner.h"
#include "framework/Dialog.h"
#include "framework/Event.h"
#include "framework/Signal.h"
#include "framework/Window.h"
#include "results/LiveStatus.h"
#include "results/ResultsRecord.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

template <class T>
class IMApp {
public:
    using Factory = std::function<void(IMDialog*)>;
    // Makes an exercise's own dialog as a child of the given parent.
    using DialogFactory = std::function<IMDialog*(IMDialog* parent)>;
    using WindowMaker = std::function<IMWindow*(const std::wstring& title, bool windowed)>;

    // Milliseconds the default help page stays open before it closes itself.
    static constexpr uint32_t kPlainInstructionMs = 5000;

    // ---- instance and shut-down ----

    // The application, created on the first call (window, key handlers, exercises, seed);
    // every call counts one use. The main window may be missing when it could not be opened.
    static T* Instance(const std::wstring& windowTitle, bool windowed);

    // The instance, or null; does not count a use.
    static T* Current() { return instance; }
    static int UseCount() { return useCount; }

    // Gives back one use; the last one saves the results if the window did not, then deletes
    // the main window, the results record and the application.
    static void ReleaseInstance();

    // How Instance opens the main window; tests install a headless one. Empty: the real window.
    static inline WindowMaker windowMaker {};
    // Where the calendar time (seconds since 1970) comes from; tests install one that follows
    // their clock. Empty: the system's.
    static inline std::function<int64_t()> calendarClock {};
    static int64_t CalendarNow() { return calendarClock ? calendarClock() : static_cast<int64_t>(std::time(nullptr)); }

    virtual ~IMApp()
    {
        if (instance == this)
            instance = nullptr;
        useCount = 0;
        instructionCloser.disconnect();
    }

    // The exit dialog's Retry: closes it; when an exercise runs, closes that too (its end is
    // recorded) and shows the start screen again. 1 when no exercise was running.
    virtual int Restart();

    // Registers the exercises; nothing here.
    virtual void Init() { }

    // ---- screens ----

    // The start screen; it replaces a results screen still open (Retry from the exit dialog
    // during an exercise builds one just before).
    virtual void ShowStartScreen();
    // The results screen; print and save-as only with a workbook.
    virtual void ShowResultsScreen();
    // The praise with a close mark that closes `target`; this program never calls it.
    virtual void ShowPraise(IMDialog* target);
    // The praise with its cloud at (x, y); its end closes the exercise that was running when
    // it began (unless Retry closed that one already).
    virtual void ShowPraiseAt(int x, int y);
    // The default help page, closing itself after five seconds.
    virtual void ShowInstruction(IMDialog* dialog);
    // The exit dialog over everything: Retry, Close, Cancel. The cursor it shows stays shown.
    virtual void OpenExitDialog();
    // The window that closing would lose rows: Retry saves again (and closes when that
    // works), Close closes without them, Cancel goes back to the program.
    virtual void OpenUnsavedResultsDialog();
    // The credits, once at a time.
    virtual void ShowCredits();

    // Hides and closes the exit dialog.
    void CloseExitDialog();

    // ---- texts and registry ----

    void SetInfo(const std::wstring& number, const std::wstring& newTitle, const std::wstring& text);
    // Registers an exercise under a new, non-empty name; the first one is run first. Its
    // factory fills a plain dialog over the main window.
    void AddExercise(const std::wstring& name, Factory factory);
    // The same for an exercise that makes its own dialog.
    void AddExerciseDialog(const std::wstring& name, DialogFactory factory);
    void SetPupilName(const std::wstring& name) { pupilName = name; }

    // ---- the run ----

    // The start screen's Start button (or Enter in its name field): opens the record for the
    // name (none for an empty name), keeps the name and starts the instruction. `typedName` is
    // the field's text as typed; PupilNameFromTyped makes it the name.
    void StartPressed(const std::wstring& typedName);

    // The first instruction: Esc closes it; its end starts the first exercise.
    void StartInstruction();

    // Runs whenever an instruction or exercise dialog closes: starts the next exercise, or
    // records the end of the work and shows the results screen.
    void RunNextExercise();

    // ---- keys ----

    // F12 opens the exit dialog; other keys are ignored.
    virtual int OnKeyDown(const IMKeyboardEvent& event);

    // F1 opens the instruction again when none is open; the next key press closes it. A held
    // key's auto-repeat does neither: F1 held down opens and counts once.
    int OnHelpKey(const IMKeyboardEvent& event);

    // Ctrl+I shows the credits when they are not showing.
    int OnCreditsKey(const IMKeyboardEvent& event);

    // ---- results ----

    // Appends one row to the record when a workbook is open, and saves it.
    void AddResultRow(const std::wstring& label, const std::wstring& value, const std::wstring& type);
    // Shows at the bottom of the window what the teacher must know about the record, or
    // nothing when all is well.
    void UpdateResultsBanner();
    const ResultsBanner& Banner() const { return resultsBanner; }

    // Closes the main window once the record is on the disk; otherwise asks first.
    void CloseMainWindow();
    // Whether the window may close now: nothing of the record is lost by it, or the user chose
    // to close without it. Otherwise opens the window that asks and says no.
    bool AllowClose();
    // The session ends (logout, shutdown, a terminal's Ctrl+C): the record is saved as far as
    // it can be and the program closes as its own close does, asking nothing.
    void EndSession();
    // The message that a watcher of the session's signals posts to end the program.
    static uint32_t EndSessionMessage();
    // The open workbook, or null (no name confirmed).
    ResultsWorkbook* Workbook() const { return workbook ? workbook->Workbook() : nullptr; }
    ResultsRecord* Record() const { return workbook.get(); }

    // ---- live status ----

    // Tells the teacher's class view what this game is doing now: the stage, the exercise's
    // progress and the counters (written on the writer's own thread). Without a named pupil
    // the status file goes.
    void PublishLiveStatus(LiveStage stage);
    // The exercise's progress for the live status (puzzle, pieces, its counters); none here.
    virtual void FillLiveProgress(LiveStatus& status) const { }
    // The exercise went on: with `pieceMoved` a piece was dropped (its time is the last move),
    // else only a counter or the puzzle changed. The progress is published.
    void ExerciseProgressed(bool pieceMoved);
    LiveStatusWriter* LiveStatusFile() const { return liveStatus.get(); }

    // ---- the fields ----

    // Fills the options page the start screen's Options button opens; none here.
    Factory optionsAction {};
    IMDialog* exitDialog { nullptr };
    IMWindow* mainWindow { nullptr };
    std::wstring nextExerciseName {};
    std::map<std::wstring, DialogFactory> exercises {};
    IMDialog* exerciseDialog { nullptr };
    std::unique_ptr<ResultsRecord> workbook {};
    std::wstring windowTitle {};
    bool instructionShowing { false };
    int instructionRepeats { 0 };
    std::wstring description {};
    std::wstring title {};
    std::wstring resourceNumber {};
    std::wstring pupilName {};

    // How often the start and results screens were built.
    int startScreenShows { 0 };
    int resultsScreenShows { 0 };
    // The start and results screens while they are open; null otherwise.
    IMDialog* startScreen { nullptr };
    IMDialog* resultsScreen { nullptr };

protected:
    IMApp() = default;

    // Closes an instruction dialog once; a second request before it is gone does nothing.
    void CloseInstruction(IMDialog* dialog);

    // Closes `dialog` after `ms` unless it went first.
    void CloseLater(IMDialog* dialog, uint32_t ms);

    // Saves what the record still holds, when the main window closes and at shut-down.
    long SaveResults();
    // The size of the back buffer, which overlays cover.
    POINT BackBufferSize() const;

    // Clears `slot` when `screen` closes (if it still names it).
    void TrackScreen(IMDialog* screen, IMDialog*& slot);
    void CloseResultsScreen();

private:
    // The connection that closes a repeated instruction at the next key, and its block.
    IMConnection instructionCloser {};
    IMConnectionBlock instructionCloserBlock {};
    // When the current exercise started (seconds since 1970).
    int64_t exerciseStartTime { 0 };
    // Whether the credits are open (the credits screen sets and clears it).
    static inline bool creditsShowing { false };
    ResultsBanner resultsBanner {};
    // The user chose to close although rows could not be saved, or the session is ending.
    bool closeWithoutResults { false };
    int endSessionHandler { 0 };
    // The status of this game in the results folder, made for the first named pupil.
    std::unique_ptr<LiveStatusWriter> liveStatus {};
    LiveStatus LiveSnapshot(LiveStage stage) const;
    LiveStage liveStage { LiveStage::Instruction };
    int64_t liveRunStart { 0 };
    int64_t lastPieceMoved { 0 };

    static inline T* instance { nullptr };
    static inline int useCount { 0 };
};
