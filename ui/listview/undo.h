// The grid document's undo stack: whole-document snapshots of pages and
// cells, sections, page breaks, the selection and the view's scroll
// position. Fonts, colours, pictures and the value pool are not captured
// (cells refer to pool nodes, which live as long as the document).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/listview/lvtypes.h"

class CLVDocument;

struct LVUndoPage {
    RECT rect{};
    int32_t count = 0;
    std::unique_ptr<CCell[]> cells;
};

struct LVUndoSnapshot {
    std::vector<LVUndoPage> pages;
    std::unique_ptr<LVSection[]> hSections;
    int32_t hSectionCount = 0;
    std::unique_ptr<LVSection[]> vSections;
    int32_t vSectionCount = 0;
    std::vector<LVPageBreak> pageBreaks;
    std::vector<CellId> selection;
    POINT scroll{0, 0};
    uint8_t modified = 0;
};

class LVUndoStack {
public:
    // Drops the redo side and stores a snapshot of the document on top. A
    // capture that fails (memory runs out) is discarded: false, and the
    // stack is as it was less its redo side.
    bool Push(const CLVDocument& grid);
    // A complete snapshot of the document, or null when it cannot be taken.
    static std::unique_ptr<LVUndoSnapshot> Capture(const CLVDocument& grid);
    // The snapshot to restore, with a capture of the current state put in
    // its place; null when there is nothing to undo (redo) or the current
    // state cannot be captured.
    std::unique_ptr<LVUndoSnapshot> Undo(const CLVDocument& grid);
    std::unique_ptr<LVUndoSnapshot> Redo(const CLVDocument& grid);
    void Clear();
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    int32_t GetTop() const { return m_top; }

    // Tests make the next capture fail to check that nothing partial is kept.
    static void FailNextCaptureForTesting();

private:
    std::vector<std::unique_ptr<LVUndoSnapshot>> m_items;
    int32_t m_top = -1;
};
