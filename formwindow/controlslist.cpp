// CFormControlsArray: entries, lookups, removal and the per-layout
// operations (tab order and the navigation keys: taborder.cpp).
#include <new>

#include "core/base/object.h"
#include "core/text/textutil.h"
#include "forms/vocabulary.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/separator.h"

namespace {

// Step, in entries, by which Grow enlarges the capacity of the control list and of both separator
// lists.
constexpr int32_t kGrowth = 10;

// A null or empty search name matches nothing, so unnamed entries are never found by accident.
// RemoveByName also depends on this to end its loop.
bool SameName(const CString& a, const char* b)
{
    return b && *b && SameTextNoCase(a.GetText(), b);
}

// Every page frame of the list calls `visit` with itself.
template <typename Visit>
void ForEachPageFrame(const CFormControlsArray& list, Visit visit)
{
    // The count is read again on each pass and null slots are skipped. The visitor may change a
    // frame but should not insert or remove entries, as that would shift the index.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (CFormControl* entry = list.GetAt(i); entry && entry->m_type == kControlPageFrame)
            visit(*entry);
}

}  // namespace

CFormControlsArray::CFormControlsArray(CForm* form, const char* branchList, CEvaluate* evaluator)
    : m_form(form),
      m_branchList(branchList ? branchList : ""),
      m_evaluator(evaluator)
{}

// The array owns its controls and separators and deletes both. Deleting a slot that is still null
// has no effect.
CFormControlsArray::~CFormControlsArray()
{
    for (int32_t i = 0; i < m_count; ++i)
        delete m_entries[static_cast<size_t>(i)];
    m_count = 0;
    m_entries.clear();
    for (auto& list : m_separators) {
        for (CFormControl* entry : list)
            delete entry;
        list.clear();
    }
}

