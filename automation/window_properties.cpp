// IWindow: the shared properties on the linked window.
#include <string>

#include "automation/variantout.h"
#include "automation/window.h"
#include "core/text/textutil.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "ui/framework/wnd.h"

namespace {

// The colour role of a colour property.
int ColourRole(DISPID id)
{
    // Only ids 27 to 31 reach this, from the colour case of WindowProperty, so the default stands
    // for id 31 alone. A new colour id needs its own case here, or it would share role 8.
    switch (id) {
    case 27: return 2;
    case 28: return 1;
    case 29: return 5;
    case 30: return 7;
    default: return 8;
    }
}

// A window rectangle's size less its client size: the frame's share.
SIZE FrameExtra(HWND hwnd)
{
    // Without a handle there is no frame to measure. The zero share makes a client size put before
    // creation count as the full size.
    if (!hwnd)
        return SIZE{0, 0};
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // Both differences are sizes, so it does not matter that one rectangle is in screen and the
    // other in client coordinates. A window 816 wide with a client area 800 wide gives cx = 16.
    return SIZE{(window.right - window.left) - (client.right - client.left),
                (window.bottom - window.top) - (client.bottom - client.top)};
}

// The stored coordinate; unset, the window's own (0 left, 1 top, 2 width,
// 3 height, in its parent's client coordinates) while it has a handle,
// else the one it will be created at.
int StoredOrCreate(const CGWnd* wnd, int stored, int create, int which)
{
    // A stored value wins over the live rectangle, even when the window has since been moved by
    // other means.
    if (stored != CGWnd::kUnsetCoordinate)
        return stored;
    if (HWND hwnd = wnd->GetSafeHwnd()) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        // Only the corner is translated to the parent; width and height do not change with the
        // origin, so they are taken from the screen rectangle as it is. With no parent the corner
        // stays in screen coordinates.
        POINT corner{r.left, r.top};
        if (HWND parent = GetParent(hwnd))
            ScreenToClient(parent, &corner);
        const int values[4] = {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
        // Indexes the array directly, so which has to be 0 to 3.
        return values[which];
    }
    // The unset marker must not leak out as a coordinate: a window with nothing stored, no handle
    // and no creation value reads as 0.
    return create == CGWnd::kUnsetCoordinate ? 0 : create;
}

}  // namespace

