#include "framework/Window.h"

#include "graphics/FrameDevice.h"
#include "platform/Cursor.h"
#include "platform/Debug.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/MessageCodes.h"
#include "platform/Text.h"

#include <algorithm>
#include <exception>
#include <thread>

IMWindow* rootWindow = nullptr;
IMDisplay* windowHandle = nullptr;

namespace {

constexpr uint32_t WM_ENTERSIZEMOVE_CODE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE_CODE = 0x0232;
// Messages posted in one pass by the handlers of that pass are taken in further rounds of
// the same pass, up to this many, so that a handler re-posting forever cannot stall frames.
constexpr int maxDispatchRounds = 16;

std::thread::id uiThread;

bool OnUiThread() { return std::this_thread::get_id() == uiThread; }

// The registered message that carries a timer removal from another thread.
uint32_t RemoveTimerMessage()
{
    static const uint32_t id = RegisterWindowMessage(L"IM_REMOVE_TIMER");
    return id;
}

} // namespace

IMWindow::IMWindow(std::unique_ptr<IMDisplay> d, IMFrameDevice* frameDevice)
    : IMDialog(nullptr, nullptr, 0), display(std::move(d)), frame(frameDevice)
{
    translator.AttachDisplay(display.get());
}

IMWindow* IMWindow::Open(std::unique_ptr<IMDisplay> display, bool windowed)
{
    if (!display)
        return nullptr;
    IMFrameDevice* frame = nullptr;
    try {
        frame = StartFrameDevice(display.get(), windowed);
    } catch (const std::exception& e) {
        ConsoleOutput(std::string_view(e.what()));
        return nullptr;
    }
    uiThread = std::this_thread::get_id();
    RemoveTimerMessage();
    windowHandle = display.get();
    auto* window = new IMWindow(std::move(display), frame);
    rootWindow = window;
    window->SetDirty(true);
    return window;
}

IMWindow* IMWindow::Create(const std::wstring& title, bool windowed,
    const std::function<void()>& whileOpening)
{
    auto display = IMDisplay::OpenWindow(title, windowed, whileOpening);
    if (!display) {
        ConsoleOutput(L"The window could not be opened.");
        return nullptr;
    }
    return Open(std::move(display), windowed);
}

IMWindow* IMWindow::CreateHeadless(int width, int height, int outputWidth, int outputHeight)
{
    auto display = IMDisplay::OpenHeadless(width, height, outputWidth, outputHeight);
    if (!display) {
        ConsoleOutput(L"The headless display could not be opened.");
        return nullptr;
    }
    return Open(std::move(display), true);
}

IMWindow::~IMWindow()
{
    ProcessPendingDeletes();
    // The screens go while the services they release textures and sounds to still exist.
    DeleteChildren();
    frame = nullptr;
    StopFrameDevice();
    if (rootWindow == this)
        rootWindow = nullptr;
    if (windowHandle == display.get())
        windowHandle = nullptr;
    translator.AttachDisplay(nullptr);
    display.reset();
    timers.Clear();
}

int IMWindow::Run(IMWindow* window)
{
    if (window == nullptr)
        return 0;
    while (true) {
        uint32_t wait = window->RunPass();
        if (window->IsQuitting())
            break;
        WaitForInput(wait);
    }
    return 0;
}

int IMWindow::AddTimer(uint32_t interval)
{
    if (!OnUiThread()) {
        DebugOutput(L"AddTimer called off the UI thread; refused.");
        return 0;
    }
    return timers.AddTimer(interval);
}

IMConnection IMWindow::ConnectTimer(int id, const IMTimerTable::Handler& handler)
{
    if (!OnUiThread()) {
        DebugOutput(L"ConnectTimer called off the UI thread; refused.");
        return IMConnection {};
    }
    return timers.ConnectTimer(id, handler);
}

long IMWindow::RemoveTimer(int id)
{
    if (id == 0)
        return 0;
    if (!OnUiThread()) {
        PostWindowMessage(RemoveTimerMessage(), static_cast<uint32_t>(id), 0);
        return 0;
    }
    return timers.RemoveTimer(id);
}

