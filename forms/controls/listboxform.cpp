/*
 * Turns a form description into a working list box and reports the user's actions to the owning
 * form. A description runs in order: BeginDescription creates the pending record, SetProperty
 * sorts each key into the list's members or that record, and EndDescription takes the record away,
 * fills the list from it and selects a row. Selection notices and drag calls become form events
 * while the list has an owner form. A script run by such an event can destroy the list, which is
 * why IsLiveObject is asked before work on it goes on.
 */
#include "forms/controls/listboxform.h"

#include "core/base/object.h"
#include "core/text/textutil.h"
#include "forms/controls/listfill.h"
#include "forms/descreader.h"
#include "forms/events.h"
#include "forms/formwnd.h"
#include "platform/ole/dataobj.h"

// A sunken border unless the description says otherwise, so that the list
// stands out from the form.
CFormListBox::CFormListBox()
{
    m_borderStyle = 2;
}

CFormListBox::~CFormListBox() = default;

BOOL CFormListBox::ApplyDescription(const char* text, int layer)
{
    return ApplyWindowDescription(this, text, layer);
}

BOOL CFormListBox::BeginDescription(int)
{
    // ForListBox starts the bound column at -1, so a description without BoundColumn leaves the
    // column that the fill bound.
    m_pending = std::make_unique<ListSourceRecord>(ListSourceRecord::ForListBox());
    return TRUE;
}

BOOL CFormListBox::EndDescription(int)
{
    if (!m_pending)
        return FALSE;
    // The pending record owns the fill; the list is freed of it first, so
    // that a script of a fill's event that reads the description again
    // finds none.
    std::unique_ptr<ListSourceRecord> record = std::move(m_pending);
    FillFromListSource(this, this, record.get(), &m_branchList);
    if (!IsLiveObject(this))
        return FALSE;
    // A fill resets the list to two columns, so the count is read after it; passing the current
    // count back keeps it and applies only the widths.
    ApplyColumnLayout(this, GetColumnCount(), record->columnWidths.GetText());
    // The range check runs against the columns the list has now: with two columns, BoundColumn 0
    // or 1 is taken and 2 is ignored. It must come before SelectString, which looks in the bound
    // column.
    if (record->first >= 0 && record->first < GetColumnCount())
        m_searchColumn = record->first;
    SelectString(record->value.GetText());
    return TRUE;
}

void CFormListBox::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    if (ApplyCommonWindowKey(this, code, r))
        return;
    switch (code) {
    case 5:
        m_flat = r.border ? FALSE : TRUE;
        SetFlatFrame(r.border ? TRUE : FALSE);
        break;
    case 6: SetBorderStyle(r.borderStyle); break;
    case 20: m_pictureStrip = r.imageSet; break;
    case 22: m_pictureWidth = r.imageWidth; break;
    case 23: m_pictureHeight = r.imageHeight; break;
    case 19: m_hideSelection = r.hideSelection; break;
    case 24: m_checkBoxes = r.mark != 0; break;
    case 26: m_branchList += r.branchList; break;
    // The list's own source keys also drive the fill of this description,
    // as a combo box's do.
    case 27:
        // The pending source starts empty with each description, so the fill uses only this
        // description's text, while m_sourceText adds to what it already held.
        m_sourceText += r.source;
        m_pending->source += r.source;
        break;
    case 25:
        m_sourceType = r.sourceType;
        m_pending->sourceType = r.sourceType;
        break;
    case 28: m_sourceResult += r.sourceResult; break;
    case 30: m_integralHeight = r.integralHeight; break;
    case 33: m_autoSize = r.autoSize; break;
    case 38: m_allowDragAndDrop = r.allowDragAndDrop; break;
    default: break;  // Layout, Transparent, ReadOnly, SourceXML, Text, CommandID
    }
}

bool CFormListBox::ApplyOwnKey(const ControlKeyCall& call)
{
    const char* key = call.key;
    const int32_t n = call.integer;
    if (SameTextNoCase(key, "ImageNumber")) {
        m_defaultPicture = n;
    } else if (SameTextNoCase(key, "ImageMarkActive")) {
        m_markActiveImage = n;
    } else if (SameTextNoCase(key, "ImageMarkInactive")) {
        m_markInactiveImage = n;
    } else if (SameTextNoCase(key, "ImageMarkBlank")) {
        m_markBlankImage = n;
    } else if (SameTextNoCase(key, "BoundColumn")) {
        m_pending->first = n;
    } else if (SameTextNoCase(key, "ColumnLines")) {
        m_separatorLines = call.truth;
    } else if (SameTextNoCase(key, "IncrementalSearch")) {
        m_incrementalSearch = call.truth;
    } else if (SameTextNoCase(key, "Tracking")) {
        m_hotTracking = call.truth;
    } else if (SameTextNoCase(key, "ScrollOnWheel")) {
        m_wheelScrolls = call.truth;
    } else if (SameTextNoCase(key, "MaxItemsCount")) {
        SetCapacity(n);  // the storage follows the capacity
    } else if (SameTextNoCase(key, "LineHeight")) {
        SetRowHeight(n);
    } else if (SameTextNoCase(key, "ColumnCount")) {
        SetColumnCount(n);
    } else if (SameTextNoCase(key, "AutoGrow")) {
        m_autoGrow = call.truth;
    } else if (SameTextNoCase(key, "AnimateInterval")) {
        m_animateInterval = n;
    } else if (SameTextNoCase(key, "MarkExpression")) {
        m_markExpression = call.value;
    } else if (SameTextNoCase(key, "ImageExpression")) {
        m_imageExpression = call.value;
    } else {
        // Keys the list doesn't know go to the pending record; a false from there lets SetProperty
        // try the key as a window style.
        return ApplyListSourceKey(m_pending.get(), key, call.value, m_evaluator);
    }
    return true;
}