// Makes room for one more element before the caller inserts it, so that running out of memory is
// reported as false while the list is still unchanged. The count must be the list's current size:
// with 10 entries and capacity 10 it reserves 20, with 9 entries it does nothing.
bool CFormControlsArray::Grow(std::vector<CFormControl*>& list, int32_t count)
{
    if (count < static_cast<int32_t>(list.capacity()))
        return true;
    try {
        list.reserve(list.capacity() + kGrowth);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Builds an entry but does not list it; until the caller stores it, the caller must delete it.
// Null means that the allocation failed. What CreateObjects achieved is not reported here.
CFormControl* CFormControlsArray::CreateEntry(CForm* form, int32_t layout, const char* classId, const char* objectName,
                                              int32_t type, const char* description, const char* branchList)
{
    auto* entry = new (std::nothrow) CFormControl(form, this, m_evaluator, layout, classId, objectName, type);
    if (entry)
        entry->CreateObjects(form, description, branchList);
    return entry;
}

// Opens a null slot at the position that keeps the list sorted by tab index, and the caller must
// fill it or remove it. Equal indexes keep their order of insertion: adding 3 to 1, 3, 3, 5 gives
// slot 3, just before the 5. Returns -1 with the list unchanged when it cannot grow.
int32_t CFormControlsArray::InsertSlot(int32_t tabIndex)
{
    if (!Grow(m_entries, m_count))
        return -1;
    int32_t at = 0;
    while (at < m_count) {
        const CFormControl* entry = m_entries[static_cast<size_t>(at)];
        // A slot not yet filled counts as tab index -1, so it never stops the search for an index
        // of -1 or more.
        if ((entry ? entry->m_tabIndex : -1) > tabIndex)
            break;
        ++at;
    }
    m_entries.insert(m_entries.begin() + at, nullptr);
    ++m_count;
    // Keeps m_current on the same entry after the shift: current 4 becomes 5 when the slot opens
    // at 2. A current of -1 stays, because the slot is never negative.
    if (m_current >= at)
        ++m_current;
    return at;
}

// Separators live outside the tab order, vertical ones in list 1 and the others in list 0. On null
// nothing was stored and the entry still belongs to the caller.
CFormControl* CFormControlsArray::AddSeparator(CFormControl* entry)
{
    CFormSeparator* separator = entry ? entry->GetSeparator() : nullptr;
    if (!separator)
        return nullptr;
    auto& list = m_separators[separator->m_vertical ? 1 : 0];
    if (!Grow(list, static_cast<int32_t>(list.size())))
        return nullptr;
    list.push_back(entry);
    return entry;
}

// Takes ownership only when it returns the entry; on null the caller keeps it. The tab index must
// be set beforehand, because the slot is chosen from it, whereas a separator goes to its own list
// and its tab index is ignored.
CFormControl* CFormControlsArray::InsertEntry(CFormControl* entry)
{
    if (!entry)
        return nullptr;
    if (entry->GetSeparator())
        return AddSeparator(entry);
    const int32_t at = InsertSlot(entry->m_tabIndex);
    if (at < 0)
        return nullptr;
    m_entries[static_cast<size_t>(at)] = entry;
    return entry;
}

CFormControl* CFormControlsArray::CreateSeparatorEntry(const char* classId, const char* description)
{
    CFormControl* entry = CreateEntry(m_form, 0, classId, "", kControlFormSeparator, description, m_branchList);
    // AddSeparator also fails when the entry holds no separator object, so a half-built entry is
    // deleted here instead of being returned.
    if (entry && !AddSeparator(entry)) {
        delete entry;
        return nullptr;
    }
    return entry;
}

CFormControl* CFormControlsArray::CreateControlEntry(int32_t type, int32_t layout, const char* classId,
                                                     const char* objectName, int32_t tabIndex, bool tabStop)
{
    return CreateControlEntryWithDescription(type, layout, nullptr, classId, objectName, tabIndex, tabStop);
}

CFormControl* CFormControlsArray::CreateControlEntryWithDescription(int32_t type, int32_t layout,
                                                                    const char* description, const char* classId,
                                                                    const char* objectName, int32_t tabIndex,
                                                                    bool tabStop)
{
    if (type == kControlFormSeparator)
        return CreateSeparatorEntry(classId, description);
    // The slot is reserved before the control is built, so a full list fails before any object
    // exists. It stays null while CreateEntry runs, which is one reason why the loops over the
    // list test for null. CreateEntry must not insert or remove entries, since the index is kept
    // across the call.
    const int32_t at = InsertSlot(tabIndex);
    if (at < 0)
        return nullptr;
    CFormControl* entry = CreateEntry(m_form, layout, classId, objectName, type, description, m_branchList);
    if (!entry) {
        // Takes the empty slot out again, which also moves m_current back if the insertion had
        // shifted it.
        RemoveAt(at);
        return nullptr;
    }
    m_entries[static_cast<size_t>(at)] = entry;
    entry->m_tabIndex = tabIndex;
    entry->m_tabStop = tabStop;
    // Only an entry with a description is placed at its design rectangle here; without one the
    // position is left to the caller.
    if (description && *description)
        entry->SetRect(entry->m_designLeft, entry->m_designTop, entry->m_designWidth, entry->m_designHeight, TRUE,
                       FALSE);
    return entry;
}

// ---- lookups ------------------------------------------------------------------

CFormControl* CFormControlsArray::FindByName(const char* objectName) const
{
    // Controls are searched before separators, so a control wins when both carry the name.
    // Separators have no index in the main list, hence the second search.
    const int32_t i = IndexByName(objectName);
    if (i >= 0)
        return m_entries[static_cast<size_t>(i)];
    for (const auto& list : m_separators)
        for (CFormControl* entry : list)
            if (SameName(entry->m_objectName, objectName))
                return entry;
    return nullptr;
}

int32_t CFormControlsArray::IndexByName(const char* objectName) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (const CFormControl* entry = m_entries[static_cast<size_t>(i)];
            entry && SameName(entry->m_objectName, objectName))
            return i;
    return -1;
}

int32_t CFormControlsArray::IndexOf(const CFormControl* entry) const
{
    // The null test keeps a null argument from matching a slot that is still empty.
    for (int32_t i = 0; entry && i < m_count; ++i)
        if (m_entries[static_cast<size_t>(i)] == entry)
            return i;
    return -1;
}

CFormControl* CFormControlsArray::FindByInternalName(const char* name) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (CFormControl* entry = m_entries[static_cast<size_t>(i)]; entry && SameName(entry->m_internalName, name))
            return entry;
    return nullptr;
}