void IMWindow::RequestPassWithin(uint32_t ms) { passWithin = std::min(passWithin, ms); }

bool IMWindow::DeviceLost() const { return frame != nullptr && frame->IsDeviceLost(); }

uint32_t IMWindow::FrameCount() const { return frame ? frame->frameCount : 0; }

void IMWindow::DispatchQueued()
{
    std::vector<IMWindowMessage> batch;
    for (int round = 0; round < maxDispatchRounds && !quitting; ++round) {
        batch.clear();
        TakeInputMessages(translator, batch);
        std::vector<IMWindowMessage> posted = TakePostedMessages();
        batch.insert(batch.end(), posted.begin(), posted.end());
        if (batch.empty())
            break;
        for (const IMWindowMessage& msg : batch)
            HandleMessage(msg);
    }
}

uint32_t IMWindow::RunPass()
{
    DispatchQueued();
    if (quitting)
        return 0;
    if (!DeviceLost()) {
        Update(IMEvent(this, WM_CLOSE));
        Render();
    }
    timers.FireDue(IMEvent(this, IM_STATE_CHANGE));
    if (quitting)
        return 0;
    uint32_t wait = timers.MillisecondsUntilDue();
    wait = std::min(wait, passWithin);
    passWithin = UINT32_MAX;
    // A timer handler changed the tree (a screen opened, a picture blinked): the next pass
    // draws it at once instead of waiting for input.
    if (!inactive && IsDirty())
        wait = 0;
    // Something due now (an interval-0 timer) still leaves a millisecond for input.
    if (wait == 0)
        wait = 1;
    return wait;
}

void IMWindow::HandleMessage(const IMWindowMessage& msg)
{
    translator.FollowCursor(msg);
    if (msg.message >= IM_REGISTERED_MESSAGE_FIRST) {
        if (msg.message == RemoveTimerMessage()) {
            timers.RemoveTimer(static_cast<int>(msg.wParam));
            return;
        }
        DispatchRegisteredMessage(msg);
    }
    int x = MouseLParamX(msg.lParam);
    int y = MouseLParamY(msg.lParam);
    switch (msg.message) {
    case WM_DESTROY:
        Release();
        break;
    case IM_WM_SIZE:
        inactive = msg.wParam == IM_SIZE_MINIMIZED;
        break;
    case WM_PAINT:
        if (frame != nullptr && (!frame->IsDeviceLost() || frame->RecoverDevice()))
            SetDirty(true);
        break;
    case WM_CLOSE:
        // Closing twice (the window manager and Alt+F4 both ask) releases the screens once.
        if (!closing && (!closeRequested || closeRequested())) {
            closing = true;
            Destroy(IMEvent(this, WM_CLOSE));
        }
        break;
    case IM_WM_SHOWWINDOW:
        inactive = msg.wParam == 0;
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        RecordKeyMessage(msg.message, msg.wParam, msg.lParam);
        OnKey(IMKeyboardEvent(this, msg.message, msg.wParam, msg.lParam));
        break;
    case WM_MOUSEMOVE:
        if (!DeviceLost())
            OnMouseMove(IMMouseEvent(this, WM_MOUSEMOVE, msg.wParam, x, y));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        OnMouseButton(IMMouseEvent(this, msg.message, msg.wParam, x, y));
        break;
    case WM_ENTERSIZEMOVE_CODE:
        inactive = true;
        break;
    case WM_EXITSIZEMOVE_CODE:
        inactive = false;
        break;
    default:
        break;
    }
}

