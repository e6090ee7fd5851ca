#pragma once
// Report views without a window for the benchmarks: a fixed client size,
// and scroll bars, ruler messages and captions that go nowhere.

#include "report/reportview.h"
#include "report/templateview.h"

struct BenchTemplateView : CBlankovarTemplateView {
    using CBlankovarTemplateView::CBlankovarTemplateView;
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
    void AnnounceZoom(int32_t) override {}
};

// A computed report that posts no completion command.
struct BenchReportView : CBlankovarView {
    using CBlankovarView::CBlankovarView;
    bool PostCompletion(DWORD*) override { return true; }
    void SetReportCaption(const char*) override {}
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char*) override {}
};
