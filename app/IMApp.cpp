// The flow of IMApp<T> (app/IMApp.h): start-up and shut-down, the screens, the run of the
// exercises, the keys and the record. Instantiated at the end for this program's App.
//
// Contents:
//   instance and shut-down   Instance, ReleaseInstance, Restart
//   screens                  start, results, praise, instruction, exit dialogs, credits
//   texts and registry       SetInfo, AddExercise
//   the run                  StartPressed, the first instruction, RunNextExercise
//   keys                     F1, F12 and Ctrl+I
//   results                  rows, the banner, closing with or without the record
//   helpers                  closing instructions and screens, the back buffer's size

#include "app/IMApp.h"

#include "app/App.h"
#include "app/Credits.h"
#include "app/DefaultInstruction.h"
#include "app/ExitDialog.h"
#include "app/GameWindow.h"
#include "app/Praise.h"
#include "app/ResultsScreen.h"
#include "app/StartScreen.h"
#include "graphics/ResourceManager.h"
#include "platform/Cursor.h"
#include "platform/Keyboard.h"
#include "platform/MessageCodes.h"
#include "platform/MessageQueue.h"
#include "platform/Text.h"
#include "results/ResultsActions.h"
#include "results/WorksheetName.h"

#include <cstdlib>
#include <iterator>

IM_SIGNALS2_INLINE_CONNECT_BEGIN

namespace {

// Posted by the record's worker when the red line may have changed.
uint32_t RecordChangedMessage()
{
    // Registered on first use and kept in a function-local static, so the worker that posts it and
    // the handler set up in Instance compare the same id.
    static const uint32_t id = RegisterWindowMessage(L"WM_IM_RECORDCHANGED");
    return id;
}

} // namespace

// ---- instance and shut-down ----

template <class T>
T* IMApp<T>::Instance(const std::wstring& windowTitle, bool windowed)
{
    // Only the first call builds the app; every call, the first included, adds one use that
    // ReleaseInstance takes back.
    if (instance == nullptr) {
        T* app = new T();
        instance = app;
        // A windowMaker, when set, replaces the real window. When no window opens, the app still
        // gets its record and Init, and the screen methods return early on the null mainWindow.
        app->mainWindow = windowMaker ? windowMaker(windowTitle, windowed) : OpenGameWindow(windowTitle, windowed);
        if (app->mainWindow != nullptr) {
            DressInSkin();
            IMKeyboardSignal& keys = app->mainWindow->sigKeyDown;
            // The help key is connected before F12 and the credits key, and before any closer an
            // instruction connects later.
            keys.connect([app](const IMKeyboardEvent& e) { return app->OnHelpKey(e); });
            keys.connect([app](const IMKeyboardEvent& e) { return app->OnKeyDown(e); });
            keys.connect([app](const IMKeyboardEvent& e) { return app->OnCreditsKey(e); });
            app->mainWindow->sigClosed.connect([app](const IMEvent&) { return app->SaveResults(); });
            // Closing the window first asks AllowClose, which can refuse while record rows are
            // unsaved.
            app->mainWindow->closeRequested = [app] { return app->AllowClose(); };
            app->endSessionHandler = AddRegisteredMessageHandler([app](const IMWindowMessage& msg) {
                if (msg.message == EndSessionMessage())
                    app->EndSession();
                else if (msg.message == RecordChangedMessage())
                    app->UpdateResultsBanner();
            });
        }
        app->windowTitle = windowTitle;
        // The record's worker says when the red line may have changed; the screen learns it
        // through the message queue.
        const uint32_t recordChanged = RecordChangedMessage();
        app->workbook = std::make_unique<ResultsRecord>(
            windowTitle, [recordChanged] { PostWindowMessage(recordChanged, 0, 0); });
        app->Init();
        // Seeds the C random generator once, when the instance is built.
        std::srand(static_cast<unsigned>(CalendarNow()));
    }
    ++useCount;
    return instance;
}

template <class T>
void IMApp<T>::ReleaseInstance()
{
    // Only the last release tears down. The results are saved while the window still exists, and
    // the handler is removed before the window goes.
    if (instance == nullptr || --useCount > 0)
        return;
    T* app = instance;
    app->SaveResults();
    RemoveRegisteredMessageHandler(app->endSessionHandler);
    delete app->mainWindow;
    app->mainWindow = nullptr;
    app->liveStatus.reset();
    app->workbook.reset();
    delete app;
}

