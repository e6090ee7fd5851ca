// IWindow: the menu properties, the shared methods and the event methods.
#include <string>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "automation/window.h"
#include "core/base/object.h"
#include "core/value/oleobject.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd.h"

namespace {

// Every field of a menu item but its bitmap, sub-menu and popup state.
void CopyMenuFields(const CGMenuItem& from, CGMenuItem* to)
{
    // Runs in both directions: from a list item to the scratch item, and back for methods 1010 and
    // 1014. The id is copied as well, so an item written from the scratch item takes over its id.
    to->m_id = from.m_id;
    to->m_text = from.m_text;
    to->m_hintText = from.m_hintText;
    to->m_grayed = from.m_grayed;
    to->m_default = from.m_default;
    to->m_disabled = from.m_disabled;
    to->m_checkMark = from.m_checkMark;
    to->m_separator = from.m_separator;
    to->m_bitmapId = from.m_bitmapId;
    to->m_image = from.m_image;
    to->m_disabledImage = from.m_disabledImage;
    to->m_parentId = from.m_parentId;
    to->m_imageList = from.m_imageList;
    to->m_transparency = from.m_transparency;
}

// The item at a position of the list; null outside it.
CGMenuItem* ItemInUse(CGMenuItems& items, int32_t index)
{
    return items.GetItem(index);
}

// Argument k counts from 0 in script order; a missing one gives the fallback, so callers need no
// count test for optional arguments.
int32_t IntArg(const DISPPARAMS* params, UINT k, int32_t fallback)
{
    return params->cArgs > k ? VariantToInt(&params->rgvarg[k]) : fallback;
}

bool BoolArg(const DISPPARAMS* params, UINT k, bool fallback)
{
    return params->cArgs > k ? VariantToBool(&params->rgvarg[k]) != VARIANT_FALSE : fallback;
}

// Without a window the point stays in screen coordinates.
POINT CursorInClient(HWND hwnd)
{
    POINT pt{};
    GetCursorPos(&pt);
    if (hwnd)
        ScreenToClient(hwnd, &pt);
    return pt;
}

}  // namespace

int32_t CurrentKeyState()
{
    // The high bit of GetKeyState means the key is down; the low bit is only its toggle state.
    // Ctrl and Alt held together give 1 + 4 = 5.
    int32_t state = 0;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        state |= 1;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        state |= 2;
    if (GetKeyState(VK_MENU) & 0x8000)
        state |= 4;
    return state;
}

CGImageList* IWindow::MenuImageList() const
{
    CMetaData* metadata = GetMetaData();
    if (metadata && metadata->GetResources())
        return &metadata->GetResources()->GetImageList();
    return GetWindow()->m_imageList;
}

