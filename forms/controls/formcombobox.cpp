/*
 * Builds a form's combo box from its description and reports the user's actions to the form.
 * BeginDescription opens a pending record, SetProperty sends keys to the box or, inside a ListBox
 * element, to the drop-down list, and EndDescription fills the list from the record and selects
 * the value. SetValue and SendCommandToOwner share m_reportedSel, which keeps one row from being
 * reported twice. Events and fills can destroy the box, so it is checked with IsLiveObject before
 * further use.
 */
#include "forms/controls/formcombobox.h"

#include "core/base/object.h"
#include "core/formats/tagparser.h"
#include "core/text/textutil.h"
#include "forms/controls/listboxform.h"
#include "forms/controls/listfill.h"
#include "forms/events.h"
#include "script/evaluate.h"
#include "ui/framework/formslink.h"

CG_IMPLEMENT_DYNCREATE(CFormComboBox, CCComboBox)

CFormComboBox::CFormComboBox()
{
    m_borderStyle = 2;
    m_pictureModule = LibraryModuleHandle();
    // The base made its list before this class existed: make the forms one.
    m_list.reset();
    // During the base constructor a virtual call reaches only the base's NewDropList; from here it
    // reaches the override that makes a CFormListBox.
    CreateDropList();
}

CFormComboBox::~CFormComboBox() = default;

void CFormComboBox::CreateDropList()
{
    CCComboBox::CreateDropList();
}

std::unique_ptr<CCListBox> CFormComboBox::NewDropList()
{
    return std::make_unique<CFormListBox>();
}

void CFormComboBox::SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key,
                                const char* value, int end, CTagTextParser* reader)
{
    if (!record)
        return;
    if (key && SameTextNoCase(key, "ListBox") && kind == 0) {
        if (end) {
            // The flag is cleared first, so keys after the element belong to the box again, and
            // then the list finishes its own description.
            m_inListElement = false;
            if (CCListBox* list = GetList())
                list->EndDescription(0);
            return;
        }
        if (m_inListElement) {
            if (reader)
                reader->StopQuietly();  // a ListBox inside a ListBox ends the reading
            return;
        }
        // The flag is set only at the end of this branch. If the list cannot be made, the keys
        // that follow are not sent to a list that does not exist.
        CreateDropList();
        CCListBox* list = GetList();
        if (!list) {
            if (reader)
                reader->Stop("ListBox: the drop-down list cannot be created");
            return;
        }
        // The list fills from the box's data source with its evaluator.
        list->m_dataSource = m_dataSource;
        // Copied once, as the element starts: the box's data source and evaluator must be set by
        // then, and a later change does not reach the list from here.
        list->m_evaluator = m_evaluator;
        list->BeginDescription(0);
        m_inListElement = true;
        return;
    }
    // Between the start and end of the element every key goes to the list, even one whose name the
    // box also knows.
    if (m_inListElement) {
        if (CCListBox* list = GetList())
            list->SetProperty(record, owner, kind, key, value, end, reader);
        return;
    }
    ReadControlKey(this, this, &m_reading, record, owner, key, value, end, reader);
}

bool CFormComboBox::ApplyCommonKey(int32_t code, const DescriptionRecord& r)
{
    switch (code) {
    case 5:
        SetFlat(r.border ? FALSE : TRUE);
        m_border = r.border;
        Invalidate(FALSE);
        return true;
    case 6: m_borderStyle = r.borderStyle; return true;
    case 30: m_autoHeight = r.integralHeight; return true;
    case 26: m_branchList += r.branchList; return true;
    case 27:
        // The source keys are kept only while a description is open. Outside one they are still
        // accepted as known but have no effect.
        if (m_pending)
            m_pending->source += r.source;
        return true;
    case 25:
        if (m_pending)
            m_pending->sourceType = r.sourceType;
        return true;
    default: return ApplyCommonWindowKey(this, code, r);
    }
}

bool CFormComboBox::ApplyOwnKey(const ControlKeyCall& call)
{
    const char* key = call.key;
    if (SameTextNoCase(key, "MaxVisibleLines")) {
        m_visibleRows = call.integer;
    } else if (SameTextNoCase(key, "ButtonWidth")) {
        m_buttonWidth = call.integer;
    } else if (SameTextNoCase(key, "ListBoxWidth")) {
        m_dropWidth = call.integer;
    } else if (SameTextNoCase(key, "ListBoxHeight")) {
        m_dropHeight = call.integer;
    } else if (SameTextNoCase(key, "ColumnCount")) {
        if (m_pending)
            m_pending->first = call.integer;
    } else if (SameTextNoCase(key, "BoundColumn")) {
        if (m_pending)
            m_pending->second = call.integer;
    } else if (m_pending && ApplyListSourceKey(m_pending.get(), key, call.value, m_evaluator)) {
        return true;
    } else {
        return false;
    }
    return true;
}

BOOL CFormComboBox::BeginDescription(int)
{
    // A description that broke off inside a ListBox element would leave the flag set and send the
    // new keys to the list. The new record likewise replaces an unfinished one.
    m_inListElement = false;
    m_pending = std::make_unique<ListSourceRecord>(ListSourceRecord::ForComboBox());
    return TRUE;
}

