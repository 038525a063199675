/*
 * Implements the behaviour shared by every control in the tree. The state calls fire their signal
 * first and only then change the flag. Each input handler copies the incoming event, makes this
 * control its sender and fires the matching signal. Clicks come only from OnMouseButton, which
 * pairs an earlier press with a release while the control is the parent's hovered child. Paint
 * records where Draw drew and adds that area to any enclosing paint's record. Release cuts most
 * handlers and hands the control back to its parent.
 */
#include "framework/Control.h"

#include "framework/Dialog.h"
#include "graphics/PaintDevice.h"
#include "platform/MessageCodes.h"

// Registering here puts a control in its parent's children as soon as it is built; with a null
// parent it stays unattached.
IMControl::IMControl(IMDialog* parent, int layer) : parent(parent)
{
    if (parent)
        parent->AddChild(this, layer);
}

IMControl::~IMControl() = default;

long IMControl::Reserved() { return 0; }

long IMControl::SetFocus(bool on)
{
    // Comparing with the current state means a repeated SetFocus(true) fires no second focus
    // signal.
    if (!focusable || on == focused)
        return 0;
    if (on)
        OnFocusGained(IMEvent(this, IM_FOCUS_GAINED));
    else
        OnFocusLost(IMEvent(this, IM_FOCUS_LOST));
    return 0;
}

long IMControl::Disable()
{
    // Handlers of the signal still read the old state through IsEnabled(), because the flag
    // changes after they run; Enable, Hide and Show keep the same order.
    FireSignal(sigDisabled, IMEvent(this, IM_STATE_CHANGE));
    enabled = false;
    return 0;
}

long IMControl::Enable()
{
    FireSignal(sigEnabled, IMEvent(this, IM_STATE_CHANGE));
    enabled = true;
    return 0;
}

long IMControl::Hide()
{
    FireSignal(sigHidden, IMEvent(this, IM_STATE_CHANGE));
    hidden = true;
    return 0;
}

long IMControl::Show()
{
    FireSignal(sigShown, IMEvent(this, IM_STATE_CHANGE));
    hidden = false;
    return 0;
}

long IMControl::Close()
{
    const IMEvent event(this, WM_CLOSE);
    FireSignal(sigClosed, event);
    return Destroy(event);
}

long IMControl::SetDirty(bool dirty)
{
    // Paint passes false after drawing, so painting fires no sigDirty and no hover re-evaluation.
    if (!dirty)
        return 0;
    FireSignal(sigDirty, IMEvent(this, IM_STATE_CHANGE));
    // A control that moved, appeared or vanished under a still mouse gets its enter or leave.
    if (parent)
        parent->UpdateHover(IMMouseEvent(this, WM_MOUSEMOVE, 0, parent->lastMouseX, parent->lastMouseY));
    return 0;
}

bool IMControl::IsFocusable() const { return focusable; }

long IMControl::SetFocusable(bool on)
{
    focusable = on;
    return 0;
}

bool IMControl::IsEnabled() const { return enabled; }
bool IMControl::IsHidden() const { return hidden; }
bool IMControl::IsMouseOver() const { return mouseOver; }
bool IMControl::IsButtonHeld() const { return buttonHeld; }
bool IMControl::IsFocused() const { return focused; }

long IMControl::OnMouseMove(const IMMouseEvent& event)
{
    IMMouseEvent own(event);
    own.sender = this;
    FireSignal(sigMouseMove, own);
    return 0;
}