void CFormListBox::SetProperty(DescriptionRecord* record, const char* owner, int, const char* key, const char* value,
                               int end, CTagTextParser* reader)
{
    if (!m_pending)
        return;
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

int CFormListBox::SearchItemPrefix(const char* text, int column)
{
    const int found = CCListBox::SearchItemPrefix(text, column);
    if (found >= 0 && m_ownerForm && IsLiveObject(this))
        FireWindowEvent(m_ownerForm, kEventProgrammaticChange, this);
    return found;
}

bool CFormListBox::Notify(int code)
{
    // One user action must give one event. CGN_LISTSELCHANGE fires, and the LBN_SELCHANGE after it
    // finds previous == CGN_LISTSELCHANGE and stays silent. LBN_DBLCLK goes to the base class, and
    // the LBN_SELCHANGE after it finds previous == LBN_DBLCLK and fires. m_lastNotice is therefore
    // updated on every call, also on those handed to CCListBox.
    const int previous = m_lastNotice;
    m_lastNotice = code;
    if (!m_ownerForm || m_dropDownMode || (code != CGN_LISTSELCHANGE && code != LBN_SELCHANGE))
        return CCListBox::Notify(code);
    // A selection notice comes as the pair CGN_LISTSELCHANGE, LBN_SELCHANGE;
    // Enter and the double click send LBN_DBLCLK, LBN_SELCHANGE.
    if (code == CGN_LISTSELCHANGE || previous == LBN_DBLCLK)
        FireWindowEvent(m_ownerForm, kEventInteractiveChange, this);
    return IsLiveObject(this);
}

// ---- drag and drop ---------------------------------------------------------------

namespace {

// Without a form the answer is true, so the base class handles the drag alone. False means that
// the script refused or that the list is gone; the callers then return without touching the list.
bool FireListDragEvent(CFormListBox* list, int event, void* data, POINT pt)
{
    if (!list->m_ownerForm)
        return true;
    DragEventRecord record;
    record.event = event;
    record.sender = list->GetWindowObject();
    record.senderName = list->m_objectName.GetText();
    record.sourceData = data;
    record.x = pt.x;
    record.y = pt.y;
    return FireDragDropEvent(list->m_ownerForm, record) && IsLiveObject(list);
}

}  // namespace

DWORD CFormListBox::OnDragOver(void* data, DWORD keys, POINT pt)
{
    // Kept because OnDragScroll is not given the data object but has to pass it to the form.
    m_dragData = data;
    if (!FireListDragEvent(this, kEventDragOver, data, pt))
        return DROPEFFECT_NONE;
    return CCListBox::OnDragOver(data, keys, pt);
}

void CFormListBox::OnDragLeave()
{
    m_dragData = nullptr;
    CCListBox::OnDragLeave();
}

BOOL CFormListBox::OnDrop(void* data, DWORD effect, POINT pt)
{
    // Cleared before the event, since the list may no longer exist after it.
    m_dragData = nullptr;
    if (!FireListDragEvent(this, kEventDragDrop, data, pt))
        return FALSE;
    return CCListBox::OnDrop(data, effect, pt);
}

DWORD CFormListBox::OnDragScroll(DWORD, POINT pt)
{
    const int height = GetClientSize().cy;
    // For a height of 100, y from 0 to 3 is the top zone and 97 to 100 the bottom one. In a list
    // under 7 pixels high the zones overlap, and a y of up to 3 then scrolls up.
    const bool nearTop = pt.y >= 0 && pt.y <= kDragScrollZone;
    const bool nearBottom = pt.y >= height - kDragScrollZone && pt.y <= height;
    if (!nearTop && !nearBottom)
        return 0;
    if (!FireListDragEvent(this, kEventDragScroll, m_dragData, pt))
        return DROPEFFECT_NONE;
    if (EmbeddedBarExtent(TRUE, TRUE) > 0 && m_hWnd)
        PostMessageA(m_hWnd, WM_VSCROLL, pt.y > kDragScrollZone ? SB_LINEDOWN : SB_LINEUP, 0);
    return DROPEFFECT_SCROLL;
}
