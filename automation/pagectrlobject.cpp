/*
 * Puts a tab control and its single pages within reach of scripts as two kinds of Automation
 * object: names become numeric dispids, and the range of a dispid decides whether a call reads,
 * writes or runs something. The control's object works on the wrapped CTabCtrl and hands out page
 * objects. A page object keeps the control's pointer and a page id, and looks the tab up again
 * whenever one of its own members is invoked, so a tab or control that has gone is reported as
 * OLE_E_BLANK. Puts go into the control or the tab's record, and many of them measure or repaint
 * afterwards. Taking a control off a page empties its entry but keeps the slot, so the indexes of
 * the other entries hold.
 */
#include "automation/pagectrlobject.h"

#include <algorithm>
#include <new>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/treeformat.h"
#include "automation/variantout.h"
#include "core/base/object.h"
#include "core/value/evalvalue.h"
#include "core/value/oleobject.h"
#include "forms/controls/tabctrlform.h"
#include "forms/events.h"
#include "forms/vocabulary.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/framework/formslink.h"

const IID IID_IPageCtrl = {0xD3098E24, 0xEAC5, 0x464F, {0xB1, 0xAD, 0xC8, 0xAA, 0x21, 0x41, 0x31, 0x28}};
const IID IID_IPageCtrlItem = {0x75382877, 0xD085, 0x43BA, {0x94, 0x55, 0xC6, 0x84, 0x53, 0x78, 0xE5, 0x8E}};

namespace {

constexpr int kEventActivatePageId = kEventActivatePage;
constexpr int kEventClosePageId = 75;
constexpr int kEventClickButtonId = 76;
// Dispids from here up to 199999 stand for the controls of a page by index, so 100003 is the entry
// at index 3.
constexpr DISPID kPageControlBase = 100000;

// InvokeMember recognises these members by the ranges 650 to 669 and 1650 to 1651. A name added
// with a dispid outside them would resolve and then be passed on to IObject, unless that test is
// widened too.
const DispatchName kPageNames[] = {
    {"controls", 650},
    {"id", 651},
    {"text", 652},
    {"tooltip", 653},
    {"tooltipclosebutton", 654},
    {"fontname", 655},
    {"fontsize", 656},
    {"fontbold", 657},
    {"fontitalic", 658},
    {"fontcharset", 659},
    {"image", 660},
    {"alignment", 661},
    {"active", 662},
    {"enabled", 663},
    {"visible", 664},
    {"closable", 665},
    {"highlight", 666},
    {"width", 667},
    {"fontunderline", 668},
    {"fontstrikeout", 669},
    {"addcontrol", 1650},
    {"removecontrol", 1651},
};

// Gives null for anything but a plain VT_DISPATCH that holds one of the program's own objects. A
// foreign Automation object fails the cast and also gives null.
IObject* ObjectOfArgument(const VARIANT& v)
{
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return nullptr;
    return dynamic_cast<IObject*>(v.pdispVal);
}

// An entry that is missing or has no object becomes a VT_DISPATCH with a null pointer, not an
// error. Otherwise a reference is added for the variant, which gives it up when it is cleared.
void SetVariantEntryObject(VARIANT* out, const CTabItem* entry)
{
    IUnknown* object = entry ? entry->Object() : nullptr;
    VariantClear(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = object ? dynamic_cast<IDispatch*>(object) : nullptr;
    if (out->pdispVal)
        out->pdispVal->AddRef();
}

}  // namespace

// Four types have an entry kind of their own and the rest of 1 to 18 count as windows: 7 gives
// kWindow, 19 gives 0. Callers take 0 to mean that the object cannot be placed on a page.
int32_t PageEntryKindOfType(int32_t type)
{
    switch (type) {
    case 5: return CTabItem::kLabel;
    case 6: return CTabItem::kGroupBox;
    case 12: return CTabItem::kPicture;
    case 13: return CTabItem::kSeparator;
    default: return type >= 1 && type <= 18 ? CTabItem::kWindow : 0;
    }
}

// ---- the page control ---------------------------------------------------------

CoIPageCtrl::CoIPageCtrl()
{
    m_classIID = IID_IPageCtrl;
    m_controlType = kControlPageFrame;
    m_className = "PAGEFRAME";
}

bool CoIPageCtrl::Answers(REFIID iid) const
{
    return iid == IID_IPageCtrl || IWindow::Answers(iid);
}

const CoIControlObject::MemberName* CoIPageCtrl::OwnNames(int32_t* count) const
{
    // InvokeOwn sends 750 to 766 to Property and 1750 to 1757 to Method, so a new member needs a
    // dispid in the range of its kind, or that dispatch must grow with it.
    static const MemberName kNames[] = {
        {"pagescount", 750},      {"pages", 751},       {"imageset", 752},         {"imagesetname", 753},
        {"imagewidth", 754},      {"imageheight", 755}, {"pageposition", 756},     {"pageindex", 757},
        {"activepage", 758},      {"closeimage", 759},  {"closeactiveimage", 760}, {"position", 761},
        {"style", 762},           {"tabheight", 763},   {"justified", 764},        {"allowdraganddrop", 765},
        {"activatetimeout", 766}, {"addcontrol", 1750}, {"removecontrol", 1751},   {"addpage", 1752},
        {"removepage", 1753},     {"repospages", 1754}, {"onactivatepage", 1755},  {"onclosepage", 1756},
        {"onclickbutton", 1757},
    };
    *count = static_cast<int32_t>(std::size(kNames));
    return kNames;
}

CTabCtrl* CoIPageCtrl::Pages() const
{
    return WrappedAs<CTabCtrl>();
}

HRESULT CoIPageCtrl::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CTabCtrl* pages = Pages();
    // The wrapped control has to be there as a CTabCtrl before any member can work.
    if (!pages)
        return SetError(OLE_E_BLANK);
    // Properties receive the raw parameters, because the indexed ones must find the page id among
    // them. Methods get their arguments split up first.
    if (id >= 750 && id <= 766)
        return Property(pages, id, put, params, result);
    MemberArgs a;
    if (!SplitMemberArgs(params, false, &a))
        return SetError(E_INVALIDARG);
    if (id >= 1750 && id <= 1757)
        return Method(pages, id, a, result);
    return S_OK;
}