HRESULT IWindow::MenuProperty(DISPID id, const PutValue* put, int32_t item, VARIANT* result)
{
    CGWnd* wnd = GetWindow();
    // Index -1 means the scratch item, and a change to it stays there until a method adds or
    // writes it to the list. Any other index reaches the list's item directly, so a put changes
    // the menu item at once.
    CGMenuItem* target = item == -1 ? &m_menuItem : ItemInUse(wnd->MenuItems(), item);
    if (!target) {
        if (put)
            return S_OK;  // an absent item takes nothing
        // A get on an absent item still answers with the type the property normally has: empty
        // text, false, -1 for the image set and the two image numbers, and 0 for the id, parent
        // and transparency.
        switch (id) {
        case 53:
        case 54:
        case 61: SetVariantText(result, ""); break;
        case 55:
        case 56:
        case 57:
        case 58:
        case 59: SetVariantBool(result, false); break;
        case 60:
        case 62:
        case 63: SetVariantLong(result, -1); break;
        default: SetVariantLong(result, 0); break;
        }
        return S_OK;
    }
    // This helper and the two after it serve one field type each. A null `put` means read into the
    // result, otherwise the field is written.
    const auto flagMember = [&](bool CGMenuItem::*field) {
        if (put)
            target->*field = put->flag;
        else
            SetVariantBool(result, target->*field);
        return S_OK;
    };
    const auto numberMember = [&](int CGMenuItem::*field) {
        if (put)
            target->*field = put->number;
        else
            SetVariantLong(result, target->*field);
        return S_OK;
    };
    const auto textMember = [&](CString CGMenuItem::*field) {
        // Reads the raw argument because PutValue::text is not filled for 53 and 54. The variant
        // type must therefore be checked as BSTR before this runs, as both cases do.
        if (put)
            target->*field = AnsiFromBSTR(put->raw->bstrVal).c_str();
        else
            SetVariantText(result, target->*field);
        return S_OK;
    };
    switch (id) {
    case 52: return numberMember(&CGMenuItem::m_id);
    case 53:
        if (put && put->raw->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        return textMember(&CGMenuItem::m_text);
    case 54:
        if (put && put->raw->vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        return textMember(&CGMenuItem::m_hintText);
    case 55: return flagMember(&CGMenuItem::m_default);
    case 56: return flagMember(&CGMenuItem::m_grayed);
    case 57: return flagMember(&CGMenuItem::m_disabled);
    case 58: return flagMember(&CGMenuItem::m_checkMark);
    case 59: return flagMember(&CGMenuItem::m_separator);
    case 60:
        // A put takes either the name of an image set, which is loaded and stored as its id, or
        // the id as a number. The name itself is kept only for the scratch item, as list items
        // have no field for it.
        if (put && put->raw->vt == VT_BSTR) {
            const std::string name = AnsiFromBSTR(put->raw->bstrVal);
            target->m_bitmapId = LoadImageSet(name.c_str());
            if (target == &m_menuItem)
                m_menuImageSetName = name.c_str();
            return S_OK;
        }
        return numberMember(&CGMenuItem::m_bitmapId);
    case 61:
        if (put) {
            // Stores the name alone; no set is loaded and m_bitmapId stays as it is. On a list
            // item the put is accepted without effect.
            if (target == &m_menuItem)
                m_menuImageSetName = AnsiFromBSTR(put->text).c_str();
            return S_OK;
        }
        if (target == &m_menuItem) {
            SetVariantText(result, m_menuImageSetName);
        } else {
            // A list item knows only the id of its set, so the name is looked up in the form's
            // metadata and is empty without metadata.
            CString name;
            CMetaData* metadata = GetMetaData();
            if (metadata)
                metadata->GetImageSetName(target->m_bitmapId, &name);
            SetVariantText(result, name);
        }
        return S_OK;
    case 62: return numberMember(&CGMenuItem::m_image);
    case 63: return numberMember(&CGMenuItem::m_disabledImage);
    case 64: return numberMember(&CGMenuItem::m_parentId);
    default: return numberMember(&CGMenuItem::m_transparency);
    }
}

// Makes the scratch item a copy of the list item, so later property puts without an index change
// the copy, not the menu. When the item is absent the scratch item keeps its old content. Unlike
// in MenuProperty, -1 does not mean the scratch item here.
HRESULT IWindow::CopyItemToCurrent(int32_t index)
{
    const CGMenuItem* item = ItemInUse(GetWindow()->MenuItems(), index);
    if (!item)
        return S_FALSE;
    CopyMenuFields(*item, &m_menuItem);
    CString name;
    CMetaData* metadata = GetMetaData();
    // The name is not part of the copied fields and must be refreshed with them, or it would still
    // belong to the previous item.
    m_menuImageSetName = metadata && metadata->GetImageSetName(item->m_bitmapId, &name) ? name : CString();
    return S_OK;
}

HRESULT IWindow::AddMenuItem(DISPPARAMS* params, VARIANT* result)
{
    const UINT argc = params->cArgs;
    const VARIANT* args = params->rgvarg;
    // The arguments are text, id, hint text, five flags (default, grayed, disabled, check mark,
    // separator), image set, image, disabled image and parent id. Only the text is required. The
    // count is tested first so that args[0] is not read from an empty list.
    if (argc < 1 || argc > 12 || args[0].vt != VT_BSTR || (argc >= 3 && args[2].vt != VT_BSTR))
        return SetError(E_INVALIDARG);
    const std::string text = AnsiFromBSTR(args[0].bstrVal);
    const std::string param = argc >= 3 ? AnsiFromBSTR(args[2].bstrVal) : std::string();
    std::string setName;
    int32_t set = 0;
    if (argc >= 9) {
        // The ninth argument can be a set name, loaded here, or a set id used as given. Left out,
        // the id is 0.
        if (args[8].vt == VT_BSTR) {
            setName = AnsiFromBSTR(args[8].bstrVal);
            set = LoadImageSet(setName.c_str());
        } else {
            set = VariantToInt(&args[8]);
        }
    }
    CGMenuItemSpec spec;
    spec.text = text.c_str();
    spec.id = IntArg(params, 1, 0);
    spec.hintText = param.c_str();
    spec.isDefault = BoolArg(params, 3, false);
    spec.grayed = BoolArg(params, 4, false);
    spec.disabled = BoolArg(params, 5, false);
    spec.checkMark = BoolArg(params, 6, false);
    spec.separator = BoolArg(params, 7, false);
    spec.bitmapId = set;
    spec.image = IntArg(params, 9, 0);
    spec.disabledImage = IntArg(params, 10, 0);
    spec.parentId = IntArg(params, 11, 0);
    spec.imageList = MenuImageList();
    spec.transparency = -2;
    const int32_t index = GetWindow()->MenuItems().AddItem(spec);
    // The index is handed back even when it is negative, so a script sees the failure in the value
    // as well as in S_FALSE.
    SetVariantLong(result, index);
    if (index < 0)
        return S_FALSE;
    return CopyItemToCurrent(index);
}

HRESULT IWindow::MenuMethod(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    CGWnd* wnd = GetWindow();
    CGMenuItems& items = wnd->MenuItems();
    const UINT argc = params->cArgs;
    const auto needs = [&](UINT count) { return argc == count; };
    switch (id) {
    case 1001: return AddMenuItem(params, result);
    // Adds the scratch item to the list. The image list is taken afresh from MenuImageList rather
    // than from the scratch item, which may hold one copied from an earlier item or none after a
    // reset.
    case 1002: {
        CGMenuItemSpec spec;
        const std::string text = m_menuItem.m_text.GetText();
        const std::string hint = m_menuItem.m_hintText.GetText();
        spec.text = text.c_str();
        spec.id = m_menuItem.m_id;
        spec.hintText = hint.c_str();
        spec.isDefault = m_menuItem.m_default;
        spec.grayed = m_menuItem.m_grayed;
        spec.disabled = m_menuItem.m_disabled;
        spec.checkMark = m_menuItem.m_checkMark;
        spec.separator = m_menuItem.m_separator;
        spec.bitmapId = m_menuItem.m_bitmapId;
        spec.image = m_menuItem.m_image;
        spec.disabledImage = m_menuItem.m_disabledImage;
        spec.parentId = m_menuItem.m_parentId;
        spec.imageList = MenuImageList();
        spec.transparency = m_menuItem.m_transparency;
        const int32_t index = items.AddItem(spec);
        // The index tells the script whether the item was added: it is negative when it was not.
        SetVariantLong(result, index);
        if (index >= 0)
            CopyItemToCurrent(index);
        return S_FALSE;
    }
    case 1003:
        if (!needs(1))
            return SetError(E_INVALIDARG);
        {
            const int32_t wanted = VariantToInt(&params->rgvarg[0]);
            // RemoveItem's outcome is not used, so this lookup is what separates a removal (S_OK)
            // from an unknown id (S_FALSE).
            if (!items.FindItemById(wanted))
                return S_FALSE;
            items.RemoveItem(wanted);
            return S_OK;
        }
    case 1004:
        if (!needs(1))
            return SetError(E_INVALIDARG);
        return items.RemoveItemAt(VariantToInt(&params->rgvarg[0])) ? S_OK : S_FALSE;
    case 1005: items.Clear(); return S_OK;
    case 1006: return wnd->TrackFormPopupMenu() ? S_OK : S_FALSE;
    case 1007: wnd->DestroyPopupMenu(); return S_OK;
    case 1008:
        if (!needs(2))
            return SetError(E_INVALIDARG);
        wnd->SetMenuPosition(VariantToInt(&params->rgvarg[0]), VariantToInt(&params->rgvarg[1]));
        return S_OK;
    case 1009:
    case 1010: {
        if (!needs(1))
            return SetError(E_INVALIDARG);
        const int32_t wanted = VariantToInt(&params->rgvarg[0]);
        // Searches by item id, skipping free slots, and the first match wins. 1009 copies that
        // item to the scratch item and 1010 copies the other way, id included: with 7 as the
        // scratch id, calling 1010 for item 3 leaves that item with id 7.
        for (int32_t i = 0; i < items.GetCount(); ++i) {
            CGMenuItem* item = ItemInUse(items, i);
            if (!item || item->IsFree() || item->m_id != wanted)
                continue;
            if (id == 1009)
                return CopyItemToCurrent(i);
            CopyMenuFields(m_menuItem, item);
            return S_OK;
        }
        return S_FALSE;
    }
    case 1011:
        m_menuItem.Reset();
        // The set name is kept beside the item, not in it, so resetting the item alone would leave
        // the old name behind.
        m_menuImageSetName.Empty();
        return S_OK;
    // On an empty list the index is -1, which finds no item and gives S_FALSE.
    case 1012: return CopyItemToCurrent(items.GetCount() - 1);
    case 1013:
        if (!needs(1))
            return SetError(E_INVALIDARG);
        return CopyItemToCurrent(VariantToInt(&params->rgvarg[0]));
    default: {  // 1014
        if (!needs(1))
            return SetError(E_INVALIDARG);
        // The same write-back as 1010, but the item is chosen by its position in the list instead
        // of its id.
        CGMenuItem* item = ItemInUse(items, VariantToInt(&params->rgvarg[0]));
        if (!item)
            return S_FALSE;
        CopyMenuFields(m_menuItem, item);
        return S_OK;
    }
    }
}

HRESULT IWindow::ProcessMessages(DISPPARAMS* params)
{
    return PumpWaitingMessages(BoolArg(params, 0, false) ? TRUE : FALSE) ? S_OK : S_FALSE;
}

HRESULT IWindow::WindowMethod(DISPID id, WORD, DISPPARAMS* params, VARIANT* result)
{
    CGWnd* wnd = GetWindow();
    const HWND hwnd = wnd->GetSafeHwnd();
    const UINT argc = params->cArgs;
    VARIANT* args = params->rgvarg;
    // Splits the ids three ways: 1001-1014 go to MenuMethod, 1027 and up to EventMethod, and the
    // rest, with anchor (78), are handled below.
    if (id >= 1001 && id <= 1014)
        return MenuMethod(id, params, result);
    if (id >= 1027)
        return EventMethod(id, params, result);
    switch (id) {
    case 78: {  // anchor as a method
        // The upper limit also protects the array below: one argument for the flags and at most
        // four factors.
        if (argc < 1 || argc > 5)
            return SetError(E_INVALIDARG);
        const int flags = args[0].vt == VT_BSTR
                              ? static_cast<int>(AnchorFromNames(AnsiFromBSTR(args[0].bstrVal).c_str()))
                              : VariantToInt(&args[0]);
        // Factors left out stay 1.0. Called with flags and 0.5, the method passes 0.5, 1.0, 1.0,
        // 1.0.
        double factors[4] = {1.0, 1.0, 1.0, 1.0};
        for (UINT k = 1; k < argc; ++k) {
            const VARIANT& v = args[k];
            factors[k - 1] = v.vt == VT_R8 ? v.dblVal : v.vt == VT_R4 ? v.fltVal : VariantToInt(&v);
        }
        wnd->SetAnchor(flags, factors[0], factors[1], factors[2], factors[3]);
        return S_OK;
    }
    case 1015: return ProcessMessages(params);
    case 1016:
        if (argc != 2)
            return SetError(E_INVALIDARG);
        wnd->m_redirectKeys = VariantToBool(&args[0]) != VARIANT_FALSE ? TRUE : FALSE;
        // The handle arrives as a 32-bit integer, which is enough because Windows keeps handles
        // within 32 significant bits. Going through intptr_t sign-extends it to pointer width in a
        // 64-bit process.
        wnd->m_keyTarget = reinterpret_cast<HWND>(static_cast<intptr_t>(VariantToInt(&args[1])));
        return S_OK;
    case 1017: {
        const int32_t command = IntArg(params, 0, SW_SHOW);
        // A stored state of 1 (minimised) or 2 (maximised) takes precedence over the command
        // given.
        if (hwnd)
            ShowWindow(hwnd, wnd->m_windowState == 1   ? SW_SHOWMINIMIZED
                             : wnd->m_windowState == 2 ? SW_SHOWMAXIMIZED
                                                       : command);
        // The owner form is told even when no window exists yet; it goes by the command alone,
        // where 0 is SW_HIDE.
        if (wnd->m_ownerForm)
            wnd->m_ownerForm->SetControlVisible(wnd->m_objectName, command != 0 ? TRUE : FALSE);
        return S_OK;
    }
    case 1018: wnd->Invalidate(FALSE, FALSE); return S_OK;
    case 1019:
        if (argc < 1 || args[0].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        SetVariantLong(result, LoadImageSet(AnsiFromBSTR(args[0].bstrVal).c_str()));
        return S_OK;
    case 1020:
    case 1021: {
        if (argc != 0)
            return SetError(E_INVALIDARG);
        void* made = nullptr;
        const HRESULT hr = ObjectFactory(id == 1020 ? IID_IDataSource : IID_IDataCursor, &made);
        // The result must be emptied before its fields are overwritten, or a value in it would
        // leak. The new object's reference passes to the result, and whoever clears that releases
        // the object. On failure it holds a null object pointer beside the error code.
        VariantClear(result);
        result->vt = VT_DISPATCH;
        result->pdispVal = SUCCEEDED(hr) ? static_cast<IDispatch*>(made) : nullptr;
        return hr;
    }
    case 1022:
        if (argc < 1 || args[0].vt != VT_BSTR)
            return SetError(E_INVALIDARG);
        SetVariantBool(result, wnd->ApplyDescription(AnsiFromBSTR(args[0].bstrVal).c_str(), 0) != FALSE);
        return S_OK;
    case 1023:
        if (hwnd)
            ShowWindow(hwnd, SW_HIDE);
        return S_OK;
    case 1024:
        if (hwnd)
            ::SetFocus(hwnd);
        return S_OK;
    case 1025:
        // No argument counts as true and brings the window to the top; false sends it to the
        // bottom, where the two flags make the zero position and size ignored.
        if (BoolArg(params, 0, true))
            BringWindowToTop(hwnd);
        else
            wnd->SetWindowPosClamped(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        return S_OK;
    case 1026:
        wnd->SetRectClamped(IntArg(params, 0, -1), IntArg(params, 1, -1), IntArg(params, 2, -1), IntArg(params, 3, -1),
                            TRUE, TRUE);
        return S_OK;
    default: return S_OK;
    }
}

HRESULT IWindow::EventMethod(DISPID id, DISPPARAMS* params, VARIANT* result)
{
    struct EventOf {
        DISPID id;
        int event;
    };
    static const EventOf kEvents[] = {
        {1027, kEventAfterDeactivatePopup},
        {1028, kEventBeforeActivatePopup},
        {1029, kEventClick},
        {1030, kEventClose},
        {1031, kEventDblClick},
        {1032, kEventDestroy},
        {1033, kEventGotFocus},
        {1034, kEventInit},
        {1035, kEventInteractiveChange},
        {1036, kEventLostFocus},
        {1037, kEventMiddleClick},
        {1038, kEventRightClick},
        {1039, kEventMoved},
        {1040, kEventValid},
        {1041, kEventWhen},
        {1042, kEventActivate},
        {1043, kEventTimer},
        {1044, kEventResized},
        {1045, kEventHScrolled},
        {1046, kEventVScrolled},
        {1047, kEventKeyPress},
        {1048, kEventCommand},
        {1049, kEventMouseDown},
        {1050, kEventMiddleDown},
        {1051, kEventRightDown},
        {1052, kEventMouseUp},
        {1053, kEventMouseMove},
        {1054, kEventMouseEnter},
        {1055, kEventMouseLeave},
        {1056, kEventMenuSelected},
        {1057, kEventMouseWheel},
        {1058, kEventProgrammaticChange},
    };
    // WindowMethod passes on every id from 1027 up, so one missing from the table keeps -1 and
    // ends in S_FALSE below.
    int event = -1;
    for (const EventOf& entry : kEvents)
        if (entry.id == id)
            event = entry.event;
    CGWnd* wnd = GetWindow();
    const UINT argc = params->cArgs;
    // Activate has no default for its argument, which is read below without a count test. The text
    // of 1056 is likewise read as a BSTR there, hence both checks before anything fires.
    if (id == 1042 && argc != 1)
        return SetError(E_INVALIDARG);
    if (id == 1056 && argc >= 2 && params->rgvarg[1].vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    // The event runs on the form that owns the window, with this object as the sender. A window
    // without an owner form fires nothing.
    CGWnd* receiver = wnd->m_ownerForm;
    if (!receiver || event < 0)
        return S_FALSE;
    // An event that does not run leaves no result, not an earlier one.
    receiver->m_eventResult.Clear();
    IDispatch* sender = this;
    const char* name = wnd->m_objectName;
    const HWND hwnd = wnd->GetSafeHwnd();
    switch (id) {
    case 1042: FireEventArg1(receiver, event, sender, name, VariantToBool(&params->rgvarg[0]) != VARIANT_FALSE); break;
    case 1043: FireEventArg1(receiver, event, sender, name, IntArg(params, 0, 0)); break;
    case 1044: FireEventArgs2(receiver, event, sender, name, IntArg(params, 0, -1), IntArg(params, 1, -1)); break;
    case 1045:
    case 1046: FireEventArgs2(receiver, event, sender, name, IntArg(params, 0, 0), IntArg(params, 1, -1)); break;
    case 1047:
        // Without a second argument the modifiers held at this moment stand in for it; the mouse
        // and wheel events do the same.
        FireEventArgs2(receiver, event, sender, name, IntArg(params, 0, 0),
                       argc < 2 ? CurrentKeyState() : IntArg(params, 1, 0));
        break;
    case 1048:
        FireEventArgs3(receiver, event, sender, name, IntArg(params, 0, 0), IntArg(params, 1, 0), IntArg(params, 2, 0));
        break;
    case 1056: {
        const std::string text = argc >= 2 ? AnsiFromBSTR(params->rgvarg[1].bstrVal) : std::string();
        FireMenuSelectedEvent(receiver, event, sender, name, IntArg(params, 0, 0), text.c_str());
        break;
    }
    case 1057: {
        // The cursor is asked for only if a coordinate is missing, and each missing one is filled
        // by itself: with three arguments x is the script's and y comes from the cursor.
        const POINT pt = argc < 4 ? CursorInClient(hwnd) : POINT{};
        FireEventArgs4(receiver, event, sender, name, IntArg(params, 0, 0),
                       argc < 2 ? CurrentKeyState() : IntArg(params, 1, 0), IntArg(params, 2, pt.x),
                       IntArg(params, 3, pt.y));
        break;
    }
    default:
        // The mouse ids 1049-1055 share one form: key state, x and y. The other ids that get here
        // fire without arguments, and whatever the script passed is ignored.
        if (id >= 1049 && id <= 1055) {
            const POINT pt = argc < 3 ? CursorInClient(hwnd) : POINT{};
            FireEventArgs3(receiver, event, sender, name, argc == 0 ? CurrentKeyState() : IntArg(params, 0, 0),
                           IntArg(params, 1, pt.x), IntArg(params, 2, pt.y));
        } else {
            FireEvent(receiver, event, sender, name);
        }
        break;
    }
    // The handler may have destroyed the form, so its stored result is read only while the form
    // still exists; otherwise the caller's result stays empty. The window is not touched after the
    // event for that same reason.
    if (IsLiveObject(receiver))
        EvalValueToVariant(&receiver->m_eventResult, result);
    return S_OK;
}
