// Whole-document snapshots of the grid, and the undo and redo stack.
#include "ui/listview/undo.h"

#include <atomic>
#include <new>

#include "ui/listview/document.h"

namespace {

std::atomic<bool> g_failNextCapture{false};

// A count of 0 or less gives null. Capture stores a count of 0 in that case, so the restore does
// not index the null array.
std::unique_ptr<LVSection[]> CopySections(const LVSection* from, int32_t count)
{
    if (count <= 0)
        return nullptr;
    auto copy = std::make_unique<LVSection[]>(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        copy[size_t(i)].CopyFrom(from[i]);
    return copy;
}

}  // namespace

void LVUndoStack::FailNextCaptureForTesting()
{
    g_failNextCapture = true;
}

std::unique_ptr<LVUndoSnapshot> LVUndoStack::Capture(const CLVDocument& grid)
{
    // exchange reads and clears the flag in one step, so one request fails a single capture.
    if (g_failNextCapture.exchange(false))
        return nullptr;
    // The copy is built in a local object that owns its arrays, so running out of memory midway
    // frees the partial copy and leaves the grid as it was.
    try {
        auto snapshot = std::make_unique<LVUndoSnapshot>();
        snapshot->pages.reserve(grid.m_pages.size());
        for (const auto& page : grid.m_pages) {
            LVUndoPage copy;
            copy.rect = page->m_rect;
            // A page without cells still gets an entry, with a null array, so page positions in
            // the snapshot match the document's.
            if (page->m_count > 0) {
                copy.cells = std::make_unique<CCell[]>(static_cast<size_t>(page->m_count));
                for (int32_t i = 0; i < page->m_count; ++i)
                    copy.cells[size_t(i)].CopyFrom(page->m_cells[i]);
                copy.count = page->m_count;
            }
            snapshot->pages.push_back(std::move(copy));
        }
        snapshot->hSections = CopySections(grid.m_hSections, grid.m_hSectionCount);
        snapshot->hSectionCount = grid.m_hSectionCount > 0 ? grid.m_hSectionCount : 0;
        snapshot->vSections = CopySections(grid.m_vSections, grid.m_vSectionCount);
        snapshot->vSectionCount = grid.m_vSectionCount > 0 ? grid.m_vSectionCount : 0;
        for (int32_t i = 0; i < grid.m_pageBreaks.GetCount(); ++i)
            snapshot->pageBreaks.push_back(*grid.m_pageBreaks.GetAt(i));
        for (int32_t i = 0; i < grid.GetSelectionCount(); ++i)
            snapshot->selection.push_back(grid.GetSelected(i));
        snapshot->scroll = grid.View().ScrollPosition();
        snapshot->modified = grid.m_modified;
        return snapshot;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool LVUndoStack::Push(const CLVDocument& grid)
{
    // With four entries and m_top 1, entries 0 and 1 stay, the new one becomes entry 2 and m_top
    // 2. If the capture fails, m_top already names the last remaining entry.
    m_items.resize(static_cast<size_t>(m_top + 1));
    std::unique_ptr<LVUndoSnapshot> snapshot = Capture(grid);
    if (!snapshot)
        return false;
    m_items.push_back(std::move(snapshot));
    m_top = GetCount() - 1;
    return true;
}

std::unique_ptr<LVUndoSnapshot> LVUndoStack::Undo(const CLVDocument& grid)
{
    if (m_top < 0 || m_top >= GetCount())
        return nullptr;
    // Captured before the stack is touched, so a failure leaves both the entries and m_top
    // unchanged.
    std::unique_ptr<LVUndoSnapshot> current = Capture(grid);
    if (!current)
        return nullptr;
    // Entries up to m_top are for undo, those above it for redo. With entries A, B, m_top 1 and
    // the document in state C, the call returns B, entry 1 becomes C and m_top drops to 0.
    std::swap(current, m_items[static_cast<size_t>(m_top)]);
    --m_top;
    return current;
}

std::unique_ptr<LVUndoSnapshot> LVUndoStack::Redo(const CLVDocument& grid)
{
    // The redo entry lies just above m_top. Continuing the example in Undo, next is 1: C is
    // returned, B goes back into entry 1 and m_top is 1 again.
    const int32_t next = m_top + 1;
    if (next < 0 || next >= GetCount())
        return nullptr;
    std::unique_ptr<LVUndoSnapshot> current = Capture(grid);
    if (!current)
        return nullptr;
    std::swap(current, m_items[static_cast<size_t>(next)]);
    m_top = next;
    return current;
}

void LVUndoStack::Clear()
{
    m_items.clear();
    m_top = -1;
}

// ---- the document's side ----

bool CLVDocument::PushUndo()
{
    // Call it before changing the document: the state captured here is the one Undo returns to.
    return m_undo.Push(*this);
}

bool CLVDocument::Undo()
{
    std::unique_ptr<LVUndoSnapshot> snapshot = m_undo.Undo(*this);
    if (!snapshot)
        return false;
    // The restore copies out of the snapshot, which is freed on return; the stack keeps the
    // capture of the state just left.
    RestoreSnapshot(*snapshot);
    return true;
}

bool CLVDocument::Redo()
{
    std::unique_ptr<LVUndoSnapshot> snapshot = m_undo.Redo(*this);
    if (!snapshot)
        return false;
    RestoreSnapshot(*snapshot);
    return true;
}

bool CLVDocument::RebuildPages(const LVUndoSnapshot& snapshot)
{
    FreePages();
    for (const LVUndoPage& saved : snapshot.pages) {
        CLVPage& page = *GetPage(AddPage(saved.rect));
        // The cells must exist before CopyFrom writes into them. If they cannot be made, the
        // rebuild stops here and the later pages are not added.
        if (saved.count > 0 && page.AddCells(saved.count) < 0)
            return false;
        for (int32_t i = 0; i < saved.count; ++i)
            page.m_cells[i].CopyFrom(saved.cells[size_t(i)]);
    }
    return true;
}

void CLVDocument::RestoreSnapshot(const LVUndoSnapshot& snapshot)
{
    // Pages come before the selection because the selected ids refer to their cells. The count is
    // then zeroed to drop ids chosen before the restore.
    RebuildPages(snapshot);
    m_selCount = 0;
    for (CellId id : snapshot.selection)
        AddToSelectionList(id);
    m_pageBreaks.Clear();
    for (const LVPageBreak& b : snapshot.pageBreaks)
        m_pageBreaks.InsertFrom(b.vertical != 0, b.position, b);
    // Slots past the saved count are reset, so sections added since the snapshot do not linger:
    // with a count of 2, slots 0 and 1 are copied and the rest cleared.
    for (int32_t i = 0; i < kMaxSections; ++i) {
        if (i < snapshot.vSectionCount)
            m_vSections[i].CopyFrom(snapshot.vSections[size_t(i)]);
        else
            m_vSections[i].Reset();
        if (i < snapshot.hSectionCount)
            m_hSections[i].CopyFrom(snapshot.hSections[size_t(i)]);
        else
            m_hSections[i].Reset();
    }
    m_vSectionCount = snapshot.vSectionCount;
    m_hSectionCount = snapshot.hSectionCount;
    // Scroll position and modified flag are put back after the content, so the steps above cannot
    // leave their own values in them.
    View().ScrollToPosition(snapshot.scroll);
    SetModified(snapshot.modified != 0);
    View().InvalidateClientRect(nullptr, true);
}
