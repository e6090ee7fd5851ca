// The computed report's document: its connection, evaluator and error
// log, the run state and the generation thread, the template read for a
// run, and measuring a cell's content.
#include "report/report_document.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/trynew.h"
#include "platform/window/winuser.h"
#include "script/concepts.h"
#include "script/evaluate.h"
#include "script/unwind.h"
#include "script/waitnotice.h"
#include "ui/controls/cells/cellpaintinfo.h"

namespace {
// The evaluator's wait messages of ADDCONTEXT, sent to the window.
class ReportWaitNotice : public CQueryWaitNotice {
public:
    explicit ReportWaitNotice(CBlankovarDocument* report) : m_report(report) {}
    // The text travels as a bare pointer. Notify calls the view directly, so the pointer has to
    // last only for that call; a view that wants the text later must copy it.
    void Begin(const char* text) override { m_report->Notify(kMsgWaitText, 0, reinterpret_cast<LPARAM>(text)); }
    void End() override { m_report->Notify(kMsgWaitEnd, 0, 0); }

private:
    CBlankovarDocument* m_report;
};
}  // namespace

bool ApplySessionSettings(CDatabase* database)
{
    if (!database || !database->IsOpen())
        return false;
    const tsql::Dialect dialect = database->GetDialect();
    if (dialect != tsql::Dialect::SqlServer && dialect != tsql::Dialect::PostgreSQL)
        return true;  // nothing to set
    // DATEFIRST 1 makes Monday the first day of the week, and DATEFORMAT dmy has 03.04 read as 3
    // April, so date texts do not depend on the login's language.
    return database->ExecuteSQL("SET NOCOUNT ON SET DATEFIRST 1 SET DATEFORMAT dmy ");
}

CBlankovarDocument::CBlankovarDocument(const char* connect, CVariableDict* globals)
{
    m_documentName = kUntitledDocument;

    m_database = new CDatabase;
    // When opening fails the object stays, so m_database is not null and only IsOpen() tells
    // whether there is a connection.
    if (connect && *connect && m_database->OpenEx(connect, kOpenNoOdbcDialog))
        ApplySessionSettings(m_database);

    m_evaluator = TryNew<CEvaluate>(globals);
    if (!m_evaluator) {
        // The destructor does not run for a constructor that throws, so the connection made above
        // has to be deleted here.
        delete m_database;
        CScriptUnwind::Throw(CScriptUnwind::Kind::kFatal, "F003");
    }
    m_evaluator->m_database = m_database;
    // The evaluator owns its concept directory.
    m_evaluator->m_conceptDirectory = std::make_unique<CConceptDirectory>(m_database, "sprconcepts");
    m_evaluator->m_waitNotice = std::make_unique<ReportWaitNotice>(this);
    InitSectionVariables();

    m_errorLog = new CErrorLog;
    // The log gets the connection only if it is open; otherwise it is told that there is none.
    m_errorLog->SetDatabase(m_database->IsOpen() ? m_database : nullptr);
    m_evaluator->SetErrorLog(m_errorLog);

    m_generationState = -1;
    m_interactive.view = this;
    m_interactive.evaluator = m_evaluator;
    m_templateValues = new CBTree;
}

CBlankovarDocument::~CBlankovarDocument()
{
    // A run still going is stopped first: nothing may touch the report
    // after this.
    m_runView = nullptr;
    if (m_generationThread) {
        // The stop request has to come before the endless wait, or closing would last until the
        // run finished by itself. By now m_runView is null, so messages sent meanwhile end in the
        // idle view of RunView().
        RequestStop();
        WaitForGeneration(INFINITE);
        CloseHandle(m_generationThread);
        m_generationThread = nullptr;
    }
    DeletePictureFiles();
    // The notice points back to this document and the evaluator was given the error log, so both
    // are detached before anything is deleted.
    m_evaluator->m_waitNotice.reset();
    m_evaluator->SetErrorLog(nullptr);
    delete m_evaluator;
    delete m_errorLog;
    FreeTemplateSlots();
    // The cells received their contents as nodes of m_templateValues, so they go before the tree.
    m_templateCells.clear();
    delete m_templateValues;
    delete m_calcTable;  // a run frees it; direct calculations leave it
    // The connection goes last because the evaluator, its concept directory and the error log were
    // all given this pointer.
    delete m_database;
}

