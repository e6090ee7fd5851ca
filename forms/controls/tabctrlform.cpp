/*
 * Builds the tabs and settings of a strip from a form description and lets the form's script
 * refuse tab changes, closings and button clicks. BeginDescription makes m_pending, SetProperty
 * fills it key by key, and EndDescription applies what had to wait and frees it. Part of a page's
 * data travels in m_pending, while its caption, tooltip, alignment and enabled state travel in the
 * DescriptionRecord. Apart from Page elements, a key is tried as a common key, then as an own key,
 * then as a window style key.
 */
#include "forms/controls/tabctrlform.h"

#include <string>

#include "core/base/object.h"
#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/events.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"

namespace {

// The page events the framework's list does not name.
constexpr int kEventClosePageNumber = 75;
constexpr int kEventClickButtonNumber = 76;

COLORREF PageColour(CGWnd* wnd, const char* value)
{
    CFormResources* resources = wnd->m_metadata ? wnd->m_metadata->GetResources() : nullptr;
    return ParseColorExpression(value, resources, wnd->m_metadata ? wnd->m_metadata->GetLocale() : 0);
}

}  // namespace

CFormTabCtrl::CFormTabCtrl()
{
    m_textFont.SetPointSize(8);
}

CFormTabCtrl::~CFormTabCtrl() = default;

BOOL CFormTabCtrl::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

BOOL CFormTabCtrl::BeginDescription(int)
{
    m_pending = std::make_unique<TabPageRecord>();
    return TRUE;
}

BOOL CFormTabCtrl::EndDescription(int)
{
    if (!m_pending)
        return FALSE;
    // The active page is looked up only now because its key may be read before the Page element
    // that adds the tab. An id without a tab leaves the selection alone.
    int index = -1;
    if (m_pending->activePageId != -1 && FindTab(m_pending->activePageId, &index))
        SetCurSel(index);
    if (m_pending->closeImage != -1)
        m_closeImage = m_pending->closeImage;
    if (m_pending->closeActiveImage != -1)
        m_closeActiveImage = m_pending->closeActiveImage;
    // Justified tabs share the width; the others keep their measured ones.
    if (m_equalWidths)
        CalcTabWidth();
    m_pending.reset();
    return TRUE;
}

bool CFormTabCtrl::AddPendingPage(const DescriptionRecord& record, CTagTextParser* reader)
{
    TabPageRecord& p = *m_pending;
    // An id of -1 asks for numbering by position: the counter went up when the element opened, so
    // the third Page gets 3.
    const int32_t id = p.pageId == -1 ? p.pageCounter : p.pageId;
    // Id 0 is the starting value of pageId, so it is exempt from the duplicate test and several
    // tabs may carry it. Any other repeated id stops the reader and drops the page.
    if (id != 0 && FindTab(id)) {
        if (reader)
            reader->Stop(("Страница с идентификатором " + std::to_string(id) + " уже есть").c_str());
        p.inPage = 0;
        return false;
    }
    const bool closable = p.closable > 0;
    const int alignment = record.alignment == -1 ? 0 : record.alignment;
    AddTab(id, record.text.GetText(), record.toolTip.GetText(), alignment, p.closeToolTip.GetText(), p.imageNumber,
           closable, m_hWnd != nullptr);
    // The record also carries the control's own keys, so its enabled value counts for the tab only
    // when this page gave Enabled.
    if (p.enabledGiven) {
        // The page added last is the one with the largest index.
        if (CTabRecord* tab = GetTab(GetTabCount() - 1))
            tab->enabled = record.enabled;
    }
    p.inPage = 0;
    return true;
}

void CFormTabCtrl::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    // This test must come before ApplyCommonWindowKey: inside an open Page, codes 12 and 32 would
    // otherwise change the whole control instead of one tab.
    const bool inPage = m_pending && m_pending->inPage;
    if (code == 12 || code == 32) {
        if (inPage) {
            if (code == 32)
                m_pending->enabledGiven = true;
            return;  // the page's own, kept in the record
        }
    }
    if (ApplyCommonWindowKey(this, code, r))
        return;
    switch (code) {
    case 5:
        m_flat = r.border ? FALSE : TRUE;
        SetFlatFrame(r.border ? TRUE : FALSE);
        break;
    case 6: SetBorderStyle(r.borderStyle); break;
    case 20: m_pictureSet = r.imageSet; break;
    case 22: m_pictureWidth = r.imageWidth; break;
    case 23: m_pictureHeight = r.imageHeight; break;
    case 38: m_allowDragAndDrop = r.allowDragAndDrop; break;
    default: break;  // Text stays in the record as the page caption
    }
}