HRESULT CoIPageCtrl::Property(CTabCtrl* pages, DISPID id, const ControlPut& put, DISPPARAMS* params, VARIANT* result)
{
    const int32_t n = put.integer;
    // The indexed members take the page id.
    if (id == 751 || id == 756 || id == 757) {
        // A get carries the page id alone, a put the page id and the new value.
        if (params->cArgs != (put.put ? 2u : 1u))
            return SetError(E_INVALIDARG);
        // In a put the id is taken from the position recorded for it, since the new value is in
        // the same array; otherwise it is the first element.
        const int32_t pageId = VariantToInt(&params->rgvarg[put.put && put.positionCount ? put.positions[0] : 0]);
        const int32_t value = put.integer;
        if (id == 751) {
            // The list of pages cannot be assigned: a put is accepted and ignored.
            if (put.put)
                return S_OK;
            void* made = nullptr;
            if (FAILED(ObjectFactory(IID_IPageCtrlItem, &made)) || !made)
                return SetError(E_OUTOFMEMORY);
            // The factory's void pointer is read as an IDispatch, so the cast has to start from
            // that base and go down step by step. A direct cast from void* would skip the pointer
            // adjustment that multiple inheritance may need.
            auto* page = static_cast<CoIPageCtrlItem*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
            // The page id is not checked here. An id without a tab still gives an object, and its
            // own members then fail with OLE_E_BLANK.
            page->Bind(pages, pageId);
            page->SetEvaluator(GetEvaluator());
            VariantClear(result);
            result->vt = VT_DISPATCH;
            result->pdispVal = static_cast<IDispatch*>(made);  // the factory's reference
            return S_OK;
        }
        if (id == 756) {
            if (put.put)
                pages->MoveTabToPosition(pageId, value);
            else
                SetVariantLong(result, pages->GetTabPosition(pageId));
            return S_OK;
        }
        int index = -1;
        // A read gives the index reported by FindTab, or -1 when there is no such page.
        if (put.put)
            pages->MoveTab(pageId, value);
        else
            SetVariantLong(result, pages->FindTab(pageId, &index) ? index : -1);
        return S_OK;
    }
    if (!put.put) {
        switch (id) {
        case 750: SetVariantLong(result, pages->GetTabCount()); break;
        case 752: SetVariantLong(result, pages->m_pictureSet); break;
        case 753: return ImageSetNameResult(pages->m_pictureSet, result);
        case 754: SetVariantLong(result, pages->m_pictureWidth); break;
        case 755: SetVariantLong(result, pages->m_pictureHeight); break;
        case 758: {
            // The control keeps its selection as an index, while scripts work with page ids, so
            // the tab is looked up. With no current tab the answer is -1.
            const CTabRecord* current = pages->GetTab(pages->GetCurSel());
            SetVariantLong(result, current ? current->id : -1);
            break;
        }
        case 761: SetVariantLong(result, pages->m_placement); break;
        case 762: SetVariantLong(result, pages->m_style); break;
        case 764: SetVariantBool(result, pages->m_equalWidths); break;
        case 766: SetVariantLong(result, static_cast<int32_t>(pages->m_dragOverDelay)); break;
        // The properties not listed here are those that only a form's page control has; the put
        // below ends the same way.
        default: return FormSetting(pages, id, put, result);
        }
        return S_OK;
    }
    switch (id) {
    case 750: SetVariantLong(result, pages->GetTabCount()); break;
    case 752:
    case 753:
        // Either property takes the image set by text or by number: a string goes through
        // ImageSetOfArgument, anything else is used as an integer. The widths are computed again
        // before the repaint, because tabs may carry pictures from the set.
        pages->m_pictureSet = put.value->vt == VT_BSTR ? ImageSetOfArgument(*put.value) : n;
        pages->CalcTabWidth();
        pages->Invalidate(FALSE);
        break;
    case 754: pages->m_pictureWidth = n; break;
    case 755: pages->m_pictureHeight = n; break;
    case 758: pages->ActivatePage(n); break;
    case 761:
        // Other values are ignored without an error and the old setting stays.
        if (n == 0 || n == 1) {
            pages->m_placement = n;
            pages->Invalidate(FALSE);
        }
        break;
    case 762:
        if (n == 0 || n == 1) {
            pages->m_style = n;
            pages->Invalidate(FALSE);
        }
        break;
    case 764: pages->SetJustified(put.IsTrue()); break;
    // The field is unsigned, so -5 stored directly would become a delay of 4294967291; it is
    // raised to 0 first.
    case 766: pages->m_dragOverDelay = static_cast<UINT>(std::max(n, 0)); break;
    default: return FormSetting(pages, id, put, result);
    }
    return S_OK;
}