namespace {

// The click code for a button-up message, or 0 for any other message.
uint32_t ClickCodeFor(const IMMouseEvent& event)
{
    if (event.Is(WM_LBUTTONUP))
        return IM_LEFT_CLICK;
    if (event.Is(WM_RBUTTONUP))
        return IM_RIGHT_CLICK;
    if (event.Is(WM_MBUTTONUP))
        return IM_MIDDLE_CLICK;
    return 0;
}

// Whether a button message leaves a mouse button down. For the wheel, the key-state word
// must name exactly one button.
bool ButtonDownAfter(const IMMouseEvent& event)
{
    // The low word of wParam holds the key state, and only an exact match counts as held:
    // MK_LBUTTON | MK_RBUTTON, or a button plus any other bit, gives false.
    if (event.Is(WM_MOUSEWHEEL)) {
        const uint32_t keys = event.wParam & 0xFFFFu;
        return keys == MK_LBUTTON || keys == MK_RBUTTON || keys == MK_MBUTTON;
    }
    // Any of the three button bits still set counts as held, so releasing the left button while
    // the right is down keeps buttonHeld true.
    return (event.wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0;
}

}

long IMControl::OnMouseButton(const IMMouseEvent& event)
{
    // A release that reaches a control through its capture while the mouse is elsewhere is
    // no click: only the child under the mouse (or the root) clicks.
    const bool underMouse = parent == nullptr || parent->GetHovered() == this;
    // buttonHeld still reflects the previous message here, because it is updated only afterwards
    // from this one. A click therefore needs an earlier press seen by this control.
    if (const uint32_t code = ClickCodeFor(event); code != 0 && buttonHeld && underMouse) {
        const IMMouseEvent click(this, code, event.wParam, event.x, event.y);
        // A disabled control fires no click, yet buttonHeld is still updated below, so a press
        // made while disabled can complete a click after Enable().
        if (enabled)
            FireSignal(sigClick, click);
    }
    buttonHeld = ButtonDownAfter(event);
    IMMouseEvent own(event);
    own.sender = this;
    if (enabled)
        FireSignal(sigMouseButton, own);
    if (event.Is(WM_LBUTTONDBLCLK) && enabled)
        FireSignal(sigDoubleClick, own);
    return 0;
}

long IMControl::OnClick(const IMMouseEvent& event)
{
    IMMouseEvent own(event);
    own.sender = this;
    FireSignal(sigClick, own);
    return 0;
}

long IMControl::OnMouseEnter(const IMMouseEvent& event)
{
    mouseOver = true;
    IMMouseEvent own(event);
    own.sender = this;
    FireSignal(sigMouseEnter, own);
    return 0;
}

long IMControl::OnMouseLeave(const IMMouseEvent& event)
{
    mouseOver = false;
    IMMouseEvent own(event);
    own.sender = this;
    FireSignal(sigMouseLeave, own);
    return 0;
}

long IMControl::OnKey(const IMKeyboardEvent& event)
{
    IMKeyboardEvent own(event);
    own.sender = this;
    if (event.Is(WM_KEYDOWN) || event.Is(WM_SYSKEYDOWN))
        FireSignal(sigKeyDown, own);
    if (event.Is(WM_KEYUP) || event.Is(WM_SYSKEYUP))
        FireSignal(sigKeyUp, own);
    FireSignal(sigKey, own);
    return 0;
}

long IMControl::Paint(const IMEvent&)
{
    IMPaintDevice* device = GetPaintDevice();
    RECT drawn {};
    // Installing a fresh rectangle makes this control's Draw report into drawn. Restoring outer
    // afterwards merges that area into the enclosing record. Without a device, drawn stays empty.
    RECT* outer = device ? device->drawnBounds : nullptr;
    if (device)
        device->drawnBounds = &drawn;
    Draw();
    if (device) {
        device->drawnBounds = outer;
        if (outer)
            *outer = UnionRect(*outer, drawn);
    }
    // paintedBounds is replaced on every paint, including with an empty rectangle when nothing was
    // drawn.
    paintedBounds = drawn;
    SetDirty(false);
    FireSignal(sigPaint, IMEvent(this, WM_PAINT));
    return 0;
}

long IMControl::Update(const IMEvent&)
{
    OnFrame();
    FireSignal(sigUpdate, IMEvent(this, WM_CLOSE));
    return 0;
}

// The event is ignored; destroying a control only releases it.
long IMControl::Destroy(const IMEvent&) { return Release(); }

long IMControl::OnFocusGained(const IMEvent&)
{
    // These handlers can be called directly, not only through SetFocus, so the focusable check is
    // repeated here.
    if (!focusable)
        return 0;
    focused = true;
    FireSignal(sigFocusGained, IMEvent(this, IM_FOCUS_GAINED));
    return 0;
}

long IMControl::OnFocusLost(const IMEvent&)
{
    if (!focusable)
        return 0;
    focused = false;
    FireSignal(sigFocusLost, IMEvent(this, IM_FOCUS_LOST));
    return 0;
}

long IMControl::Release()
{
    // The focus signals keep their handlers: the parent's focus handler stays connected
    // until the control is deleted.
    sigPaint.disconnect_all_slots();
    sigClosed.disconnect_all_slots();
    sigUpdate.disconnect_all_slots();
    sigDisabled.disconnect_all_slots();
    sigEnabled.disconnect_all_slots();
    sigHidden.disconnect_all_slots();
    sigShown.disconnect_all_slots();
    sigDirty.disconnect_all_slots();
    sigMouseMove.disconnect_all_slots();
    sigMouseButton.disconnect_all_slots();
    sigClick.disconnect_all_slots();
    sigMouseEnter.disconnect_all_slots();
    sigMouseLeave.disconnect_all_slots();
    sigDoubleClick.disconnect_all_slots();
    sigKey.disconnect_all_slots();
    sigKeyDown.disconnect_all_slots();
    sigKeyUp.disconnect_all_slots();
    // A still pending control is deleted by this call: nothing may touch it afterwards.
    if (parent)
        parent->RemoveChild(this);
    return 0;
}

// Update runs this hook before firing sigUpdate, so sigUpdate handlers see whatever an override
// changed.
long IMControl::OnFrame() { return 0; }