bool CFormTabCtrl::ApplyOwnKey(const ControlKeyCall& call)
{
    // True means the key is known, even if its value was rejected, so SetProperty does not try it
    // again as a window style key.
    const char* key = call.key;
    TabPageRecord* p = m_pending.get();
    if (SameTextNoCase(key, "Style")) {
        if (call.integer == 0 || call.integer == 1) {
            m_style = call.integer;
            Invalidate(FALSE);
        }
    } else if (SameTextNoCase(key, "CloseImageSet")) {
        m_closeImageSet = call.integer;
    } else if (SameTextNoCase(key, "DownArrowImageSet")) {
        if (GetButtonCount() > 0)
            m_downArrowImageSet = call.integer;
    } else if (SameTextNoCase(key, "Position")) {
        // A nonzero number decides alone: 1 gives 1, while 2 gives -1 and leaves the placement as
        // it was. With 0 the value is tried as a word.
        int32_t position = -1;
        if (call.integer != 0)
            position = call.integer == 1 ? 1 : -1;
        else if (SameTextNoCase(call.value, "TOP"))
            position = 0;
        else if (SameTextNoCase(call.value, "BOTTOM"))
            position = 1;
        if (position >= 0) {
            m_placement = position;
            Invalidate(FALSE);
        }
    } else if (SameTextNoCase(key, "Justified")) {
        // Measures the tabs present so far; pages read after this key are covered by the second
        // call in EndDescription.
        m_equalWidths = call.truth;
        if (m_equalWidths)
            CalcTabWidth();
        Invalidate(FALSE);
    } else if (SameTextNoCase(key, "SELBACKCOLOR")) {
        m_colors.SetColor(7, static_cast<CGColorValue>(PageColour(this, call.value)));
    } else if (SameTextNoCase(key, "SELFORECOLOR")) {
        m_colors.SetColor(8, static_cast<CGColorValue>(PageColour(this, call.value)));
    } else if (SameTextNoCase(key, "Id") || SameTextNoCase(key, "PageId")) {
        if (p)
            p->pageId = call.integer;
    } else if (SameTextNoCase(key, "Closable")) {
        if (p)
            p->closable = call.truth ? 1 : 0;
    } else if (SameTextNoCase(key, "CloseToolTip")) {
        if (p)
            p->closeToolTip = call.value;
    } else if (SameTextNoCase(key, "ActivateTimeout")) {
        m_dragOverDelay = static_cast<UINT>(call.integer);
    } else if (SameTextNoCase(key, "ImageNumber")) {
        if (p)
            p->imageNumber = call.integer;
    } else if (SameTextNoCase(key, "ActiveID") || SameTextNoCase(key, "ActivePage")) {
        if (p)
            p->activePageId = call.integer;
    } else if (SameTextNoCase(key, "CloseImage")) {
        if (p)
            p->closeImage = call.integer;
    } else if (SameTextNoCase(key, "CloseActiveImage")) {
        if (p)
            p->closeActiveImage = call.integer;
    } else {
        return false;
    }
    return true;
}

void CFormTabCtrl::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                               int end, CTagTextParser* reader)
{
    if (!record || IsBlankText(key))
        return;  // the page control's reader drops calls without a key
    // A Page element opens at its start and adds its page at its end.
    if (SameTextNoCase(key, "Page") && m_pending && (!end || IsBlankText(value))) {
        // Counting before the page's keys are read makes numbering start at 1. Alignment goes back
        // to -1 so that AddPendingPage can tell "not given" and use 0.
        if (!end && !m_pending->inPage) {
            ++m_pending->pageCounter;
            m_pending->inPage = 1;
            m_pending->enabledGiven = false;
            record->alignment = -1;
        } else if (end && m_pending->inPage) {
            AddPendingPage(*record, reader);
        }
        return;
    }
    ControlKeyCall call;
    if (!BeginControlKey(this, &m_reading, record, owner, key, value, end, reader, &call))
        return;
    int32_t code = 0;
    if (ReadCommonKey(this, call, &code)) {
        ApplyCommonKey(code, *record);
        return;
    }
    if (!ApplyOwnKey(call))
        ApplyWindowStyleKey(this, call);
}

bool CFormTabCtrl::OnTabChanging(int tabId, bool byUser)
{
    // Moving from tab 3 to tab 5 fires the event twice: (3, 0) for the tab being left, then (5, 1)
    // for the one entered. A false from either stops the change. A script may destroy the control,
    // so IsLiveObject is checked after each event.
    if (!m_ownerForm)
        return CTabCtrl::OnTabChanging(tabId, byUser);
    IDispatch* object = GetWindowObject();
    const char* name = m_objectName.GetText();
    if (CTabRecord* current = GetTab(GetCurSel()); current && current->id != tabId) {
        if (!FireEventArgs2(m_ownerForm, kEventActivatePage, object, name, current->id, 0) || !IsLiveObject(this))
            return false;
    }
    return FireEventArgs2(m_ownerForm, kEventActivatePage, object, name, tabId, 1) && IsLiveObject(this);
}

void CFormTabCtrl::OnButtonClick(int button)
{
    // The event goes first; the base class runs only if the script agreed and the control outlived
    // it, since a destroyed object must not be used.
    if (m_ownerForm &&
        (!FireEventArg1(m_ownerForm, kEventClickButtonNumber, GetWindowObject(), m_objectName.GetText(), button) ||
         !IsLiveObject(this)))
        return;
    CTabCtrl::OnButtonClick(button);
}

void CFormTabCtrl::CloseTab(int tabId)
{
    // The tab still exists while the script handles the event, and a false keeps it open.
    if (m_ownerForm &&
        (!FireEventArg1(m_ownerForm, kEventClosePageNumber, GetWindowObject(), m_objectName.GetText(), tabId) ||
         !IsLiveObject(this)))
        return;
    CTabCtrl::CloseTab(tabId);
}
