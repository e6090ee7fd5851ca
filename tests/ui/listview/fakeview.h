// A grid without a window: a fixed client size, and the scroll bars, ruler
// messages and captions it would send, recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/muldiv.h"
#include "platform/window/scrollinfo.h"
#include "ui/listview/listview.h"

// Runs the grid without a window by overriding the calls that would reach one. The base class asks
// for the client size and gets a field the test may change; its scroll bar, ruler, caption and
// cell change calls end in fields the test reads afterwards. Each scroll bar and the caption keep
// just the last state, while the ruler and change lists grow until a test clears them. MakeSection
// fills a section record for tests that need one.
struct FakeView : CCListView {
    FakeView() = default;
    explicit FakeView(std::unique_ptr<CLVDocument> document) : CCListView(std::move(document)) {}
    SIZE client{800, 600};
    struct Bar {
        int32_t maximum = 0, page = 0, position = 0;
        bool shown = false;
    } bars[2];
    std::vector<std::pair<UINT, std::pair<int32_t, int32_t>>> ruler;
    std::string caption;
    std::vector<CellId> changed;

    SIZE ViewClientSize() const override { return client; }
    void ApplyScrollBar(int bar, int32_t maximum, int32_t page, int32_t position, bool show) override
    {
        bars[bar] = Bar{maximum, page, position, show};
    }
    void SendToRuler(UINT message, const int32_t pair[2]) override { ruler.push_back({message, {pair[0], pair[1]}}); }
    void SetFrameCaption(const char* text) override { caption = text; }
    void OnCellChanged(CellId id) override { changed.push_back(id); }

    CellId Add(int l, int t, int r, int b) { return AddCell(RECT{l, t, r, b}); }
    RECT Rect(CellId id) const
    {
        // Zeroed first, so the result is defined even if the call writes nothing to it.
        RECT r{};
        GetCellDocRect(id, &r);
        return r;
    }
};

// A section record as a template would give it.
inline void MakeSection(LVSection& s, int32_t size, int32_t kind = kSectionPlain, const char* name = nullptr,
                        const char* group = nullptr, const char* owner = nullptr)
{
    s.size = size;
    s.stripHeight = 381;
    s.kind = kind;
    // A null argument leaves its slot as the caller's record had it.
    if (name)
        s.SetText(LVSection::kNameSlot, name);
    if (group)
        s.SetText(LVSection::kGroupSlot, group);
    if (owner)
        s.SetText(LVSection::kOwnerSlot, owner);
}
