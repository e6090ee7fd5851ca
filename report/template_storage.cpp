// Saving and loading a template: the header row and one row per object,
// written in one transaction; and the template view's side of it.
#include <string>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/odbc/sqlerror.h"
#include "core/text/conversions.h"
#include "report/row_writers.h"
#include "report/template_document.h"
#include "report/templateview.h"
#include "ui/controls/waitwindow/waitwindow.h"

namespace {
std::string Quoted(const char* text)
{
    return SqlLiteralText(text ? text : "").GetText();
}

// Runs a statement of the save; a failure rolls the transaction back once
// and shows the SQL error form once.
bool Execute(CDatabase* db, const char* sql, const char* title)
{
    CRecordset rs(db);
    if (rs.ExecuteNoResult(sql, title, true, true))
        return true;
    CSQLErrorForm form(title, rs.GetErrorText(), sql, false);
    return false;
}

// The rows of a template as INSERT statements on the connection.
class SqlRowSink : public TemplateRowSink {
public:
    SqlRowSink(CDatabase* db, const CString& code) : m_db(db), m_code(Quoted(code)) {}
    bool Write(const TemplateRow& row) override
    {
        return Execute(m_db, TemplateRowInsert(m_code, row).c_str(), kSaveTemplateTitle);
    }

private:
    CDatabase* m_db;
    std::string m_code;
};

// Column 0 of the first row of a query as text; false when the query fails
// or answers no row.
bool FirstValue(CDatabase* db, const CString& sql, CString& out)
{
    CRecordset rs(db);
    if (!rs.Open(sql))
        return false;
    rs.Move();
    out.Clear();
    return !rs.IsEOF() && rs.GetColumnText(0, out);
}
}  // namespace

CTemplateDocument::CTemplateDocument(CDatabase* database) : m_database(database)
{
    m_designMode = 1;
    m_templateName = "";
}

TemplateStorageView& CTemplateDocument::StorageView() const
{
    static TemplateStorageView none;
    return m_storageView ? *m_storageView : none;
}

void CBlankovarTemplateView::ShowSaveWait(bool show)
{
    delete m_wait;
    m_wait = nullptr;
    if (show && GetSafeHwnd())
        m_wait = new CWaitWindow(kSaveTemplateWait, this, 0, false);
}

void CBlankovarTemplateView::AnnounceZoom(int32_t zoom)
{
    if (GetSafeHwnd())
        if (HWND frame = GetParent(GetSafeHwnd()))
            ::SendMessageA(frame, kZoomMessage, static_cast<WPARAM>(zoom), 0);
}