// Close images, tab height and dragging: settings of a form's page control.
HRESULT CoIPageCtrl::FormSetting(CTabCtrl* pages, DISPID id, const ControlPut& put, VARIANT* result)
{
    // The class of the control decides. A plain CTabCtrl has no such fields, and the caller gets
    // E_NOTIMPL with a text.
    auto* form = dynamic_cast<CFormTabCtrl*>(pages);
    if (!form)
        return SetErrorWithText(E_NOTIMPL, "Свойство есть только у закладок формы.");
    // The three integer settings share one read and write path below through this pointer. The
    // logical one is handled in its own case and returns from there.
    int32_t* number = nullptr;
    switch (id) {
    case 759: number = &form->m_closeImage; break;
    case 760: number = &form->m_closeActiveImage; break;
    case 763: number = &form->m_tabHeight; break;
    case 765:
        if (put.put)
            form->m_allowDragAndDrop = put.IsTrue();
        else
            SetVariantBool(result, form->m_allowDragAndDrop);
        return S_OK;
    default: return S_OK;
    }
    if (!put.put) {
        SetVariantLong(result, *number);
        return S_OK;
    }
    *number = put.integer;
    // New close images lead to new tab widths, while a tab height is just stored.
    if (id != 763)
        form->CalcTabWidth();
    return S_OK;
}