// Serves both directions: a null put means read into result, otherwise put is written and result
// is left alone. Ids 47, 50, 51 and 79 can only be read; a put to them returns S_OK and changes
// nothing. item matters only to the menu ids, which are passed on at the end.
HRESULT IWindow::WindowProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result)
{
    CGWnd* wnd = GetWindow();
    if (!put && !result)
        return SetError(E_INVALIDARG);
    // Null until the window is created. The cases below either test it or work on the stored
    // members, so properties can be put before creation.
    const HWND hwnd = wnd->GetSafeHwnd();
    CGFontInfo& font = wnd->m_textFont;
    switch (id) {
    case 20:
        if (!put) {
            // Tests the window's own style bit, so a shown control on a hidden parent still reads
            // as true, which IsWindowVisible would deny.
            SetVariantBool(result, hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) != 0);
            return S_OK;
        }
        // SW_SHOWNA shows the window without activating it, so a script that reveals a window does
        // not take activation from the current one.
        if (hwnd)
            ShowWindow(hwnd, put->flag ? SW_SHOWNA : SW_HIDE);
        // The owner form is told by object name whether or not a handle exists, so a put before
        // creation still reaches it.
        if (wnd->m_ownerForm)
            wnd->m_ownerForm->SetControlVisible(wnd->m_objectName, put->flag ? TRUE : FALSE);
        return S_OK;
    case 21:
        if (!put) {
            SetVariantBool(result, hwnd && IsWindowEnabled(hwnd));
            return S_OK;
        }
        // EnableWindow is called only when the state really changes. Before creation the
        // comparison uses the window's remembered state instead of the handle's.
        if ((hwnd ? IsWindowEnabled(hwnd) != FALSE : wnd->IsEnabledState() != FALSE) != put->flag)
            wnd->EnableWindow(put->flag ? TRUE : FALSE);
        return S_OK;
    case 22:
        if (!put) {
            SetVariantText(result, font.GetFaceName().c_str());
            return S_OK;
        }
        // A LOGFONT face name holds 32 characters with its terminator, so at most 31 are kept.
        font.SetFaceName(AnsiFromBSTR(put->text).substr(0, 31).c_str());
        // The font puts here all end with UpdateMetrics, as the setters and the direct writes to
        // m_logFont change only the description of the font. A new font property has to do the
        // same.
        font.UpdateMetrics();
        return S_OK;
    case 23:
        if (!put) {
            SetVariantLong(result, font.m_points);
            return S_OK;
        }
        font.SetPointSize(put->number);
        font.UpdateMetrics();
        return S_OK;
    case 24:
        if (!put) {
            SetVariantLong(result, font.m_logFont.lfCharSet);
            return S_OK;
        }
        // lfCharSet is a single byte, so only the low eight bits are passed on: 460 becomes 204.
        font.SetCharSet(put->number & 0xFF);
        font.UpdateMetrics();
        return S_OK;
    case 25:
        if (!put) {
            // Bold begins at FW_BOLD, 700; a semibold weight of 600 reads as false.
            SetVariantBool(result, font.m_logFont.lfWeight > 699);
            return S_OK;
        }
        font.SetBold(put->flag);
        font.UpdateMetrics();
        return S_OK;
    case 26:
    case 82:
    case 83: {
        // The reference picks one of three bytes of the LOGFONT, so the read and the write below
        // serve italic, underline and strikeout alike. Any nonzero byte reads as true, and a put
        // stores exactly 0 or 1.
        BYTE& flag = id == 26   ? font.m_logFont.lfItalic
                     : id == 82 ? font.m_logFont.lfUnderline
                                : font.m_logFont.lfStrikeOut;
        if (!put) {
            SetVariantBool(result, flag != 0);
            return S_OK;
        }
        flag = put->flag ? 1 : 0;
        font.UpdateMetrics();
        return S_OK;
    }
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
        if (!put)
            SetVariantLong(result, static_cast<int32_t>(wnd->m_colors.GetColor(ColourRole(id))));
        else
            wnd->m_colors.SetColor(ColourRole(id), put->number);
        return S_OK;
    case 32:
        if (!put)
            SetVariantText(result, wnd->m_toolTipText);
        else
            wnd->SetTipText(AnsiFromBSTR(put->text).c_str());
        return S_OK;
    case 33:
        if (!put)
            SetVariantLong(result, wnd->m_borderStyle);
        else
            wnd->SetBorderStyle(put->number);
        return S_OK;
    // A plain store: nothing is redrawn or notified here, unlike the tip text and border style,
    // which go through setters.
    case 34:
        if (!put)
            SetVariantText(result, wnd->m_branchList);
        else
            wnd->m_branchList = AnsiFromBSTR(put->text).c_str();
        return S_OK;
    case 41:
        if (!put)
            SetVariantLong(result, wnd->m_scrollBarsMode);
        else
            wnd->SetScrollBarsMode(put->number);
        return S_OK;
    case 42:
        if (!put) {
            // Reading refreshes the member from the live window, because the user may have
            // maximised or minimised it: 2 zoomed, 1 iconic, 0 otherwise. Without a handle the
            // last known state is returned.
            if (hwnd)
                wnd->m_windowState = IsZoomed(hwnd) ? 2 : IsIconic(hwnd) ? 1 : 0;
            SetVariantLong(result, wnd->m_windowState);
        } else {
            wnd->SetWindowStateValue(put->number);
        }
        return S_OK;
    case 43:
    case 44:
    case 45: {
        // The style fields are viewed as signed 32-bit numbers to fit a VARIANT long, so a style
        // with WS_POPUP, the top bit, reads as negative. A put only changes the member; it does
        // not restyle a window that already exists.
        int32_t* field = id == 43 ? &wnd->m_windowType
                                  : reinterpret_cast<int32_t*>(id == 44 ? &wnd->m_windowStyle : &wnd->m_windowExStyle);
        if (!put)
            SetVariantLong(result, *field);
        else
            *field = put->number;
        return S_OK;
    }
    case 46:
        if (!put) {
            SetVariantLong(result, wnd->m_alignment);
            return S_OK;
        }
        // The raw VARIANT is examined because a script may give the alignment as a name or as a
        // number; only a BSTR goes through the name lookup.
        wnd->SetAlignment(put->raw->vt == VT_BSTR ? AlignmentFromName(AnsiFromBSTR(put->raw->bstrVal).c_str())
                                                  : put->number);
        return S_OK;
    case 47:
        if (!put)
            SetVariantLong(result, static_cast<int32_t>(reinterpret_cast<intptr_t>(hwnd)));
        return S_OK;
    case 48:
        if (!put)
            SetVariantBool(result, wnd->m_toolTipsEnabled != FALSE);
        else
            wnd->EnableToolTips(put->flag ? TRUE : FALSE);
        return S_OK;
    case 49:
        if (!put) {
            SetVariantBool(result, wnd->m_paintSuspended != FALSE);
            return S_OK;
        }
        // The flag is stored before Invalidate, so a repaint that follows already finds it
        // cleared. Suspending only sets the flag.
        wnd->m_paintSuspended = put->flag ? TRUE : FALSE;
        if (!put->flag)
            wnd->Invalidate(FALSE, FALSE);
        return S_OK;
    case 50:
        // A form is active when it is the active window, a control when it
        // has the focus.
        if (!put)
            SetVariantBool(result, hwnd && (wnd->IsForm() ? GetActiveWindow() == hwnd : wnd->m_hasFocus != FALSE));
        return S_OK;
    case 51:
        if (!put)
            SetVariantLong(result, wnd->MenuItems().GetCount());
        return S_OK;
    case 66:
        if (!put)
            SetVariantBool(result, wnd->m_menuAtCursor != FALSE);
        else
            wnd->m_menuAtCursor = put->flag ? TRUE : FALSE;
        return S_OK;
    case 76:
        // Kept in this automation object and not in the CGWnd, like the drag state of id 81, so
        // the window itself is not told of a change.
        if (!put)
            SetVariantBool(result, m_readOnly);
        else
            m_readOnly = put->flag;
        return S_OK;
    case 77:
        if (!put)
            SetVariantBool(result, wnd->m_checked != FALSE);
        else
            wnd->SetCheck(put->flag ? TRUE : FALSE);
        return S_OK;
    case 78:
        if (!put) {
            SetVariantLong(result, wnd->GetAnchor());
            return S_OK;
        }
        // As with the alignment, a BSTR is parsed as anchor names and other types are taken as the
        // number.
        wnd->SetAnchor(put->raw->vt == VT_BSTR
                           ? static_cast<int>(AnchorFromNames(AnsiFromBSTR(put->raw->bstrVal).c_str()))
                           : put->number,
                       1.0, 1.0, 1.0, 1.0);
        return S_OK;
    case 79:
        if (!put)
            SetVariantLong(result, wnd->m_controlId);
        return S_OK;
    case 80:
        if (!put)
            SetVariantLong(result, wnd->m_commandId);
        else
            wnd->m_commandId = put->number;
        return S_OK;
    case 81:
        if (!put)
            SetVariantLong(result, m_dragState);
        else
            m_dragState = put->number;
        return S_OK;
    default: break;
    }
    // Ids 52 to 65 belong to the menu. Whatever is left, unknown ids included, goes to
    // GeometryProperty, so a new property needs a case above or a place in one of those two.
    if (id >= 52 && id <= 65)
        return MenuProperty(id, put, item, result);
    return GeometryProperty(id, put, result);
}