CFormControl* CFormControlsArray::FindSeparatorByInternalName(int32_t list, const char* name) const
{
    if (list < 0 || list > 1)
        return nullptr;
    for (CFormControl* entry : m_separators[list])
        if (SameName(entry->m_internalName, name))
            return entry;
    return nullptr;
}

CFormControl* CFormControlsArray::FindByWindow(HWND window) const
{
    // Without this test a null handle would match the first control whose window has not been
    // created.
    if (!window)
        return nullptr;
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (CGWnd* wnd = entry ? entry->GetWindow() : nullptr; wnd && wnd->GetSafeHwnd() == window)
            return entry;
    }
    return nullptr;
}

CFormControl* CFormControlsArray::FindByAutomationObject(IDispatch* object, CGWnd** window) const
{
    // Cleared before the search so that a miss never leaves an old window pointer with the caller.
    if (window)
        *window = nullptr;
    if (!object)
        return nullptr;
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (entry && entry->m_object == object) {
            if (window)
                *window = entry->GetWindow();
            return entry;
        }
    }
    return nullptr;
}

CFormControl* CFormControlsArray::HitTest(int32_t layout, int x, int y) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (!entry || entry->m_layout != layout || !entry->GetType())
            continue;
        // Right and bottom edges are exclusive: left 10 with width 20 covers x from 10 to 29, and
        // a control of zero width or height is never hit. Where controls overlap, the first in tab
        // order wins.
        if (x >= entry->m_left && x < entry->m_left + entry->m_width && y >= entry->m_top &&
            y < entry->m_top + entry->m_height)
            return entry;
    }
    return nullptr;
}

// Null can mean an index out of range or a slot still empty, so callers must test the result even
// for a valid index.
CFormControl* CFormControlsArray::GetAt(int32_t index) const
{
    return index >= 0 && index < m_count ? m_entries[static_cast<size_t>(index)] : nullptr;
}

CFormControl* CFormControlsArray::GetSeparator(int32_t list, int32_t index) const
{
    if (list < 0 || list > 1 || index < 0 || index >= static_cast<int32_t>(m_separators[list].size()))
        return nullptr;
    return m_separators[list][static_cast<size_t>(index)];
}

int32_t CFormControlsArray::GetSeparatorCount(int32_t list) const
{
    return list < 0 || list > 1 ? 0 : static_cast<int32_t>(m_separators[list].size());
}

CFormControl* CFormControlsArray::GetCurrent() const
{
    return GetAt(m_current);
}

// An invalid index or an empty slot clears the selection, setting both fields to -1. The tab index
// is a copy taken now and does not follow later changes to the entry's own.
void CFormControlsArray::SetCurrent(int32_t index)
{
    CFormControl* entry = GetAt(index);
    m_current = entry ? index : -1;
    m_currentTabIndex = entry ? entry->m_tabIndex : -1;
}

CFormControl* CFormControlsArray::FindPending() const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (CFormControl* entry = m_entries[static_cast<size_t>(i)]; entry && entry->m_pending)
            return entry;
    return nullptr;
}

// ---- removal ----------------------------------------------------------------------

void CFormControlsArray::RemoveAt(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    // Only unlinks the entry: the caller must hold the pointer beforehand and delete it
    // afterwards.
    m_entries.erase(m_entries.begin() + index);
    --m_count;
    // Removing the current entry clears the selection. Removing an earlier one moves the index
    // down to follow its entry: current 4 becomes 3 after slot 2 goes.
    if (m_current == index)
        SetCurrent(-1);
    else if (m_current > index)
        --m_current;
}

BOOL CFormControlsArray::RemoveByInternalName(const char* name)
{
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (!entry || !SameName(entry->m_internalName, name))
            continue;
        // Page frames refer to the control by its object pointer, so they must drop their items
        // while that object still exists. The entry then leaves the list before it is deleted, so
        // no lookup can return it half destroyed.
        const CObject* shown = entry->GetObject();
        ForEachPageFrame(*this, [shown](CFormControl& frame) { frame.DropPageItems(shown); });
        RemoveAt(i);
        delete entry;
        return TRUE;
    }
    return FALSE;
}