HRESULT CoIPageCtrl::Method(CTabCtrl* pages, DISPID id, const MemberArgs& a, VARIANT* result)
{
    switch (id) {
    case 1750: {
        if (a.count < 2 || a[1].vt != VT_DISPATCH)
            return SetError(E_INVALIDARG);
        IObject* object = ObjectOfArgument(a[1]);
        // An argument that is not an IObject passes this check with kind 1 and ends as a false
        // result below. An IObject whose type cannot go on a page is an error.
        const int32_t kind = object ? PageEntryKindOfType(object->GetControlType()) : 1;
        if (kind == 0)
            return SetError(E_INVALIDARG);
        bool added = false;
        // The entry needs a live wrapped control. The object is handed over through its IDispatch
        // base, the same base from which removecontrol starts its search. The optional third
        // argument counts as true when left out.
        if (object && object->GetWrapped())
            added = pages->AddPageControl(a.Int(0, 0),
                                          CTabItem(kind, object->GetWrapped(), object->GetName().GetText(), true,
                                                   static_cast<IDispatch*>(object)),
                                          a.Bool(2, true));
        SetVariantBool(result, added);
        return S_OK;
    }
    case 1751: {
        if (a.count != 2 || a[1].vt != VT_DISPATCH)
            return SetError(E_INVALIDARG);
        CTabRecord* page = pages->FindTab(a.Int(0, 0));
        if (!page)
            return SetError(E_INVALIDARG);
        const int at = pages->FindPageControl(page->id, static_cast<IUnknown*>(a[1].pdispVal));
        // The entry stays in the list with no control, so later entries keep their indexes. A
        // control that is not on the page changes nothing and is not an error.
        if (at >= 0)
            page->items[static_cast<size_t>(at)].control = nullptr;
        return S_OK;
    }
    case 1752:
        if (a.count != 2 || !a.IsText(1))
            return SetError(E_INVALIDARG);
        SetVariantBool(result,
                       pages->AddTab(a.Int(0, 0), TextOfVariant(a[1]).c_str(), nullptr, 0, nullptr, -1, false, false));
        return S_OK;
    case 1753:
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        pages->RemoveTab(a.Int(0, 0), false);
        return S_OK;
    case 1754: pages->CalcTabWidth(); return S_OK;
    default: break;
    }
    // The page events, fired on the form; the script's result is the member's.
    if (a.count != (id == 1755 ? 2 : 1))
        return SetError(E_INVALIDARG);
    // The form may have been destroyed before its page control, so the pointer is tested before
    // use. Without a live form no event can be fired and the answer is S_FALSE.
    CGWnd* receiver = IsLiveObject(pages->m_ownerForm) ? pages->m_ownerForm : nullptr;
    if (!receiver)
        return S_FALSE;
    const char* name = pages->m_objectName.GetText();
    // An event that does not run leaves no result, not an earlier one.
    receiver->m_eventResult.Clear();
    if (id == 1755)
        FireEventArgs2(receiver, kEventActivatePageId, GetDispatch(), name, a.Int(0, 0), a.Bool(1, false) ? 1 : 0);
    else
        FireEventArg1(receiver, id == 1756 ? kEventClosePageId : kEventClickButtonId, GetDispatch(), name, a.Int(0, 0));
    // The event's script may have closed the form, so it is tested again before its result is
    // read. If it is gone, the member's result stays as it was.
    if (IsLiveObject(receiver))
        EvalValueToVariant(&receiver->m_eventResult, result);
    return S_OK;
}