template <class T>
int IMApp<T>::Restart()
{
    CloseExitDialog();
    if (exerciseDialog == nullptr)
        return 1;
    IMDialog* running = exerciseDialog;
    // The counters as the pupil left them, before the exercise goes.
    const LiveStatus left = LiveSnapshot(LiveStage::Unfinished);
    running->Close();
    // The next run starts again from the first exercise in the container's order.
    nextExerciseName = exercises.empty() ? std::wstring() : exercises.begin()->first;
    exerciseDialog = nullptr;
    liveStage = LiveStage::Unfinished;
    if (liveStatus && !pupilName.empty())
        liveStatus->Publish(left);
    ShowStartScreen();
    return 0;
}

// ---- screens ----

template <class T>
void IMApp<T>::ShowStartScreen()
{
    // Counted even when there is no window to show it on.
    ++startScreenShows;
    if (mainWindow == nullptr)
        return;
    CloseResultsScreen();
    StartScreenActions actions;
    actions.start = [this](const std::wstring& name) { StartPressed(name); };
    actions.exit = [this] { CloseMainWindow(); };
    actions.options = optionsAction;
    startScreen = BuildStartScreen(mainWindow, { resourceNumber, title, description }, std::move(actions));
    // The slot is cleared when the screen closes, unless another screen has taken it by then.
    TrackScreen(startScreen, startScreen);
    // Before a name is typed: can the record be kept at all, and did a copy keep a file aside?
    if (workbook) {
        workbook->CheckFolder();
        workbook->ReadKeptAside();
    }
    UpdateResultsBanner();
}

template <class T>
void IMApp<T>::ShowResultsScreen()
{
    ++resultsScreenShows;
    if (mainWindow == nullptr)
        return;
    CloseResultsScreen();
    ResultsScreenActions actions;
    if (Workbook() != nullptr) {
        actions.print = [this] {
            // The workbook is checked again at click time because it can be reset after the screen
            // was built.
            if (workbook)
                OnPrintClicked(*workbook, mainWindow, ResultsRecord::MakePrintHeader(resourceNumber, title, pupilName));
        };
        actions.saveAs = [this] {
            if (workbook)
                OnSaveAsClicked(*workbook, mainWindow);
        };
    }
    // The results screen closes itself after this. The run starts again from the first
    // exercise, as after Retry in the exit dialog.
    actions.retry = [this] {
        // The screen closes itself after this action, so only the member is cleared here.
        resultsScreen = nullptr;
        nextExerciseName = exercises.empty() ? std::wstring() : exercises.begin()->first;
        ShowStartScreen();
    };
    actions.close = [this] { CloseMainWindow(); };
    resultsScreen = BuildResultsScreen(mainWindow, { resourceNumber, title, pupilName }, std::move(actions));
    TrackScreen(resultsScreen, resultsScreen);
    UpdateResultsBanner();
}

template <class T>
void IMApp<T>::ShowPraise(IMDialog* target)
{
    if (mainWindow != nullptr)
        BuildPraiseWithCloseMark(mainWindow, target, ChoosePraiseIndex());
}

template <class T>
void IMApp<T>::ShowPraiseAt(int x, int y)
{
    if (mainWindow == nullptr)
        return;
    IMDialog* praised = exerciseDialog;
    // Connected while the praised exercise lives: a later exercise that happens to get its
    // address is not the one praised.
    IMConnection alive {};
    // The tracked connection disconnects when the praised exercise closes, so the praise callback
    // closes it only if it is still alive and still the running exercise. A later exercise built
    // at the same address fails the alive test.
    if (praised != nullptr)
        alive = ConnectTracked(praised->sigClosed, praised, [](const IMEvent&) { return 0L; });
    BuildPraiseAt(mainWindow, x, y, ChoosePraiseIndex(), [this, praised, alive] {
        if (praised != nullptr && alive.connected() && exerciseDialog == praised)
            exerciseDialog->Close();
    });
}

template <class T>
void IMApp<T>::ShowInstruction(IMDialog* dialog)
{
    BuildDefaultInstructionPage(dialog);
    CloseLater(dialog, kPlainInstructionMs);
}

template <class T>
void IMApp<T>::OpenExitDialog()
{
    // Only one exit dialog at a time, and none without a window.
    if (exitDialog != nullptr || mainWindow == nullptr)
        return;
    ShowCursor(true);
    ExitDialogActions actions;
    actions.retry = [this] { Restart(); };
    actions.close = [this] {
        CloseExitDialog();
        CloseMainWindow();
    };
    actions.cancel = [this] { CloseExitDialog(); };
    exitDialog = BuildExitDialog(mainWindow, BackBufferSize().x, BackBufferSize().y, std::move(actions));
}