// Removes every control of that name, as names may repeat; separators are not searched. The result
// is TRUE if at least one was removed.
BOOL CFormControlsArray::RemoveByName(const char* objectName)
{
    BOOL removed = FALSE;
    for (int32_t i = IndexByName(objectName); i >= 0; i = IndexByName(objectName)) {
        // A copy is needed because the entry that owns the text is deleted during the call.
        const CString internal = m_entries[static_cast<size_t>(i)]->m_internalName;
        // A control with an empty internal name cannot be removed this way, and without the break
        // the loop would find it again forever.
        if (!RemoveByInternalName(internal.GetText()))
            break;
        removed = TRUE;
    }
    return removed;
}

BOOL CFormControlsArray::SetControlVisible(const char* internalName, BOOL visible)
{
    CFormControl* entry = FindByInternalName(internalName);
    if (!entry)
        return FALSE;
    // The control and the page items that show it are switched together, otherwise a page frame
    // would bring back the old state. Separators are not found by this lookup.
    entry->SetVisible(visible);
    const CObject* shown = entry->GetObject();
    ForEachPageFrame(*this, [shown, visible](CFormControl& frame) { frame.SetPageItemsVisible(shown, visible); });
    return TRUE;
}

// ---- per layout ------------------------------------------------------------------

void CFormControlsArray::ReanchorLayout(int width, int height, int32_t layout, BOOL move)
{
    // Layout -1 stands for the separators, which are limited to the rules in kAnchorSizeRules,
    // while controls use them all. For example, a relative width of 100 designed at 400 becomes
    // 150 when the width is now 600 and the factor is 1.
    if (layout == -1) {
        for (const auto& list : m_separators)
            for (CFormControl* entry : list)
                entry->ApplyAnchors(width, height, kAnchorSizeRules, move, TRUE);
        return;
    }
    for (int32_t i = 0; i < m_count; ++i)
        if (CFormControl* entry = m_entries[static_cast<size_t>(i)]; entry && entry->m_layout == layout)
            entry->ApplyAnchors(width, height, kAnchorAll, move, TRUE);
}

void CFormControlsArray::DeferMoveLayout(int dx, int dy, int32_t layout, BOOL redraw)
{
    // The count covers all layouts, so it is at least the number of windows moved. The handle is
    // passed by address because DeferWindowPos may return a different one, or null on failure, and
    // a null batch must not be ended.
    HDWP batch = ::BeginDeferWindowPos(m_count);
    for (int32_t i = 0; i < m_count; ++i)
        if (CFormControl* entry = m_entries[static_cast<size_t>(i)]; entry && entry->m_layout == layout)
            entry->DeferMove(dx, dy, &batch, redraw);
    if (batch)
        ::EndDeferWindowPos(batch);
}

void CFormControlsArray::InvalidateLayout(int32_t layout)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (CFormControl* entry = m_entries[static_cast<size_t>(i)]; entry && entry->m_layout == layout)
            entry->Invalidate(FALSE);
}

void CFormControlsArray::DrawLayout(HDC dc, int32_t layout, HRGN region, COLORREF background)
{
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (entry && entry->m_layout == layout && IsDrawnControlType(entry->GetType()))
            entry->DrawDrawnObject(dc, region, background);
    }
    // Separators belong to no numbered layout and are drawn only in the pass for -1, after any
    // controls of that layout.
    if (layout == -1)
        for (const auto& list : m_separators)
            for (CFormControl* entry : list)
                entry->DrawDrawnObject(dc, region, background);
}

void CFormControlsArray::DrawLayoutOverlays(HDC dc, int32_t layout, COLORREF background)
{
    // Two passes draw the labels after all group boxes, so a label inside a box stays on top
    // whatever their tab order.
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (entry && entry->m_layout == layout && entry->GetType() == kControlGroupBox)
            entry->DrawOverlay(dc, background);
    }
    for (int32_t i = 0; i < m_count; ++i) {
        CFormControl* entry = m_entries[static_cast<size_t>(i)];
        if (entry && entry->m_layout == layout && entry->GetType() == kControlLabel)
            entry->DrawOverlay(dc, background);
    }
}

void CFormControlsArray::RefreshPageFrames()
{
    ForEachPageFrame(*this, [](CFormControl& frame) {
        // Frames without a created window are skipped, as there is nothing to repaint yet.
        if (CGWnd* wnd = frame.GetWindow(); wnd && wnd->GetSafeHwnd())
            wnd->Invalidate(TRUE);
    });
}
