// The template view: the designer's window over a report template
// (CTemplateDocument).
#pragma once

#include <cstdint>

#include "report/template_document.h"
#include "ui/listview/listview.h"

class CBlankovarTemplateView : public CCListView, public TemplateStorageView {
public:
    static constexpr UINT kZoomMessage = 1147;

    explicit CBlankovarTemplateView(CDatabase* database = nullptr);
    ~CBlankovarTemplateView() override;

    CTemplateDocument& TemplateDoc() { return static_cast<CTemplateDocument&>(Doc()); }
    const CTemplateDocument& TemplateDoc() const { return static_cast<const CTemplateDocument&>(Doc()); }

    // The template's storage (CTemplateDocument).
    CString SaveTemplate(const char* name, const char* code) { return TemplateDoc().SaveTemplate(name, code); }
    bool LoadTemplate(const char* code) { return TemplateDoc().LoadTemplate(code); }

protected:
    // The please-wait box around a save (nothing without a display).
    void ShowSaveWait(bool show) override;
    // Tells the main frame's zoom box the zoom in force.
    void AnnounceZoom(int32_t zoom) override;
    void SuspendRedraw(bool on) override { m_redrawSuspended = on ? 1 : 0; }

private:
    CGWnd* m_wait = nullptr;
};