// ---- one page -----------------------------------------------------------------

CoIPageCtrlItem::CoIPageCtrlItem()
{
    m_classIID = IID_IPageCtrlItem;
}

bool CoIPageCtrlItem::Answers(REFIID iid) const
{
    return iid == IID_IPageCtrlItem || IObject::Answers(iid);
}

// Stores the pair without looking for the tab. The cached record is dropped, because it belongs to
// the previous binding.
void CoIPageCtrlItem::Bind(CTabCtrl* pages, int32_t pageId)
{
    m_pages = pages;
    m_pageId = pageId;
    m_page = nullptr;
}

// Looks the record up anew on every call, since a pointer kept from an earlier one could outlive
// its tab. The control is tested for life before it is touched. On failure the error text is set
// here and the callers return OLE_E_BLANK.
CTabRecord* CoIPageCtrlItem::CheckBinding()
{
    m_page = m_pages && IsLiveObject(m_pages) ? m_pages->FindTab(m_pageId) : nullptr;
    if (!m_page)
        SetErrorWithText(OLE_E_BLANK, "Объект не был корректно инициализирован.");
    return m_page;
}

// The page's own members come first, then the names of its controls, then the members of IObject.
// A control named "text" is therefore hidden by the property and has to be reached through
// controls.
HRESULT CoIPageCtrlItem::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (FindOwnDispatchIds(kPageNames, names, count, ids))
        return S_OK;
    // A control of the page by its name.
    if (names && count >= 1 && m_pages && IsLiveObject(m_pages) && m_pages->FindTab(m_pageId)) {
        const int at = m_pages->FindPageControl(m_pageId, AnsiFromBSTR(names[0]).c_str());
        if (at >= 0) {
            // The control at index 2 gets 100002. Names after the first are parameter names, which
            // such a member does not have, so they are marked unknown. Removing a control keeps
            // its slot and so does not shift ids already given out.
            ids[0] = kPageControlBase + at;
            for (UINT i = 1; i < count; ++i)
                ids[i] = DISPID_UNKNOWN;
            return S_OK;
        }
    }
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

HRESULT CoIPageCtrlItem::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // Checked before the dispid is cut to its member number.
    if (id >= kPageControlBase && id < 2 * kPageControlBase) {
        SetError(S_OK);
        CTabRecord* page = CheckBinding();
        if (!page)
            return OLE_E_BLANK;
        const size_t at = static_cast<size_t>(id - kPageControlBase);
        // An index past the end of the list gives a null object, not an error.
        SetVariantEntryObject(result, at < page->items.size() ? &page->items[at] : nullptr);
        return S_OK;
    }
    const bool own = (id >= 650 && id <= 669) || id == 1650 || id == 1651;
    if (!own)
        return IObject::InvokeMember(id, flags, params, result);
    // Reversed only after foreign members have gone to IObject, which thus gets the arguments in
    // the order they came. From here on index 0 is the first argument as written.
    ReverseVariantArgs(params);
    if (flags & DISPATCH_PROPERTYPUTREF)
        return SetError(E_INVALIDARG);
    // Clears the error of an earlier call. It has to come before CheckBinding, or it would wipe
    // out the message set there.
    SetError(S_OK);
    CTabRecord* page = CheckBinding();
    if (!page)
        return OLE_E_BLANK;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    MemberArgs a;
    if (!SplitMemberArgs(params, put, &a))
        return SetError(E_INVALIDARG);
    // Among the page's own dispids only the two methods are this high.
    if (id >= 1650)
        return Method(page, id, a, result);
    return Property(page, id, put, a, result);
}

