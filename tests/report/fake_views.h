// Report views without a window: a fixed client size; scroll bars, ruler
// messages and captions are recorded instead of shown.
#pragma once

#include <string>

#include "report/templateview.h"

struct TestTemplateView : CBlankovarTemplateView {
    // Starts without the designer's default data formats, so that a
    // template holds only what a test puts into it.
    explicit TestTemplateView(CDatabase* db = nullptr) : CBlankovarTemplateView(db)
    {
        TemplateDoc().m_template.dataFormats.clear();
    }
    std::string caption;
    int announcedZoom = 0;
    SIZE ViewClientSize() const override { return SIZE{800, 600}; }
    void ApplyScrollBar(int, int32_t, int32_t, int32_t, bool) override {}
    void SendToRuler(UINT, const int32_t*) override {}
    void SetFrameCaption(const char* text) override { caption = text; }
    void AnnounceZoom(int32_t zoom) override { announcedZoom = zoom; }
};
