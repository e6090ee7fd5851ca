// Whole-document snapshots of the grid, and the undo and redo stack.
#include "ui/listview/undo.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ui/listview/listview.h"

namespace {

std::atomic<bool> g_failNextCapture{false};

}  // namespace

void LVUndoStack::FailNextCaptureForTesting()
{
    g_failNextCapture = true;
}

void LVUndoSnapshot::Free()
{
    for (int32_t i = 0; i < pageCount; ++i)
        delete[] pages[i].cells;
    delete[] pages;
    pages = nullptr;
    pageCount = 0;
    delete[] hSections;
    delete[] vSections;
    hSections = vSections = nullptr;
    hSectionCount = vSectionCount = 0;
    delete[] pageBreaks;
    pageBreaks = nullptr;
    pageBreakCount = 0;
    delete[] selection;
    selection = nullptr;
    selectionCount = 0;
}

bool LVUndoStack::Capture(LVUndoSnapshot* snapshot, const CCListView& grid)
{
    snapshot->Free();
    bool ok = !g_failNextCapture.exchange(false);
    const int32_t pageCount = grid.m_pageCount;
    if (ok && pageCount > 0) {
        snapshot->pages = new (std::nothrow) LVUndoPage[pageCount];
        ok = snapshot->pages != nullptr;
        for (int32_t p = 0; ok && p < pageCount; ++p) {
            const CLVPage& page = *grid.m_pages[p];
            LVUndoPage& copy = snapshot->pages[p];
            copy.rect = page.m_rect;
            if (page.m_count > 0) {
                copy.cells = new (std::nothrow) CCell[page.m_count];
                ok = copy.cells != nullptr;
                for (int32_t i = 0; ok && i < page.m_count; ++i)
                    copy.cells[i].CopyFrom(page.m_cells[i]);
            }
            if (ok) {
                copy.count = page.m_count;
                snapshot->pageCount = p + 1;
            }
        }
    }
    auto copySections = [&ok](const LVSection* from, int32_t count, LVSection** to, int32_t* toCount) {
        if (!ok || count <= 0)
            return;
        *to = new (std::nothrow) LVSection[count];
        ok = *to != nullptr;
        for (int32_t i = 0; ok && i < count; ++i)
            (*to)[i].CopyFrom(from[i]);
        if (ok)
            *toCount = count;
    };
    copySections(grid.m_hSections, grid.m_hSectionCount, &snapshot->hSections, &snapshot->hSectionCount);
    copySections(grid.m_vSections, grid.m_vSectionCount, &snapshot->vSections, &snapshot->vSectionCount);
    const int32_t breaks = grid.m_pageBreaks.GetCount();
    if (ok && breaks > 0) {
        snapshot->pageBreaks = new (std::nothrow) LVPageBreak[breaks];
        ok = snapshot->pageBreaks != nullptr;
        for (int32_t i = 0; ok && i < breaks; ++i)
            snapshot->pageBreaks[i] = *grid.m_pageBreaks.GetAt(i);
        if (ok)
            snapshot->pageBreakCount = breaks;
    }
    if (ok && grid.m_selCount > 0) {
        snapshot->selection = new (std::nothrow) int32_t[grid.m_selCount];
        ok = snapshot->selection != nullptr;
        if (ok) {
            std::memcpy(snapshot->selection, grid.m_selection, sizeof(int32_t) * grid.m_selCount);
            snapshot->selectionCount = grid.m_selCount;
        }
    }
    snapshot->scrollX = grid.m_scrollX;
    snapshot->scrollY = grid.m_scrollY;
    snapshot->modified = grid.m_modified;
    if (!ok)
        snapshot->Free();
    return ok;
}

bool LVUndoStack::Grow()
{
    if (m_count < m_capacity && m_top + 1 < m_capacity)
        return true;
    auto** grown = static_cast<LVUndoSnapshot**>(std::realloc(m_items, sizeof(LVUndoSnapshot*) * (m_capacity + 10)));
    if (!grown)
        return false;
    std::memset(grown + m_capacity, 0, sizeof(LVUndoSnapshot*) * 10);
    m_items = grown;
    m_capacity += 10;
    return true;
}

