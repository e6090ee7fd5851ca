// The designer's document: the grid of a report template with the
// template's own records, and the storage of a template in the database
// (blankovar_templates and blankovar_temp_inter). It needs no window: the
// template view (CBlankovarTemplateView) shows it.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "report/row_readers.h"
#include "report/template_model.h"
#include "ui/listview/document.h"

class CDatabase;

inline constexpr const char* kSaveTemplateTitle = "Ошибка записи шаблона отчета";
inline constexpr const char* kSaveTemplateWait = "Пожалуйста, подождите. Выполняется запись шаблона в базу данных.";

// What saving and loading a template tell the window that shows it. Each
// operation's own body is what a template that no window shows does:
// nothing.
class TemplateStorageView {
public:
    virtual ~TemplateStorageView() = default;
    // The please-wait box around a save.
    virtual void ShowSaveWait(bool) {}
    // Tells the main frame's zoom box the zoom in force.
    virtual void AnnounceZoom(int32_t) {}
    // Repainting is held while a template is read (and let go after).
    virtual void SuspendRedraw(bool) {}
};

class CTemplateDocument : public CLVDocument, public TemplateReadTarget {
public:
    explicit CTemplateDocument(CDatabase* database = nullptr);

    // The window that shows the template (null: none).
    void SetStorageView(TemplateStorageView* view) { m_storageView = view; }
    TemplateStorageView& StorageView() const;

    // Writes the template in one transaction and returns its code: the new
    // one after a first save, the given one otherwise; the given code (empty
    // for a new template) when anything fails, with the database and the
    // template (still modified) as before.
    CString SaveTemplate(const char* name, const char* code);
    // Reads the template of the code. False, with the template left
    // unbound, when the header or the rows cannot be read.
    bool LoadTemplate(const char* code);

    // TemplateReadTarget
    CLVDocument& Grid() override { return *this; }
    ReportTemplate& Template() override { return m_template; }

    // A font index past the table takes the last font, an empty entry
    // font 0, and an empty table the default font of a new grid.
    const CGFontInfo* PaintFont(const CCell& cell) const override;
    // A chart cell shows the chart placeholder picture.
    bool GetCellImage(const CCell& cell, CCellPaintInfo* info) const override;

    // The view formats cells through the format's lines.
    void* GetDataFormat(int32_t n) override
    {
        const ReportDataFormat* format = m_template.GetDataFormat(n);
        return format ? const_cast<DataFormatList*>(&format->lines) : nullptr;
    }

    CDatabase* m_database;  // the designer's connection; not owned
    ReportTemplate m_template;
    CString m_templateName;
    CString m_note;
    CString m_code;   // bound code; empty for a new template
    CString m_title;  // the application's title, the caption's first part

private:
    void ClearTemplate();
    TemplateStorageView* m_storageView = nullptr;
};