namespace {

// Adds to `area` where the frame must redraw for `control` and what changed below it: for a
// changed or new control, where it drew last and where it lies now; a dialog that did not
// change itself adds where its departed children drew and passes the question to its
// children. `origin` is the back-buffer position of the parent's top-left corner, `clip` the
// visible part of the parent. Changed controls are listed in `changed`.
void CollectChanges(const IMControl* control, POINT origin, const RECT& clip, RECT& area,
    std::vector<const IMControl*>& changed, bool isNew = false)
{
    if (!isNew && !control->IsDirty())
        return;
    const RECT now = OffsetRect(control->GetRect(), origin.x, origin.y);
    const auto* dialog = dynamic_cast<const IMDialog*>(control);
    if (dialog != nullptr && !isNew && !dialog->IsSelfDirty()) {
        // Unmoved: its children drew inside its visible part, now as before.
        RECT inner {};
        if (dialog->IsHidden() || !IntersectRect(inner, clip, now))
            return;
        RECT vacated {};
        if (IntersectRect(vacated, dialog->VacatedArea(), inner))
            area = UnionRect(area, vacated);
        for (const auto& [layer, children] : dialog->GetChildren())
            for (const IMControl* child : children)
                CollectChanges(child, POINT { now.left, now.top }, inner, area, changed, dialog->IsNewChild(child));
        return;
    }
    RECT visible {};
    IntersectRect(visible, clip, now);
    area = UnionRect(area, UnionRect(control->paintedBounds, visible));
    changed.push_back(control);
}

} // namespace

long IMWindow::Render()
{
    if (inactive || frame == nullptr)
        return 0;
    if (IsDirty()) {
        const RECT whole { 0, 0, frame->BackBufferWidth(), frame->BackBufferHeight() };
        RECT area = whole;
        std::vector<const IMControl*> changed;
        if (partialFrames && !IsSelfDirty()) {
            area = RECT {};
            CollectChanges(this, POINT { 0, 0 }, whole, area, changed);
            RECT inside {};
            IntersectRect(inside, area, whole);
            area = inside;
        }
        // What changed on screen: the area, and wherever a changed control turns out to draw.
        RECT changedArea = area;
        frame->BeginScene();
        if (EqualRect(area, whole)) {
            frame->Clear();
            Paint(IMEvent(this, WM_PAINT));
        } else {
            // A control may draw beyond its rectangle (a rotated picture), and a stretched
            // picture cut by the area may come out differently from the whole one: the area
            // grows to hold them and the frame is drawn again. (Redrawn whole, an unchanged
            // stretched picture gives the pixels it gave before: they need no present.)
            for (int attempt = 0;; ++attempt) {
                frame->ClearArea(area);
                frame->redrawArea = &area;
                Paint(IMEvent(this, WM_PAINT));
                frame->redrawArea = nullptr;
                for (const IMControl* control : changed)
                    changedArea = UnionRect(changedArea, control->paintedBounds);
                IntersectRect(changedArea, changedArea, whole);
                RECT grown = UnionRect(UnionRect(area, changedArea), frame->CutStretchedQuads());
                IntersectRect(grown, grown, whole);
                if (EqualRect(grown, area))
                    break;
                area = attempt < 2 ? grown : whole;
                if (EqualRect(area, whole))
                    changedArea = whole;
            }
        }
        ++frame->frameCount;
        frame->EndScene();
        if (EqualRect(changedArea, whole))
            frame->Present();
        else
            frame->PresentArea(changedArea);
        lastFrameArea = area;
        SetDirty(false);
        if (framesDrawn == 0)
            frame->FirstFrameShown();
        ++framesDrawn;
    } else {
        ++frame->frameCount;
    }
    return 0;
}

long IMWindow::Release()
{
    quitting = true;
    return 0;
}

long IMWindow::OnFrame()
{
    POINT p = GetCursorPosition();
    bool inside = IsCursorInWindow() && PtInRect(GetRect(), p.x, p.y);
    if (inside && !IsMouseOver())
        OnMouseEnter(IMMouseEvent(this, IM_MOUSE_ENTER, 0, p.x, p.y));
    else if (!inside && IsMouseOver())
        OnMouseLeave(IMMouseEvent(this, WM_MOUSELEAVE, 0, p.x, p.y));
    return 0;
}