BOOL CFormComboBox::EndDescription(int)
{
    CreateDropList();
    CCListBox* list = GetList();
    if (!list)
        return FALSE;
    // Moved into a local so that the record outlives the box if the fill destroys it, and so that
    // m_pending is already empty while the fill runs.
    std::unique_ptr<ListSourceRecord> pending = std::move(m_pending);
    if (!pending)
        return TRUE;
    // Both a source type and a non-blank source are needed; otherwise the rows already in the list
    // stay.
    if (pending->sourceType != 0 && !pending->source.IsBlank()) {
        FillFromListSource(list, this, pending.get(), &m_branchList);
        if (!IsLiveObject(this))
            return FALSE;
        UpdateTextFromList();
    }
    if (pending->first > 0)
        ApplyColumnLayout(list, pending->first, pending->columnWidths.GetText());
    // 0 is a valid column, so only a negative number leaves the list's search column as it was.
    if (pending->second >= 0)
        list->m_searchColumn = pending->second;
    // Comes last because the value is looked up in the filled rows by the bound column set just
    // above. It runs for an empty value too, so the change event fires at the end of each
    // description that had a record.
    SetValue(pending->value.GetText());
    return IsLiveObject(this) ? TRUE : FALSE;
}

bool CFormComboBox::FillListFromSpr(const char* branch, const char* source, const char* context, int32_t contextType,
                                    const char* emptyText, const char* emptyCode, const char* order,
                                    const char* condition, const char* nameField, CDataSource* dataSource)
{
    CCListBox* list = GetList();
    // The leading :: calls the free function of the same name; without it the method's own name
    // would be found. On failure the shown text is left alone.
    if (!list || !::FillListFromSpr(list, branch, source, context, contextType, emptyText, emptyCode, order, condition,
                                    nameField, dataSource ? dataSource : m_dataSource))
        return false;
    UpdateTextFromList();
    return true;
}

bool CFormComboBox::FillSourceList(const char* branch, uint32_t sourceType, const char* source, const char* parameters,
                                   CDataSource* dataSource)
{
    CCListBox* list = GetList();
    if (!list ||
        !::FillSourceList(list, branch, sourceType, source, parameters, dataSource ? dataSource : m_dataSource))
        return false;
    UpdateTextFromList();
    return true;
}

bool CFormComboBox::FillListFromQuery(const char* branch, const char* query, const char* codeField,
                                      const char* nameField, const char* emptyText, const char* emptyCode,
                                      CDataSource* dataSource)
{
    CCListBox* list = GetList();
    if (!list || !::FillListFromQuery(list, branch, query, codeField, nameField, emptyText, emptyCode,
                                      dataSource ? dataSource : m_dataSource))
        return false;
    UpdateTextFromList();
    return true;
}

void CFormComboBox::SetValue(const char* value)
{
    // A null value is treated as an empty string and is still searched for.
    SelectString(value ? value : "");
    Refresh();
    // Noted before the event, so that a later notice for this same row is not taken for a change
    // by the user.
    m_reportedSel = GetCurSel();
    if (IsLiveObject(m_ownerForm))
        FireWindowEvent(m_ownerForm, kEventProgrammaticChange, this);
}

void CFormComboBox::OnLButtonDown(UINT flags, int x, int y)
{
    CGWnd* form = IsLiveObject(m_ownerForm) ? m_ownerForm : nullptr;
    // A press on an open list goes straight to the base class, without the focus move and the
    // event below.
    if (!form || IsOpen()) {
        CCComboBox::OnLButtonDown(flags, x, y);
        return;
    }
    // Focus moves first, since the form may refuse it and the box may not survive the move. A
    // disabled box stops only after this step.
    if (!form->MoveFocusToControl(this) || !IsLiveObject(this))
        return;
    if (!m_enabled)
        return;
    // A false EVENT_DOWNCLICK keeps the list closed.
    if (!FireWindowEvent(form, kEventDownClick, this) || !IsLiveObject(this))
        return;
    CCComboBox::OnLButtonDown(flags, x, y);
}

LRESULT CFormComboBox::SendCommandToOwner(int code, HWND control)
{
    CGWnd* form = IsLiveObject(m_ownerForm) ? m_ownerForm : nullptr;
    if (!form)
        return CCComboBox::SendCommandToOwner(code, control);
    if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
        const int current = GetCurSel();
        // Both codes can arrive for one choice. With row 2 chosen and -1 reported, the first
        // stores 2 and fires the event; the second finds 2 equal to 2 and does nothing.
        if (current != m_reportedSel) {
            // Stored before the event, so a notice that arrives while the script runs is compared
            // with the new row. No member is used after the event, as the script may have
            // destroyed the box.
            m_reportedSel = current;
            FireWindowEvent(form, kEventInteractiveChange, this);
        }
        return 0;
    }
    return CCComboBox::SendCommandToOwner(code, control);
}
