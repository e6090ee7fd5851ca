// The grid's undo stack: whole-document snapshots of pages and cells,
// sections, page breaks, the selection and the scroll position. Fonts,
// colours, pictures and the value pool are not captured (cells refer to
// pool nodes, which live as long as the document).
#pragma once

#include <cstdint>

#include "ui/listview/lvtypes.h"

class CCListView;

struct LVUndoPage {
    RECT rect{};
    int32_t count = 0;
    CCell* cells = nullptr;
};

class LVUndoSnapshot {
public:
    LVUndoSnapshot() = default;
    ~LVUndoSnapshot() { Free(); }
    LVUndoSnapshot(const LVUndoSnapshot&) = delete;
    LVUndoSnapshot& operator=(const LVUndoSnapshot&) = delete;
    void Free();

    LVUndoPage* pages = nullptr;
    int32_t pageCount = 0;
    LVSection* hSections = nullptr;
    int32_t hSectionCount = 0;
    LVSection* vSections = nullptr;
    int32_t vSectionCount = 0;
    LVPageBreak* pageBreaks = nullptr;
    int32_t pageBreakCount = 0;
    int32_t* selection = nullptr;
    int32_t selectionCount = 0;
    int32_t scrollX = 0, scrollY = 0;
    uint8_t modified = 0;
};

class LVUndoStack {
public:
    LVUndoStack() = default;
    ~LVUndoStack() { Clear(); }
    LVUndoStack(const LVUndoStack&) = delete;
    LVUndoStack& operator=(const LVUndoStack&) = delete;

    // Drops the redo side and stores a snapshot of the grid on top. A
    // capture that fails is discarded: false, and the stack is as it was
    // less its redo side.
    bool Push(const CCListView& grid);
    // Fills the snapshot completely or, on an allocation failure, frees
    // what it took and returns false.
    static bool Capture(LVUndoSnapshot* snapshot, const CCListView& grid);
    // The snapshot to restore (owned by the caller), with a capture of the
    // current state put in its place; null when there is nothing to undo
    // (redo) or the current state cannot be captured.
    LVUndoSnapshot* Undo(const CCListView& grid);
    LVUndoSnapshot* Redo(const CCListView& grid);
    void Clear();
    int32_t GetCount() const { return m_count; }
    int32_t GetTop() const { return m_top; }

    // Tests make the next capture fail to check that nothing partial is kept.
    static void FailNextCaptureForTesting();

private:
    bool Grow();
    LVUndoSnapshot** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_top = -1;
};