HRESULT IWindow::GeometryProperty(DISPID id, const PutValue* put, VARIANT* result)
{
    CGWnd* wnd = GetWindow();
    // The 0 for a read is a placeholder; value is used only on the put paths.
    const int value = put ? put->number : 0;
    switch (id) {
    case 35:
        if (!put) {
            SetVariantLong(result, StoredOrCreate(wnd, wnd->m_left, wnd->m_createLeft, 0));
        } else {
            // A put goes two ways: the window is moved, and the owner form's record of the
            // coordinate is updated. The top, width and height cases keep the same pair.
            wnd->SetLeftAndMove(value);
            wnd->StoreLeftInForm(value);
        }
        return S_OK;
    case 36:
        if (!put) {
            SetVariantLong(result, StoredOrCreate(wnd, wnd->m_top, wnd->m_createTop, 1));
        } else {
            wnd->SetTopAndMove(value);
            wnd->StoreTopInForm(value);
        }
        return S_OK;
    case 37:
    case 38:
        if (!put) {
            SetVariantLong(result, id == 37 ? StoredOrCreate(wnd, wnd->m_width, wnd->m_createWidth, 2)
                                            : wnd->GetClientSize().cx);
        } else {
            // Ids 37 and 39 are outer sizes, 38 and 40 client sizes. The setters take outer sizes,
            // so the frame is added first: a client width of 800 with a 16 pixel frame moves the
            // window to 816 and stores 816 in the form.
            const int width = id == 37 ? value : value + FrameExtra(wnd->GetSafeHwnd()).cx;
            wnd->SetWidthAndMove(width);
            wnd->StoreWidthInForm(width);
        }
        return S_OK;
    case 39:
    case 40:
        if (!put) {
            SetVariantLong(result, id == 39 ? StoredOrCreate(wnd, wnd->m_height, wnd->m_createHeight, 3)
                                            : wnd->GetClientSize().cy);
        } else {
            const int height = id == 39 ? value : value + FrameExtra(wnd->GetSafeHwnd()).cy;
            wnd->SetHeightAndMove(height);
            wnd->StoreHeightInForm(height);
        }
        return S_OK;
    default: break;
    }
    // The limits: a positive limit the window is beyond moves it there.
    struct Limit {
        // One row describes a limit: field holds the limit, current and create are the stored and
        // creation values of the coordinate it bounds, which is that coordinate's index in
        // StoredOrCreate, maximum tells the direction, and apply moves the window.
        DISPID id;
        int CGWnd::*field;
        int CGWnd::*current;
        int CGWnd::*create;
        int which;
        bool maximum;
        BOOL (CGWnd::*apply)(int);
    };
    // The maximum and minimum of a coordinate share current, create, which and apply, and differ
    // in field and maximum. Keep which in step with the members: 0 left, 1 top, 2 width, 3 height.
    static const Limit kLimits[] = {
        {67, &CGWnd::m_maxHeight, &CGWnd::m_height, &CGWnd::m_createHeight, 3, true, &CGWnd::SetHeightAndMove},
        {68, &CGWnd::m_minHeight, &CGWnd::m_height, &CGWnd::m_createHeight, 3, false, &CGWnd::SetHeightAndMove},
        {69, &CGWnd::m_maxWidth, &CGWnd::m_width, &CGWnd::m_createWidth, 2, true, &CGWnd::SetWidthAndMove},
        {70, &CGWnd::m_minWidth, &CGWnd::m_width, &CGWnd::m_createWidth, 2, false, &CGWnd::SetWidthAndMove},
        {71, &CGWnd::m_maxLeft, &CGWnd::m_left, &CGWnd::m_createLeft, 0, true, &CGWnd::SetLeftAndMove},
        {72, &CGWnd::m_maxTop, &CGWnd::m_top, &CGWnd::m_createTop, 1, true, &CGWnd::SetTopAndMove},
        {73, &CGWnd::m_minLeft, &CGWnd::m_left, &CGWnd::m_createLeft, 0, false, &CGWnd::SetLeftAndMove},
        {74, &CGWnd::m_minTop, &CGWnd::m_top, &CGWnd::m_createTop, 1, false, &CGWnd::SetTopAndMove},
    };
    for (const Limit& limit : kLimits) {
        if (limit.id != id)
            continue;
        if (!put) {
            SetVariantLong(result, wnd->*limit.field);
            return S_OK;
        }
        wnd->*limit.field = value;
        const int current = StoredOrCreate(wnd, wnd->*limit.current, wnd->*limit.create, limit.which);
        // With a height of 400, a maximum of 300 shrinks the window to 300 and one of 500 leaves
        // it. Zero or less is stored but moves nothing. Unlike a direct put, the corrected
        // coordinate is not written to the form here.
        if (value > 0 && (limit.maximum ? value < current : value > current))
            (wnd->*limit.apply)(value);
        return S_OK;
    }
    // An id found in neither the switch nor the table ends here with S_OK, its result untouched.
    return S_OK;
}
