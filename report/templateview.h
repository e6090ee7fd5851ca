// The template view: the grid of a report template in the designer, with
// the template's own records, and the storage of a template in the
// database (blankovar_templates and blankovar_temp_inter).
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "report/row_readers.h"
#include "report/template_model.h"
#include "ui/listview/listview.h"

class CDatabase;

inline constexpr const char* kSaveTemplateTitle = "Ошибка записи шаблона отчета";
inline constexpr const char* kSaveTemplateWait = "Пожалуйста, подождите. Выполняется запись шаблона в базу данных.";

class CBlankovarTemplateView : public CCListView, public TemplateReadTarget {
public:
    static constexpr UINT kZoomMessage = 1147;

    explicit CBlankovarTemplateView(CDatabase* database = nullptr);
    ~CBlankovarTemplateView() override;

    // Writes the template in one transaction and returns its code: the new
    // one after a first save, the given one otherwise; the given code (empty
    // for a new template) when anything fails, with the database and the
    // view (still modified) as before.
    CString SaveTemplate(const char* name, const char* code);
    // Reads the template of the code. False, with the view left unbound,
    // when the header or the rows cannot be read.
    bool LoadTemplate(const char* code);

    // TemplateReadTarget
    CCListView& Grid() override { return *this; }
    ReportTemplate& Template() override { return m_template; }

    void* GetDataFormat(int32_t n) override { return const_cast<ReportDataFormat*>(m_template.GetDataFormat(n)); }

    CDatabase* m_database;  // the designer's connection; not owned
    ReportTemplate m_template;
    CString m_templateName;
    CString m_note;
    CString m_code;   // bound code; empty for a new template
    CString m_title;  // the application's title, the caption's first part

protected:
    // The please-wait box around a save (nothing without a display).
    virtual void ShowSaveWait(bool show);
    // Tells the main frame's zoom box the zoom in force.
    virtual void AnnounceZoom(int32_t zoom);

private:
    void ClearTemplate();
    CGWnd* m_wait = nullptr;
};
