// Report views without a window: a fixed client size; scroll bars, ruler
// messages and captions are recorded instead of shown.
#pragma once

#include <string>

#include "report/templateview.h"

struct TestTemplateView : CBlankovarTemplateView {
    explicit TestTemplateView(CDatabase* db = nullptr) : CBlankovarTemplateView(db) {}
    std::string caption;
    int announcedZoom = 0;
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char* text) override { caption = text; }
    void AnnounceZoom(int32_t zoom) override { announcedZoom = zoom; }
};