CString CTemplateDocument::SaveTemplate(const char* name, const char* code)
{
    const CString given(code ? code : "");
    StorageView().ShowSaveWait(true);
    struct WaitEnd {
        CTemplateDocument* document;
        ~WaitEnd() { document->StorageView().ShowSaveWait(false); }
    } waitEnd{this};

    // Every coordinate is taken at 100 %; the zoom stays there.
    if (GetZoom() != 100) {
        SetZoom(100);
        StorageView().AnnounceZoom(100);
    }
    CDatabase* db = m_database;
    if (!CDatabase::CheckConnection(db))
        return given;
    if (!Execute(db, "BEGIN TRANSACTION", nullptr))
        return given;
    const std::string qName = Quoted(name), qNote = Quoted(m_note);
    CString newCode = given;
    auto rollback = [db]() {
        CRecordset rs(db);
        rs.ExecuteNoResult("ROLLBACK TRANSACTION", nullptr, false, true);
    };
    if (newCode.IsBlank()) {
        CString identity;
        const CString values = CString(("VALUES ('','" + qName + "','" + qNote + "')").c_str());
        bool inserted;
        if (db->GetDialect() == tsql::Dialect::SQLite) {
            // Its driver gives no result rows for an INSERT; the identity is
            // the connection's last row id.
            inserted = Execute(db, CString("INSERT INTO blankovar_templates (code, name, note) ") + values,
                               kSaveTemplateTitle) &&
                       FirstValue(db, "SELECT last_insert_rowid()", identity);
        } else {
            inserted = FirstValue(
                db,
                CString("INSERT INTO blankovar_templates (code, name, note) OUTPUT INSERTED.identity_column ") + values,
                identity);
        }
        if (!inserted || !FirstValue(db,
                                     CString("SELECT code FROM blankovar_templates WHERE identity_column=") +
                                         IntToString(TextToInt(identity)),
                                     newCode)) {
            rollback();
            return given;
        }
        newCode.TrimRight();
    } else if (!Execute(db,
                        ("UPDATE blankovar_templates SET name='" + qName + "', note='" + qNote + "' WHERE code='" +
                         Quoted(newCode) + "'")
                            .c_str(),
                        kSaveTemplateTitle)) {
        return given;
    }
    if (newCode.IsBlank()) {
        rollback();
        return given;
    }
    if (!Execute(db, ("DELETE FROM blankovar_temp_inter WHERE code='" + Quoted(newCode) + "'").c_str(),
                 kSaveTemplateTitle))
        return given;
    m_template.properties.name = name ? name : "";
    SqlRowSink sink(db, newCode);
    if (!WriteTemplateRows(sink, *this, m_template))
        return given;
    // A commit that fails stores nothing: the save has failed.
    if (!Execute(db, "COMMIT TRANSACTION", nullptr))
        return given;
    m_templateName = name ? name : "";
    m_code = newCode;
    // The window's caption, the print jobs and their settings take the
    // saved name.
    m_documentName = m_templateName;
    SetModified(false);
    return newCode;
}

void CTemplateDocument::ClearTemplate()
{
    // The design flags are the window's, not the template's.
    const uint8_t design = m_designMode;
    const int32_t grid = m_showGrid;
    ResetDocument(true, false);
    m_designMode = design;
    m_showGrid = grid;
    m_template.Clear();
}

bool CTemplateDocument::LoadTemplate(const char* code)
{
    SetZoom(100);
    if (const char* title = GetAppTitle())
        m_title = title;
    CDatabase* db = m_database;
    if (!db || !db->IsOpen())
        return false;
    const std::string qCode = Quoted(code);
    CString name, note;
    {
        CRecordset header(db);
        if (!header.Open(("SELECT name, note FROM blankovar_templates WHERE code='" + qCode + "'").c_str()))
            return false;
        header.Move();
        if (!header.IsEOF()) {
            header.GetColumnText(0, name);
            header.GetColumnText(1, note);
        }
    }

    StorageView().SuspendRedraw(true);
    m_captionUpdates = 0;
    ClearTemplate();
    const CString rowsSql = TemplateRowsQuery(code);
    CRecordset rs(db);
    bool ok = rs.Open(rowsSql);
    if (ok) {
        ReadTemplateRows(rs, *this);
        ok = rs.GetLastReturn() == SQL_NO_DATA || SQL_SUCCEEDED(rs.GetLastReturn());
    }
    if (!ok) {
        // A template read only in part must not be bound to its code: the
        // next save would replace the stored rows with it.
        CSQLErrorForm form("Ошибка чтения шаблона отчета", rs.GetErrorText(), rowsSql, false);
        ClearTemplate();
        m_code.Empty();
        StorageView().SuspendRedraw(false);
        m_captionUpdates = 1;
        SetModified(false);
        return false;
    }
    name.TrimRight();
    m_templateName = name;
    m_note = note;
    m_code = code ? code : "";
    // Mouse positions find their sections by the pixel extents.
    RecalcSectionPixels();
    m_captionPrefix = m_title;
    m_documentName = name;
    SetZoom(m_template.properties.scale > 0 ? m_template.properties.scale : 100);
    StorageView().AnnounceZoom(GetZoom());
    View().UpdateScrollBars();
    m_undo.Clear();
    StorageView().SuspendRedraw(false);
    m_captionUpdates = 1;
    SetModified(false);
    View().InvalidateClientRect(nullptr, true);
    return true;
}
