/*
 * A vertical scroll bar dialog made of two square step buttons at its ends, two track buttons
 * above and below a slider, and a background. SetPosition clamps the position to minimum through
 * maximum - page, reports it on sigPositionChanged, and UpdateLayout turns it into pixels. The
 * arrows step by a tenth of a page and the tracks by a whole page, repeating on a root-window
 * timer while held. Dragging the slider turns its pixel offset back into a position. StopRepeat
 * has to end any timer before a new one starts, and before destruction.
 */
#include "widgets/Scroll.h"

#include "platform/MessageCodes.h"
#include "framework/Window.h"

#include <algorithm>
#include <cmath>

namespace {
void Place(IMControl* control, int x, int y, int w, int h) { control->SetRect(RECT { x, y, x + w, y + h }); }

IMButtonBase<IMStateView>* MakeButton(IMDialog* parent, const wchar_t* texture)
{
    return parent->CreateButton(0, 0, texture, L"", L"", L"");
}
} // namespace

IMScroll::IMScroll(IMDialog* parent, const RECT& rect, int layer) : IMDialog(parent, &rect, layer)
{
    background = CreatePicture(0, 0, L"ScrollBackground");
    upButton = MakeButton(this, L"ScrollButtonUp");
    downButton = MakeButton(this, L"ScrollButtonDown");
    upperTrack = MakeButton(this, L"ScrollBackground");
    lowerTrack = MakeButton(this, L"ScrollBackground");
    slider = MakeButton(this, L"ScrollSlider");

    for (auto* button : { upButton, downButton, upperTrack, lowerTrack }) {
        Connect(button->sigMouseButton, this, &IMScroll::OnStepButton);
        Connect(button->sigMouseLeave, this, &IMScroll::OnStepButton);
    }
    Connect(slider->sigMouseButton, this, &IMScroll::OnSliderMouse);
    // The slider holds the mouse while its button is down, so its own moves follow the drag.
    Connect(slider->sigMouseMove, this, &IMScroll::OnSliderMouse);
    if (rootWindow) {
        Connect(rootWindow->sigMouseLeave, this, &IMScroll::OnSliderMouse);
        Connect(rootWindow->sigMouseButton, this, &IMScroll::OnSliderMouse);
    }
    UpdateLayout();
}

IMScroll::~IMScroll() { StopRepeat(); }

long IMScroll::SetRect(const RECT& r)
{
    IMDialog::SetRect(r);
    return UpdateLayout();
}

long IMScroll::UpdateLayout()
{
    const int w = GetWidth();
    const int h = GetHeight();
    // The step buttons are w x w squares, so a bar 20 wide and 200 tall has a track of 160 pixels.
    const int track = h - 2 * w;
    const int range = Range();
    Place(upButton, 0, 0, w, w);
    Place(downButton, 0, h - w, w, w);
    Place(background, 0, 0, w, h);
    if (range <= 0 || track <= 0) {
        // Nothing to scroll: the slider fills the track.
        Place(upperTrack, 0, w, w, 0);
        Place(lowerTrack, 0, h - w, w, 0);
        if (!dragging)
            Place(slider, 0, w, w, std::max(track, 0));
        return 0;
    }
    Place(upperTrack, 0, w, w, track * position / range + w);
    // lowerTrack starts at the slider's bottom: with a track of 160, a range of 100, position 30
    // and page 20, below = 50 * 160 / 100 = 80. The slider then starts 48 pixels into the track
    // and is 32 pixels tall.
    const int below = (position + page) * track / range;
    Place(lowerTrack, 0, w + below, w, track - below);
    // While dragging, OnSliderMouse places the slider from the mouse, so the layout leaves it
    // where it is.
    if (!dragging)
        Place(slider, 0, w + track * position / range, w, track * page / range);
    return 0;
}

void IMScroll::SetPosition(int value)
{
    if (Range() <= 0)
        return;
    // Example: with minimum 0, maximum 100 and page 20, SetPosition(95) stores 80.
    const int next = std::min(maximum - page, std::max(value, minimum));
    if (next == position)
        return;
    position = next;
    if (!sigPositionChanged.empty())
        sigPositionChanged(IMEvent { this, IM_STATE_CHANGE }, position);
    UpdateLayout();
}