template <class T>
void IMApp<T>::OpenUnsavedResultsDialog()
{
    if (mainWindow == nullptr)
        return;
    CloseExitDialog();
    ShowCursor(true);
    ExitDialogActions actions;
    // In this dialog, Retry tries closing again, which goes through AllowClose and its flush.
    // Close sets closeWithoutResults, so AllowClose lets the window close without the rows.
    actions.retry = [this] {
        CloseExitDialog();
        CloseMainWindow();
    };
    actions.close = [this] {
        CloseExitDialog();
        closeWithoutResults = true;
        mainWindow->Close();
    };
    actions.cancel = [this] { CloseExitDialog(); };
    std::wstring message = workbook ? workbook->SaveProblem() : std::wstring();
    if (message.empty())
        message = L"Результаты ученика не удалось сохранить.";
    message += L"\n«Повторить» — попробовать ещё раз, «Закрыть» — закрыть программу без них, «Отмена» — вернуться.";
    exitDialog = BuildExitDialog(mainWindow, BackBufferSize().x, BackBufferSize().y, std::move(actions), message);
}

template <class T>
void IMApp<T>::ShowCredits()
{
    if (mainWindow != nullptr && !creditsShowing)
        BuildCredits(mainWindow, &creditsShowing);
}

template <class T>
void IMApp<T>::CloseExitDialog()
{
    if (exitDialog == nullptr)
        return;
    // The member is cleared before Close, so a call made during the close sees no dialog.
    IMDialog* dialog = exitDialog;
    exitDialog = nullptr;
    dialog->Hide();
    dialog->Close();
}

// ---- texts and registry ----

template <class T>
void IMApp<T>::SetInfo(const std::wstring& number, const std::wstring& newTitle, const std::wstring& text)
{
    resourceNumber = number;
    title = newTitle;
    description = text;
}

template <class T>
void IMApp<T>::AddExercise(const std::wstring& name, Factory factory)
{
    // Wraps a fill function as a dialog factory: a plain IMDialog under `parent`, filled when a
    // function is given.
    AddExerciseDialog(name, [fill = std::move(factory)](IMDialog* parent) -> IMDialog* {
        auto* dialog = new IMDialog(parent, nullptr, 0);
        if (fill)
            fill(dialog);
        return dialog;
    });
}

template <class T>
void IMApp<T>::AddExerciseDialog(const std::wstring& name, DialogFactory factory)
{
    // Empty and duplicate names are ignored. The first name registered becomes the first one run.
    if (name.empty() || exercises.count(name) != 0)
        return;
    exercises.emplace(name, std::move(factory));
    if (nextExerciseName.empty())
        nextExerciseName = name;
}

// ---- the run ----

template <class T>
void IMApp<T>::StartPressed(const std::wstring& typedName)
{
    // The name the record, the printout and the screens use: no Tab, no spaces at the ends.
    const std::wstring name = PupilNameFromTyped(typedName);
    if (workbook)
        workbook->OpenResultsWorkbook(name);
    UpdateResultsBanner();
    SetPupilName(name);
    liveRunStart = CalendarNow();
    lastPieceMoved = 0;
    PublishLiveStatus(LiveStage::Instruction);
    StartInstruction();
}

template <class T>
void IMApp<T>::StartInstruction()
{
    if (mainWindow == nullptr)
        return;
    instructionShowing = true;
    IMDialog* dialog = new IMDialog(mainWindow, nullptr, 0);
    // Escape closes the first instruction. Both handlers are tracked on the dialog, and its
    // closing starts the first exercise.
    ConnectTracked(mainWindow->sigKeyDown, dialog, [this, dialog](const IMKeyboardEvent& e) {
        if (e.Is(WM_KEYDOWN) && e.wParam == VK_ESCAPE)
            CloseInstruction(dialog);
        return 0L;
    });
    ConnectTracked(dialog->sigClosed, dialog, [this](const IMEvent&) {
        instructionShowing = false;
        RunNextExercise();
        return 0L;
    });
    ShowInstruction(dialog);
}