bool LVUndoStack::Push(const CCListView& grid)
{
    for (int32_t i = m_top + 1; i < m_count; ++i) {
        delete m_items[i];
        m_items[i] = nullptr;
    }
    m_count = m_top + 1;
    if (!Grow())
        return false;
    auto* snapshot = new (std::nothrow) LVUndoSnapshot;
    if (!snapshot)
        return false;
    if (!Capture(snapshot, grid)) {
        delete snapshot;
        return false;
    }
    m_items[++m_top] = snapshot;
    m_count = m_top + 1;
    return true;
}

LVUndoSnapshot* LVUndoStack::Undo(const CCListView& grid)
{
    if (m_top < 0 || m_top >= m_count)
        return nullptr;
    auto* current = new (std::nothrow) LVUndoSnapshot;
    if (!current || !Capture(current, grid)) {
        delete current;
        return nullptr;
    }
    LVUndoSnapshot* taken = m_items[m_top];
    m_items[m_top] = current;
    --m_top;
    return taken;
}

LVUndoSnapshot* LVUndoStack::Redo(const CCListView& grid)
{
    const int32_t next = m_top + 1;
    if (next < 0 || next >= m_count)
        return nullptr;
    auto* current = new (std::nothrow) LVUndoSnapshot;
    if (!current || !Capture(current, grid)) {
        delete current;
        return nullptr;
    }
    LVUndoSnapshot* taken = m_items[next];
    m_items[next] = current;
    m_top = next;
    return taken;
}

void LVUndoStack::Clear()
{
    for (int32_t i = 0; i < m_count; ++i)
        delete m_items[i];
    std::free(m_items);
    m_items = nullptr;
    m_count = m_capacity = 0;
    m_top = -1;
}

// ---- the grid's side ----

bool CCListView::PushUndo()
{
    return m_undo.Push(*this);
}

bool CCListView::Undo()
{
    LVUndoSnapshot* snapshot = m_undo.Undo(*this);
    if (!snapshot)
        return false;
    RestoreSnapshot(*snapshot);
    delete snapshot;
    return true;
}

bool CCListView::Redo()
{
    LVUndoSnapshot* snapshot = m_undo.Redo(*this);
    if (!snapshot)
        return false;
    RestoreSnapshot(*snapshot);
    delete snapshot;
    return true;
}

bool CCListView::RebuildPages(const LVUndoSnapshot& snapshot)
{
    FreePages();
    for (int32_t p = 0; p < snapshot.pageCount; ++p) {
        const LVUndoPage& saved = snapshot.pages[p];
        const int32_t index = AddPage(saved.rect);
        if (index < 0)
            return false;
        CLVPage* page = m_pages[index];
        if (saved.count > 0 && page->AddCells(saved.count) < 0)
            return false;
        for (int32_t i = 0; i < saved.count; ++i)
            page->m_cells[i].CopyFrom(saved.cells[i]);
    }
    return true;
}

void CCListView::RestoreSnapshot(const LVUndoSnapshot& snapshot)
{
    RebuildPages(snapshot);
    m_selCount = 0;
    for (int32_t i = 0; i < snapshot.selectionCount; ++i)
        AddToSelectionList(snapshot.selection[i]);
    m_pageBreaks.Clear();
    for (int32_t i = 0; i < snapshot.pageBreakCount; ++i)
        m_pageBreaks.InsertFrom(snapshot.pageBreaks[i].vertical != 0, snapshot.pageBreaks[i].position,
                                snapshot.pageBreaks[i]);
    for (int32_t i = 0; i < kMaxSections; ++i) {
        if (i < snapshot.vSectionCount)
            m_vSections[i].CopyFrom(snapshot.vSections[i]);
        else
            m_vSections[i].Reset();
        if (i < snapshot.hSectionCount)
            m_hSections[i].CopyFrom(snapshot.hSections[i]);
        else
            m_hSections[i].Reset();
    }
    m_vSectionCount = snapshot.vSectionCount;
    m_hSectionCount = snapshot.hSectionCount;
    ScrollToX(-snapshot.scrollX);
    ScrollToY(-snapshot.scrollY);
    SetModified(snapshot.modified != 0);
    InvalidateClientRect(nullptr, true);
}