HRESULT CoIPageCtrlItem::Property(CTabRecord* page, DISPID id, bool put, const MemberArgs& a, VARIANT* result)
{
    if (id == 650) {
        if (put)
            return S_OK;
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        const CTabItem* entry = nullptr;
        // Text is looked up as a control name, anything else is taken as an index from 0. Neither
        // a miss nor an index out of range is an error: the entry stays null and the caller gets a
        // null object.
        if (a.IsText(0)) {
            const int at = m_pages->FindPageControl(page->id, TextOfVariant(a[0]).c_str());
            entry = at >= 0 ? &page->items[static_cast<size_t>(at)] : nullptr;
        } else {
            // By index also when the entry lost its control.
            const int32_t at = a.Int(0, -1);
            entry = at >= 0 && at < static_cast<int32_t>(page->items.size()) ? &page->items[static_cast<size_t>(at)]
                                                                             : nullptr;
        }
        SetVariantEntryObject(result, entry);
        return S_OK;
    }
    if ((id >= 655 && id <= 659) || id == 668 || id == 669)
        return Font(page, id, put, a, result);
    const bool takesText = id == 652 || id == 653 || id == 654;
    // Texts are not converted from other types: assigning the number 5 to the caption is refused.
    if (put && takesText && a.value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    const int32_t n = put ? PutInteger(*a.value) : 0;
    // The new value is touched only in a put. A VT_BOOL counts as true when it equals
    // VARIANT_TRUE, which is -1; other types go through PutBoolean.
    const bool on = put && a.value->vt == VT_BOOL ? a.value->boolVal == VARIANT_TRUE : put && PutBoolean(*a.value);
    if (!put) {
        switch (id) {
        case 651: SetVariantLong(result, page->id); break;
        case 652: SetVariantText(result, page->caption.GetText()); break;
        case 653: SetVariantText(result, page->tooltip.GetText()); break;
        case 654: SetVariantText(result, page->closeTooltip.GetText()); break;
        case 660: SetVariantLong(result, page->picture); break;
        case 661: SetVariantLong(result, page->picturePosition); break;
        case 662: SetVariantBool(result, page->selected); break;
        case 663: SetVariantBool(result, page->enabled); break;
        case 664: SetVariantBool(result, page->visible); break;
        case 665: SetVariantBool(result, page->hasClose); break;
        case 666: SetVariantBool(result, page->highlight); break;
        case 667: SetVariantLong(result, page->width); break;
        default: break;
        }
        return S_OK;
    }
    switch (id) {
    case 651: page->id = n; break;
    case 652:
        page->caption = TextOfVariant(*a.value).c_str();
        // The caption takes up room in the tab, so the tab is measured again. The same holds for
        // the picture, its position and the close button, but not for the tooltips.
        m_pages->MeasureTab(*page);
        break;
    case 653: page->tooltip = TextOfVariant(*a.value).c_str(); break;
    case 654: page->closeTooltip = TextOfVariant(*a.value).c_str(); break;
    case 660:
        page->picture = n;
        m_pages->MeasureTab(*page);
        break;
    case 661:
        // The position may be given by name or by number, and either is forced into 0 to 8: 12
        // becomes 8 and -3 becomes 0.
        page->picturePosition =
            std::clamp(a.value->vt == VT_BSTR ? AlignmentFromName(TextOfVariant(*a.value).c_str()) : n, 0, 8);
        m_pages->MeasureTab(*page);
        break;
    case 662: page->selected = on; break;
    case 663: page->enabled = on; break;
    case 664: page->visible = on; break;
    case 665:
        page->hasClose = on;
        m_pages->MeasureTab(*page);
        break;
    case 666: page->highlight = on; break;
    // A width is set through the control by page id instead of being written into the record here.
    case 667: m_pages->SetTabWidth(page->id, n); break;
    default: break;
    }
    return S_OK;
}

// The tab's own font: face, size, weight above 699 as bold, italic,
// character set, underline and strike-out; a put measures the tab again.
HRESULT CoIPageCtrlItem::Font(CTabRecord* page, DISPID id, bool put, const MemberArgs& a, VARIANT* result)
{
    // References into the tab's record, so the changes below apply to that tab directly, with no
    // copy to store back.
    CGFontInfo& font = page->font;
    LOGFONTA& lf = font.m_logFont;
    if (!put) {
        switch (id) {
        case 655: SetVariantText(result, font.GetFaceName().c_str()); break;
        case 656: SetVariantLong(result, font.m_points); break;
        case 657: SetVariantBool(result, lf.lfWeight > 699); break;
        case 658: SetVariantBool(result, lf.lfItalic != 0); break;
        case 659: SetVariantLong(result, lf.lfCharSet); break;
        case 668: SetVariantBool(result, lf.lfUnderline != 0); break;
        case 669: SetVariantBool(result, lf.lfStrikeOut != 0); break;
        default: break;
        }
        return S_OK;
    }
    if (id == 655 && a.value->vt != VT_BSTR)
        return SetError(E_INVALIDARG);
    // Reads have returned by now, so a.value is the value being put. As with the other page
    // properties, a VT_BOOL is compared with VARIANT_TRUE.
    const bool on = a.value->vt == VT_BOOL ? a.value->boolVal == VARIANT_TRUE : PutBoolean(*a.value);
    switch (id) {
    case 655: font.SetFaceName(TextOfVariant(*a.value).c_str()); break;
    case 656: font.SetPointSize(PutInteger(*a.value)); break;
    case 657: font.SetBold(on); break;
    case 658: lf.lfItalic = on ? 1 : 0; break;
    case 659: font.SetCharSet(PutInteger(*a.value)); break;
    case 668: font.SetUnderline(on); break;
    case 669: lf.lfStrikeOut = on ? 1 : 0; break;
    default: break;
    }
    // The metrics are brought up to date first, so that measuring the tab works with the changed
    // font.
    font.UpdateMetrics();
    m_pages->MeasureTab(*page);
    return S_OK;
}

HRESULT CoIPageCtrlItem::Method(CTabRecord* page, DISPID id, const MemberArgs& a, VARIANT* result)
{
    if (id == 1650) {
        if (a.count < 1 || a[0].vt != VT_DISPATCH)
            return SetError(E_INVALIDARG);
        IObject* object = ObjectOfArgument(a[0]);
        // An argument that is not an IObject, or is one of an unsuitable type, has kind 0 here. It
        // gives a false result and not an error.
        const int32_t kind = object ? PageEntryKindOfType(object->GetControlType()) : 0;
        bool added = false;
        if (object && kind && object->GetWrapped())
            added = m_pages->AddPageControl(page->id,
                                            CTabItem(kind, object->GetWrapped(), object->GetName().GetText(), true,
                                                     static_cast<IDispatch*>(object)),
                                            a.Bool(1, true));
        SetVariantBool(result, added);
        return S_OK;
    }
    if (a.count != 1)
        return SetError(E_INVALIDARG);
    int at = -1;
    // The control may be named by its object, by its name or by its index. The first two give a
    // negative index when nothing is found, and a missing number defaults to -1.
    if (a[0].vt == VT_DISPATCH)
        at = m_pages->FindPageControl(page->id, static_cast<IUnknown*>(a[0].pdispVal));
    else if (a.IsText(0))
        at = m_pages->FindPageControl(page->id, TextOfVariant(a[0]).c_str());
    else
        at = a.Int(0, -1);
    // One range test covers both a failed search and an index given out of range; in either case
    // nothing changes and the call succeeds. A hit loses its control but keeps its slot.
    if (at >= 0 && at < static_cast<int>(page->items.size()))
        page->items[static_cast<size_t>(at)].control = nullptr;
    return S_OK;
}