template <class T>
void IMApp<T>::RunNextExercise()
{
    ShowCursor(true);
    if (!nextExerciseName.empty()) {
        exerciseStartTime = CalendarNow();
        if (workbook)
            workbook->RecordExerciseStart(exerciseStartTime);
        UpdateResultsBanner();
        instructionRepeats = 0;
        liveRunStart = exerciseStartTime;
        lastPieceMoved = 0;
        auto it = exercises.find(nextExerciseName);
        if (it == exercises.end() || mainWindow == nullptr)
            return;
        auto next = std::next(it);
        nextExerciseName = next == exercises.end() ? std::wstring() : next->first;
        // The factory builds the dialog as a child of the main window; a null dialog leaves
        // nothing running.
        IMDialog* dialog = it->second(mainWindow);
        if (dialog == nullptr)
            return;
        exerciseDialog = dialog;
        PublishLiveStatus(LiveStage::Puzzle);
        dialog->SetFocus(true);
        ConnectTracked(dialog->sigClosed, dialog, [this, dialog](const IMEvent&) {
            // A closed exercise is no longer the running one.
            if (exerciseDialog == dialog)
                exerciseDialog = nullptr;
            RunNextExercise();
            return 0L;
        });
    } else {
        // No next name means the run is over: the end is recorded with the F1 count since the last
        // exercise started, then the results screen is shown.
        const int64_t now = CalendarNow();
        if (workbook)
            workbook->RecordExerciseEnd(instructionRepeats, exerciseStartTime, now);
        UpdateResultsBanner();
        PublishLiveStatus(LiveStage::Finished);
        ShowResultsScreen();
    }
}

// ---- keys ----

template <class T>
int IMApp<T>::OnKeyDown(const IMKeyboardEvent& event)
{
    if (event.Is(WM_KEYDOWN) && event.wParam == VK_F12)
        OpenExitDialog();
    return 0;
}

template <class T>
int IMApp<T>::OnHelpKey(const IMKeyboardEvent& event)
{
    // Auto-repeated presses are ignored before anything else.
    if (event.WasDown())
        return 0;
    // The closer of an F1 instruction is connected blocked, so the F1 press that opened it does
    // not also close it. The next fresh key event lifts the block here, before the closer,
    // connected later, sees that same event.
    if (instructionCloser.connected() && instructionCloserBlock.blocking())
        instructionCloserBlock.unblock();
    // F1 does nothing while an instruction is showing; each accepted press counts as a repeat and
    // is published at the current stage.
    if (instructionShowing || !event.Is(WM_KEYDOWN) || event.wParam != VK_F1 || mainWindow == nullptr)
        return 0;
    ++instructionRepeats;
    PublishLiveStatus(liveStage);
    IMDialog* dialog = new IMDialog(mainWindow, nullptr, 0);
    // Only one closer is kept: the previous one is cut before the new dialog's closer replaces it.
    instructionCloser.disconnect();
    instructionCloser = ConnectTracked(mainWindow->sigKeyDown, dialog, [this, dialog](const IMKeyboardEvent& e) {
        if (e.WasDown())
            return 0L;
        CloseInstruction(dialog);
        return 0L;
    });
    instructionCloserBlock = IMConnectionBlock(instructionCloser);
    ConnectTracked(dialog->sigClosed, dialog, [this](const IMEvent&) {
        instructionShowing = false;
        return 0L;
    });
    instructionShowing = true;
    ShowInstruction(dialog);
    return 0;
}

template <class T>
int IMApp<T>::OnCreditsKey(const IMKeyboardEvent& event)
{
    if (!event.Is(WM_KEYDOWN))
        return 0;
    const uint32_t low = event.wParam & 0xFF;
    // Ctrl together with any of these four low-byte key codes opens the credits, unless they are
    // already showing.
    const bool key = low == 73 || low == 105 || low == 216 || low == 248;
    if (key && IsKeyDown(VK_CONTROL) && !creditsShowing)
        ShowCredits();
    return 0;
}

// ---- results ----

template <class T>
void IMApp<T>::AddResultRow(const std::wstring& label, const std::wstring& value, const std::wstring& type)
{
    if (workbook)
        workbook->AddResultRow(label, value, type);
    UpdateResultsBanner();
}

template <class T>
void IMApp<T>::UpdateResultsBanner()
{
    // resultsBanner.Show is given the record's current problem each time the record may have
    // changed.
    if (mainWindow != nullptr && workbook)
        resultsBanner.Show(mainWindow, workbook->Problem());
}

template <class T>
void IMApp<T>::CloseMainWindow()
{
    if (mainWindow != nullptr && AllowClose())
        mainWindow->Close();
}

template <class T>
bool IMApp<T>::AllowClose()
{
    // Rows in the journal are safe: they reach the workbook at the next start. Only rows the
    // journal could not take would be lost.
    if (closeWithoutResults || !workbook || workbook->UnjournalledRows() == 0)
        return true;
    // One more attempt, waited for no longer than a frame may take.
    workbook->Flush();
    // One flush, and a wait of at most 100 ms. If rows are still unjournalled afterwards, the
    // dialog opens and the close is refused.
    workbook->WaitForRecord(std::chrono::milliseconds(100));
    if (workbook->UnjournalledRows() == 0)
        return true;
    UpdateResultsBanner();
    OpenUnsavedResultsDialog();
    return false;
}