int IMScroll::StepOf(const IMControl* sender) const
{
    // Integer division: a page under 10 makes the arrows step by 0. Any other sender also gives 0.
    if (sender == upButton)
        return -(page / 10);
    if (sender == downButton)
        return page / 10;
    if (sender == upperTrack)
        return -page;
    if (sender == lowerTrack)
        return page;
    return 0;
}

void IMScroll::StopRepeat()
{
    // The timer handler is dropped before its timer is removed; repeatTimer 0 means no repeat is
    // running.
    dragOrRepeat.disconnect();
    if (repeatTimer && rootWindow)
        rootWindow->RemoveTimer(repeatTimer);
    repeatTimer = 0;
}

long IMScroll::OnStepButton(const IMMouseEvent& event)
{
    const int step = StepOf(event.sender);
    // Each tick calls OnStepButton again with a copy of the press event relabelled
    // IM_STATE_CHANGE, so the sender, and with it the step, stays the same.
    auto arm = [this, &event](uint32_t interval) {
        if (!rootWindow)
            return;
        repeatTimer = rootWindow->AddTimer(interval);
        IMMouseEvent tick = event;
        tick.message = IM_STATE_CHANGE;
        dragOrRepeat = rootWindow->ConnectTimerTracked(repeatTimer, this,
            [this, tick](const IMEvent&) { return OnStepButton(tick); });
    };
    if (event.Is(WM_LBUTTONDOWN)) {
        StopRepeat();
        dragging = false;
        SetPosition(position + step);
        // The first repeat waits 500 ms, and each later tick re-arms at 50 ms.
        arm(500);
    } else if (event.Is(IM_STATE_CHANGE)) {
        StopRepeat();
        SetPosition(position + step);
        arm(50);
    } else if ((event.Is(WM_LBUTTONUP) || event.Is(WM_MOUSELEAVE)) && repeatTimer) {
        StopRepeat();
    }
    return 0;
}

long IMScroll::OnSliderMouse(const IMMouseEvent& event)
{
    // A drag starts only on the slider itself; presses seen through the root window fall through
    // to the release checks.
    if (event.Is(WM_LBUTTONDOWN) && event.sender == slider) {
        StopRepeat();
        lastMouseXDrag = event.x;
        lastMouseYDrag = event.y;
        dragging = true;
        return 0;
    }
    // A move without the left button: it went up where the window could not see it.
    const bool leftUpUnseen = event.Is(WM_MOUSEMOVE) && (event.wParam & MK_LBUTTON) == 0;
    if ((event.Is(WM_LBUTTONUP) || event.Is(WM_MOUSELEAVE) || leftUpUnseen) && dragging) {
        dragging = false;
        UpdateLayout();
        return 0;
    }
    if (event.Is(WM_MOUSEMOVE) && dragging) {
        const int w = GetWidth();
        const int track = GetHeight() - 2 * w;
        const int sliderHeight = slider->GetHeight();
        // The new top is the old top plus the mouse's vertical move, clamped between w and the
        // last top at which the slider still fits; std::max keeps the bounds ordered when the
        // slider is taller than the track.
        const int y = std::clamp(slider->GetRect().top + (event.y - lastMouseYDrag), w,
            std::max(w, GetHeight() - w - sliderHeight));
        if (Range() > 0 && track > 0) {
            // This is the inverse of the layout, rounded to the nearest value: 48 pixels into a
            // 160-pixel track with a range of 100 gives 30.
            const int next = static_cast<int>(
                std::floor(static_cast<double>(y - w) * Range() / track + 0.5));
            if (next != position)
                SetPosition(next);
        }
        // The slider follows the mouse to the pixel, whatever the rounded position is.
        slider->MoveTo(0, y);
        lastMouseXDrag = event.x;
        lastMouseYDrag = event.y;
        UpdateLayout();
    }
    return 0;
}