ReportRunView& CBlankovarDocument::RunView() const
{
    // One idle view is shared by all documents without a window, which lets callers use the result
    // without a null test.
    static ReportRunView none;
    return m_runView ? *m_runView : none;
}

void CBlankovarDocument::FreeTemplateSlots()
{
    // Every slot is cleared, not just the counted ones, because the remainder slot at index 64 is
    // outside the section counts.
    for (SectionRunState* slots : {m_rowSlots, m_columnSlots})
        for (int32_t i = 0; i < kSectionSlots; ++i) {
            slots[i].Reset();
            slots[i].firstText.Empty();
            slots[i].contextName.Empty();
        }
    m_rowSectionCount = m_columnSectionCount = 0;
}

void CBlankovarDocument::InitSectionVariables()
{
    if (!m_evaluator)
        return;
    for (const char* text : {"_SECTION_X=0", "_SECTION_Y=0", "_PAGEBREAK_X=0", "_PAGEBREAK_Y=0"})
        m_evaluator->Execute(text);
}

bool CBlankovarDocument::SwitchSectionContext(const SectionRunState* previous, const SectionRunState* next)
{
    if (!m_evaluator)
        return false;
    // The previous section's context is removed before the next is selected, and only if the
    // section names one. Without a next section the empty name is selected.
    if (previous && previous->section) {
        const CString* context = previous->section->Text(SectionText::kMainContext);
        if (context && !context->IsBlank())
            m_evaluator->RemoveContext(*context);
    }
    return m_evaluator->SelectContext(next ? next->contextName.GetText() : "");
}

SIZE CBlankovarDocument::MeasureCellContent(CellId id)
{
    const CCell* cell = GetCell(id);
    return cell ? MeasureCellContent(*cell) : SIZE{0, 0};
}

SIZE CBlankovarDocument::MeasureCellContent(const CCell& source)
{
    const CCell* cell = &source;
    CCellPaintInfo info;
    cell->GetRect(&info.contentRect);
    // The cell in pixels at the zoom, as it is painted from the top left.
    const RECT doc = info.contentRect;
    info.x = DocToScreen(true, doc.left, 0, false);
    info.y = DocToScreen(false, doc.top, 0, false);
    // Width and height are differences of converted edges, not converted lengths, so they agree
    // with where the edges fall on the screen.
    info.width = DocToScreen(true, doc.right, 0, true) - info.x;
    info.height = DocToScreen(false, doc.bottom, 0, true) - info.y;
    // A copy of the cell's font (the last entry for a number too large, the
    // default font for an empty entry), one point larger.
    CGFontInfo font;
    int32_t index = cell->GetFontIndex();
    // With 5 fonts, number 7 becomes 4. With no fonts at all the index becomes -1, the test below
    // fails and the default font stays.
    if (index >= m_fontCount)
        index = m_fontCount - 1;
    if (index >= 0 && index < kMaxFonts && m_fonts[index].font)
        font.CopyFrom(*m_fonts[index].font);
    // The size moves away from zero, so a negative one grows as well: 10 becomes 11 and -10
    // becomes -11.
    font.SetPointSize(font.m_points + (font.m_points < 0 ? -1 : 1));
    info.font = &font;
    // The low seven bits of the flags hold the format number: 0x185 gives format 5.
    if (const ReportDataFormat* format = m_template.GetDataFormat(static_cast<int32_t>(cell->m_flags & 0x7F)))
        info.format = &format->lines;
    HDC dc = GetDC(nullptr);
    const SIZE needed = cell->CalcSize(dc, &info);
    font.ReleaseIfCreated();
    if (dc)
        ReleaseDC(nullptr, dc);
    const int32_t width = ScreenToDoc(true, needed.cx, 0), height = ScreenToDoc(false, needed.cy, 0);
    return SIZE{SnapToGrid(std::max<int32_t>(cell->GetWidth(), width)),
                SnapToGrid(std::max<int32_t>(cell->GetHeight(), height))};
}