template <class T>
void IMApp<T>::EndSession()
{
    if (mainWindow == nullptr)
        return;
    // Set before the close, so AllowClose lets the window go once the results are saved.
    closeWithoutResults = true;
    SaveResults();
    mainWindow->Close();
}

template <class T>
uint32_t IMApp<T>::EndSessionMessage()
{
    static const uint32_t id = RegisterWindowMessage(L"WM_IM_ENDSESSION");
    return id;
}

// ---- live status ----

template <class T>
LiveStatus IMApp<T>::LiveSnapshot(LiveStage stage) const
{
    LiveStatus status;
    status.pupil = pupilName;
    status.runStart = liveRunStart;
    status.stage = stage;
    status.instructionCalls = instructionRepeats;
    status.lastPieceMoved = lastPieceMoved;
    FillLiveProgress(status);
    // Only the two end stages carry an end time, taken now.
    if (stage == LiveStage::Finished || stage == LiveStage::Unfinished)
        status.runEnd = CalendarNow();
    return status;
}

template <class T>
void IMApp<T>::PublishLiveStatus(LiveStage stage)
{
    // The stage is kept even without a pupil, so later publishes at liveStage repeat it.
    liveStage = stage;
    if (pupilName.empty()) {
        if (liveStatus)
            liveStatus->Withdraw();
        return;
    }
    if (!liveStatus && workbook) {
        // Beside the workbook, wherever the record goes.
        const std::filesystem::path file(WideToUtf8(workbook->ResultsFilePath()));
        liveStatus = std::make_unique<LiveStatusWriter>(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
    }
    if (liveStatus)
        liveStatus->Publish(LiveSnapshot(stage));
}

template <class T>
void IMApp<T>::ExerciseProgressed(bool pieceMoved)
{
    // Only a drop stamps the time of the last moved piece; other progress republishes the current
    // stage.
    if (pieceMoved)
        lastPieceMoved = CalendarNow();
    PublishLiveStatus(liveStage);
}

// ---- helpers for the screens and the run ----

template <class T>
void IMApp<T>::CloseInstruction(IMDialog* dialog)
{
    // A dialog already pending delete is left alone, so a timer and a key both closing it close it
    // only once.
    if (dialog->parent != nullptr && dialog->parent->IsPendingDelete(dialog))
        return;
    instructionShowing = false;
    dialog->Close();
}

template <class T>
void IMApp<T>::CloseLater(IMDialog* dialog, uint32_t ms)
{
    IMWindow* window = mainWindow;
    if (window == nullptr || dialog == nullptr)
        return;
    // A one-shot timer: its handler removes it before closing. The handler is tracked on the
    // dialog, so it is gone if the dialog closes first.
    const int id = window->AddTimer(ms);
    window->ConnectTimerTracked(id, dialog, [this, window, id, dialog](const IMEvent&) {
        window->RemoveTimer(id);
        CloseInstruction(dialog);
        return 0L;
    });
}

template <class T>
long IMApp<T>::SaveResults()
{
    if (workbook)
        workbook->SaveResultsOnClose();
    return 0;
}

template <class T>
POINT IMApp<T>::BackBufferSize() const
{
    // The fixed size stands when there is no resource manager or its width is not yet positive.
    if (resourceManager != nullptr && resourceManager->BackBufferWidth() > 0)
        return POINT { resourceManager->BackBufferWidth(), resourceManager->BackBufferHeight() };
    return POINT { IMResourceManager::kBackBufferWidth, IMResourceManager::kBackBufferHeight };
}

template <class T>
void IMApp<T>::TrackScreen(IMDialog* screen, IMDialog*& slot)
{
    if (screen == nullptr)
        return;
    // The slot's address is kept, so the slot must outlive the screen. It is cleared only while it
    // still holds this screen, so a newer screen in the same slot stays.
    IMDialog** where = &slot;
    ConnectTracked(screen->sigClosed, screen, [where, screen](const IMEvent&) {
        if (*where == screen)
            *where = nullptr;
        return 0L;
    });
}

template <class T>
void IMApp<T>::CloseResultsScreen()
{
    if (resultsScreen == nullptr)
        return;
    IMDialog* screen = resultsScreen;
    // The member is cleared first. Close is skipped when the parent already has the screen pending
    // delete, as after its own Retry.
    resultsScreen = nullptr;
    if (screen->parent == nullptr || !screen->parent->IsPendingDelete(screen))
        screen->Close();
}

template class IMApp<App>;

IM_SIGNALS2_INLINE_CONNECT_END