// ---- run state ----

void CBlankovarDocument::RequestStop()
{
    // The evaluator is told separately, since the run may be inside a script text at that moment
    // and not at a place that looks at m_stopRequested.
    if (m_evaluator)
        m_evaluator->RequestStop();
    m_stopRequested = true;
}

void CBlankovarDocument::SetGenerationThread(HANDLE thread)
{
    // The document owns the handle it is given and closes the one it replaces. Passing the current
    // handle again must not close it.
    if (m_generationThread && m_generationThread != thread)
        CloseHandle(m_generationThread);
    m_generationThread = thread;
}

bool CBlankovarDocument::HasGenerationEnded() const
{
    // A timeout of 0 only polls, so this never blocks; having no thread counts as ended.
    return !m_generationThread || WaitForSingleObject(m_generationThread, 0) == WAIT_OBJECT_0;
}

bool CBlankovarDocument::WaitForGeneration(DWORD ms)
{
    return !m_generationThread || WaitForSingleObject(m_generationThread, ms) == WAIT_OBJECT_0;
}

bool CBlankovarDocument::IsReady() const
{
    // After Esc the window only stops; it is ready once the generation
    // thread has ended and can no longer write into the grid.
    return (m_ready.load() || m_stopping.load()) && HasGenerationEnded();
}

// ---- messages from the generation thread ----

LRESULT CBlankovarDocument::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is recorded before the message is passed on, so m_progressOn is right even when no
    // window listens.
    if (message == kMsgProgressBegin)
        m_progressOn = true;
    else if (message == kMsgProgressEnd)
        m_progressOn = false;
    return RunView().OnRunMessage(message, wParam, lParam);
}

// ---- reading the template for a run ----

bool CBlankovarDocument::AddTemplateSection(std::unique_ptr<LVSection> section, bool vertical)
{
    // The count is also the next free index: with 3 sections the new one goes into slot 3 and the
    // count becomes 4. A refused section is destroyed with its pointer.
    int32_t& count = vertical ? m_columnSectionCount : m_rowSectionCount;
    if (count >= kMaxSections)
        return false;
    (vertical ? m_columnSlots : m_rowSlots)[count++].section = std::move(section);
    return true;
}

void CBlankovarDocument::AddTemplateCell(std::unique_ptr<CCell> cell, const char* value)
{
    const CCellExtList* links = cell->GetExtList();
    // Noted before the content is set and turned into the flag afterwards, so the flag holds
    // whatever SetContent does to the cell's flags.
    const bool linked = links && links->GetCount() > 0;
    if (value && m_templateValues) {
        CBTreeNode key;
        key.type = CBTreeNode::kText;
        key.data = const_cast<char*>(value);
        // The size includes the terminating zero: "abc" counts 4.
        key.size = static_cast<int32_t>(std::strlen(value)) + 1;
        const CBTreeNode* node = m_templateValues->Insert(&key);
        // The key only borrowed the caller's text, so the pointer is taken out before the key is
        // destroyed.
        key.data = nullptr;
        cell->SetContent(node);
    }
    if (linked)
        cell->m_flags |= CCell::kFlagExtList;
    m_templateCells.push_back(std::move(cell));
}

void CBlankovarDocument::AddLocalFunction(const char* declaration, const char* body, const char* library)
{
    if (m_evaluator)
        m_evaluator->m_functionLibrary.AddLocalFunction(declaration, body, library);
}
