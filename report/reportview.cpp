#include "report/reportview.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/window/scrollinfo.h"
#include "script/concepts.h"
#include "script/evaluate.h"
#include "script/waitnotice.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/colorfuncs.h"

namespace {
// The evaluator's wait messages of ADDCONTEXT, sent to the window.
class ReportWaitNotice : public CQueryWaitNotice {
public:
    explicit ReportWaitNotice(CBlankovarView* view) : m_view(view) {}
    void Begin(const char* text) override { m_view->Notify(kMsgWaitText, 0, reinterpret_cast<LPARAM>(text)); }
    void End() override { m_view->Notify(kMsgWaitEnd, 0, 0); }

private:
    CBlankovarView* m_view;
};

const char* TextOf(LPARAM text)
{
    return reinterpret_cast<const char*>(text);
}

bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}
}  // namespace

void ApplySessionSettings(CDatabase* database)
{
    if (!database || !database->IsOpen())
        return;
    const tsql::Dialect dialect = database->GetDialect();
    if (dialect == tsql::Dialect::SqlServer || dialect == tsql::Dialect::PostgreSQL)
        database->ExecuteSQL("SET NOCOUNT ON SET DATEFIRST 1 SET DATEFORMAT dmy ");
}

CBlankovarView::CBlankovarView(const char* connect)
{
    m_uiThread = GetCurrentThreadId();
    // The resource cursor is not part of this build; an animated cursor
    // file has no loader here either, so the system's waiting cursor serves.
    m_waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    m_documentName = kUntitledDocument;
    // Cells show their hints (reportview_cursor.cpp).
    EnableToolTips(TRUE);

    m_database = new CDatabase;
    if (connect && *connect && m_database->OpenEx(connect, kOpenNoOdbcDialog))
        ApplySessionSettings(m_database);

    m_evaluator = new (std::nothrow) CEvaluate;
    if (!m_evaluator) {
        delete m_database;
        throw 0x8001;
    }
    m_evaluator->m_database = m_database;
    // The evaluator owns its concept directory.
    m_evaluator->m_conceptDirectory = new CConceptDirectory(m_database, "sprconcepts");
    m_evaluator->m_waitNotice = new ReportWaitNotice(this);
    InitSectionVariables();

    m_errorLog = new CErrorLog;
    m_errorLog->SetDatabase(m_database->IsOpen() ? m_database : nullptr);
    m_evaluator->SetErrorLog(m_errorLog);

    m_generationState = -1;
    m_interactive.view = this;
    m_interactive.evaluator = m_evaluator;
    m_templateValues = new CBTree;
    SetReadOnly(true);
}

CBlankovarView::~CBlankovarView()
{
    // A run still going is stopped first: nothing may touch the window
    // after this.
    if (m_generationThread) {
        RequestStop();
        WaitForGeneration(INFINITE);
        CloseHandle(m_generationThread);
        m_generationThread = nullptr;
    }
    StopAnimation();
    DeletePictureFiles();
    delete m_evaluator->m_waitNotice;
    m_evaluator->m_waitNotice = nullptr;
    m_evaluator->SetErrorLog(nullptr);
    delete m_evaluator;
    delete m_errorLog;
    FreeTemplateSlots();
    m_templateCells.clear();
    delete m_templateValues;
    delete m_calcTable;  // a run frees it; direct calculations leave it
    delete m_database;
    if (m_ownerCallback)
        m_ownerCallback(m_ownerArgument, this);
}

void CBlankovarView::PostNcDestroy()
{
    // The hint belongs to the window thread: it goes with the window, not
    // with a deferred deletion on another thread.
    EnableToolTips(FALSE);
    if (!m_deleteWithWindow)
        return;
    // The window thread never waits for a run: a view whose generation
    // still goes is deleted by a worker once the thread has ended.
    if (HasGenerationEnded())
        delete this;
    else
        DeleteViewWhenStopped(this);
}

void CBlankovarView::FreeTemplateSlots()
{
    for (SectionRunState* slots : {m_rowSlots, m_columnSlots})
        for (int32_t i = 0; i < kSectionSlots; ++i) {
            slots[i].Reset();
            slots[i].firstText.Empty();
            slots[i].contextName.Empty();
        }
    m_rowSectionCount = m_columnSectionCount = 0;
}

void CBlankovarView::InitSectionVariables()
{
    if (!m_evaluator)
        return;
    for (const char* text : {"_SECTION_X=0", "_SECTION_Y=0", "_PAGEBREAK_X=0", "_PAGEBREAK_Y=0"})
        m_evaluator->Execute(text);
}

bool CBlankovarView::SwitchSectionContext(const SectionRunState* previous, const SectionRunState* next)
{
    if (!m_evaluator)
        return false;
    if (previous && previous->section) {
        const CString* context = previous->section->Text(SectionText::kMainContext);
        if (context && !context->IsBlank())
            m_evaluator->RemoveContext(*context);
    }
    return m_evaluator->SelectContext(next ? next->contextName.GetText() : "");
}

SIZE CBlankovarView::MeasureCellContent(CellId id)
{
    const CCell* cell = GetCell(id);
    return cell ? MeasureCellContent(*cell) : SIZE{0, 0};
}

SIZE CBlankovarView::MeasureCellContent(const CCell& source)
{
    const CCell* cell = &source;
    CCellPaintInfo info;
    cell->GetRect(&info.contentRect);
    RECT view = info.contentRect;
    DocToViewRect(&view);
    info.x = view.left;
    info.y = view.top;
    info.width = view.right - view.left;
    info.height = view.bottom - view.top;
    // A copy of the cell's font (the last entry for a number too large, the
    // default font for an empty entry), one point larger.
    CGFontInfo font;
    int32_t index = cell->GetFontIndex();
    if (index >= m_fontCount)
        index = m_fontCount - 1;
    if (index >= 0 && index < kMaxFonts && m_fonts[index].font)
        font.CopyFrom(*m_fonts[index].font);
    font.SetPointSize(font.m_points + (font.m_points < 0 ? -1 : 1));
    info.font = &font;
    if (const ReportDataFormat* format = m_template.GetDataFormat(static_cast<int32_t>(cell->m_flags & 0x7F)))
        info.format = &format->lines;
    HDC dc = GetDC(GetSafeHwnd());
    const SIZE needed = cell->CalcSize(dc, &info);
    font.ReleaseIfCreated();
    if (dc)
        ReleaseDC(GetSafeHwnd(), dc);
    const POINT doc = ViewToDocPoint(POINT{needed.cx, needed.cy});
    return SIZE{SnapToGrid(std::max<int32_t>(cell->GetWidth(), doc.x)),
                SnapToGrid(std::max<int32_t>(cell->GetHeight(), doc.y))};
}

// ---- run state ----

void CBlankovarView::RequestStop()
{
    if (m_evaluator)
        m_evaluator->RequestStop();
    m_stopRequested = true;
}

void CBlankovarView::SetGenerationThread(HANDLE thread)
{
    if (m_generationThread && m_generationThread != thread)
        CloseHandle(m_generationThread);
    m_generationThread = thread;
}

bool CBlankovarView::HasGenerationEnded() const
{
    return !m_generationThread || WaitForSingleObject(m_generationThread, 0) == WAIT_OBJECT_0;
}

bool CBlankovarView::WaitForGeneration(DWORD ms)
{
    return !m_generationThread || WaitForSingleObject(m_generationThread, ms) == WAIT_OBJECT_0;
}

bool CBlankovarView::IsReady() const
{
    // After Esc the window only stops; it is ready once the generation
    // thread has ended and can no longer write into the grid.
    return (m_ready.load() || m_stopping.load()) && HasGenerationEnded();
}

// ---- messages from the generation thread ----

LRESULT CBlankovarView::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (GetSafeHwnd() && IsWindow(GetSafeHwnd()))
        return SendMessageA(GetSafeHwnd(), message, wParam, lParam);
    switch (message) {
    case kMsgAnimationStep: return OnAnimationStep(wParam, lParam);
    case kMsgProgressBegin: return OnProgressBegin(wParam, lParam);
    case kMsgProgressStep: return OnProgressStep(wParam, lParam);
    case kMsgProgressEnd: return OnProgressEnd(wParam, lParam);
    case kMsgWaitText: return SetWaitText(wParam, lParam);
    case kMsgWaitStep: return OnWaitStep(wParam, lParam);
    case kMsgWaitEnd: return OnWaitEnd(wParam, lParam);
    default: return 0;
    }
}

void CBlankovarView::InvalidateProgress(bool bar, bool caption)
{
    if (bar)
        ++m_barRepaints;
    if (caption)
        ++m_captionRepaints;
    // The progress screen is repainted whenever the thread pumps its
    // messages; while drawing is off only the immediate update is left out.
    if (bar)
        InvalidateProgressBar(false, false);
    if (caption) {
        InvalidateProgressBar(true, false);
        InvalidateProgressTitle();
    }
}

LRESULT CBlankovarView::OnProgressBegin(WPARAM total, LPARAM caption)
{
    m_progressOn = true;
    m_progressTotal = static_cast<int32_t>(total);
    m_progressPercent = 0;
    if (caption)
        m_progressCaption = TextOf(caption);
    InvalidateProgress(true, true);
    return 0;
}

LRESULT CBlankovarView::OnProgressStep(WPARAM current, LPARAM caption)
{
    const int64_t value = static_cast<int64_t>(current);
    const int32_t percent =
        m_progressTotal > 0 ? static_cast<int32_t>(value * 100 / static_cast<int64_t>(m_progressTotal)) : 0;
    const bool barChanged = percent != m_progressPercent;
    m_progressPercent = percent;
    bool captionChanged = false;
    if (caption && m_progressCaption.CompareExact(TextOf(caption)) != 0) {
        m_progressCaption = TextOf(caption);
        captionChanged = true;
    }
    InvalidateProgress(barChanged, captionChanged);
    return 0;
}

LRESULT CBlankovarView::OnProgressEnd(WPARAM, LPARAM)
{
    m_progressOn = false;
    InvalidateProgress(true, true);
    return 0;
}

LRESULT CBlankovarView::SetWaitText(WPARAM, LPARAM text)
{
    m_waitText = text ? TextOf(text) : "";
    InvalidateProgress(false, true);
    return 0;
}

LRESULT CBlankovarView::OnWaitStep(WPARAM wParam, LPARAM text)
{
    return SetWaitText(wParam, text);
}

LRESULT CBlankovarView::OnWaitEnd(WPARAM, LPARAM)
{
    m_waitText.Empty();
    InvalidateProgress(false, true);
    return 0;
}

LRESULT CBlankovarView::OnAnimationStep(WPARAM, LPARAM)
{
    m_animationFrame = (m_animationFrame + 1) % kAnimationFrames;
    if (GetSafeHwnd()) {
        // The square in the middle of the client area; painted at once
        // unless drawing is off, else when the thread is idle.
        const SIZE client = ViewClientSize();
        const int32_t a = GetAnimationHalfSize();
        RECT square{client.cx / 2 - a, client.cy / 2 - a, client.cx / 2 + a, client.cy / 2 + a};
        InvalidateClientRect(&square, false);
        if (m_drawing)
            UpdateView();
    }
    return 0;
}

void CBlankovarView::StartAnimation()
{
    m_timerRunning = true;
    if (GetSafeHwnd())
        SetTimer(GetSafeHwnd(), kAnimationTimer, kAnimationPeriod, nullptr);
}

void CBlankovarView::StopAnimation()
{
    if (m_timerRunning && GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kAnimationTimer);
    m_timerRunning = false;
}

void CBlankovarView::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kAnimationTimer) {
        Notify(kMsgAnimationStep, 0, 0);
        return;
    }
    CCListView::OnTimer(id, lParam);
}

// ---- frozen panes ----

LRESULT CBlankovarView::FreezeColumns(WPARAM, LPARAM)
{
    m_frozenScrollX = m_scrollX;
    return 0;
}

LRESULT CBlankovarView::FreezeRows(WPARAM, LPARAM)
{
    m_frozenScrollY = m_scrollY;
    return 0;
}

LRESULT CBlankovarView::DrawFrozenColumns(WPARAM dc, LPARAM size)
{
    DrawFrozenPane(reinterpret_cast<HDC>(dc), SIZE{LOWORD(size), HIWORD(size)}, m_frozenScrollX, m_scrollY);
    return 0;
}

LRESULT CBlankovarView::DrawFrozenRows(WPARAM dc, LPARAM size)
{
    DrawFrozenPane(reinterpret_cast<HDC>(dc), SIZE{LOWORD(size), HIWORD(size)}, m_scrollX, m_frozenScrollY);
    return 0;
}

void CBlankovarView::DrawFrozenPane(HDC dc, SIZE pane, int32_t scrollX, int32_t scrollY)
{
    if (!dc || pane.cx <= 0 || pane.cy <= 0)
        return;
    // The report as it stood at the frozen position, on a darker background,
    // clipped to the pane.
    const int32_t savedX = m_scrollX, savedY = m_scrollY;
    m_scrollX = scrollX;
    m_scrollY = scrollY;
    m_darkBackground = true;
    HRGN clip = CreateRectRgn(0, 0, pane.cx, pane.cy);
    SelectClipRgn(dc, clip);
    const RECT update{0, 0, pane.cx, pane.cy};
    if (IsReady() && !m_printingNow)
        DrawReport(dc, pane, update);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    m_darkBackground = false;
    m_scrollX = savedX;
    m_scrollY = savedY;
}

// ---- keys ----

int CBlankovarView::AskStop()
{
    return MessageBoxA(GetSafeHwnd(), kStopQuestion, kStopTitle, MB_YESNO | MB_ICONQUESTION);
}

void CBlankovarView::OnEscapeDuringRun()
{
    if (AskStop() != IDYES)
        return;
    const bool running = m_generationThread && !HasGenerationEnded();
    if (running) {
        if (m_evaluator)
            m_evaluator->RequestStop();
        RequestStop();
        // Ready only when the thread has ended (IsReady).
        m_stopping = true;
    } else {
        m_ready = true;
    }
    UpdateScrollBars();
    m_drawing = true;
    StopAnimation();
    SetModified(false);
    InvalidateClientRect(nullptr, true);
}

LRESULT CBlankovarView::OnKeyDown(WPARAM key, LPARAM)
{
    if (!IsReady()) {
        if (key == VK_ESCAPE && !m_stopping)
            OnEscapeDuringRun();
        return 0;
    }
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
    const bool plain = !ctrl && !shift && !alt;
    switch (key) {
    case VK_RETURN:
        if (plain)
            OnEnterValue();
        break;
    case VK_ESCAPE: SetStylePasteMode(false); break;
    case VK_PRIOR:
    case VK_NEXT:
        if (plain)
            PostScroll(true, key == VK_PRIOR ? 6 : 5);
        break;
    case VK_UP:
    case VK_DOWN:
        if (plain)
            PostScroll(true, key == VK_UP ? 0 : 1);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (plain)
            PostScroll(false, key == VK_LEFT ? 0 : 1);
        break;
    case VK_HOME:
    case VK_END:
        if (!shift && !alt) {
            PostScroll(true, key == VK_HOME ? 7 : 8);
            if (!ctrl)
                PostScroll(false, key == VK_HOME ? 7 : 8);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            OnCopy();
        else if (shift)
            OnPaste();
        break;
    case VK_F3: FindNextOrAsk(); break;
    case VK_DELETE:
        if (shift && !ctrl)
            OnCut();
        else if (!ctrl && !shift)
            OnDelete();
        break;
    default:
        if (!ctrl)
            break;
        switch (key) {
        case 'A': OnSelectAllCommand(); break;
        case 'C': OnCopy(); break;
        case 'V': OnPaste(); break;
        case 'X': OnCut(); break;
        case 'Z': OnUndoCommand(); break;
        case 'Y': OnRedoCommand(); break;
        case 'F': OnFind(); break;
        case 'G': FindNextOrAsk(); break;
        default: break;
        }
        break;
    }
    return 0;
}

// ---- insertion tools and status texts ----

void CBlankovarView::FinishToolDrag(int32_t tool, const RECT& screen)
{
    if (!IsReady())
        return;
    if (screen.right - screen.left >= 4 || screen.bottom - screen.top >= 4) {
        RECT client = screen;
        if (GetSafeHwnd()) {
            POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
            ScreenToClient(GetSafeHwnd(), &corners[0]);
            ScreenToClient(GetSafeHwnd(), &corners[1]);
            client = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        RECT doc = client;
        ViewToDocRect(&doc);
        if (doc.left > doc.right)
            std::swap(doc.left, doc.right);
        if (doc.top > doc.bottom)
            std::swap(doc.top, doc.bottom);
        m_drawing = false;
        PushUndo();
        if (tool == kToolPageBreak) {
            m_pageBreaks.Insert(false, doc.top, -1, -1, nullptr, -1, -1, nullptr, "", "");
        } else {
            const CellId id = AddCell(doc);
            if (CCell* cell = GetCell(id)) {
                if (tool == kToolBarcode)
                    cell->SetContentKind(kCellBarcode);
                if (tool == kToolPlainText)
                    cell->m_flags |= 1u << 27;
                else if (tool == kToolEvaluatedText)
                    cell->m_flags &= ~(1u << 27);
                ClearSelection();
                for (int32_t side = 0; side < 4; ++side)
                    SetCellBorderStyle(id, side, 1);
                SelectCell(id, false, true);
            }
        }
        m_drawing = true;
        SetModified(true);
    }
    m_tool = 0;
    UpdateScrollBars();
    InvalidateClientRect(nullptr, true);
}

CString CBlankovarView::GeometryText(bool object, const RECT& doc) const
{
    auto units = [this](LONG v) { return FormatUnits(m_metric, static_cast<int32_t>(v)); };
    CString text = object ? "Координаты объекта: (" : "Координаты области (";
    text += units(doc.left);
    text += ", ";
    text += units(doc.top);
    text += ") - (";
    text += units(doc.right);
    text += ", ";
    text += units(doc.bottom);
    text += ") , Ширина: ";
    text += units(doc.right - doc.left);
    text += ", ";
    text += "Высота: ";
    text += units(doc.bottom - doc.top);
    return text;
}

// ---- reading the template for a run ----

bool CBlankovarView::AddTemplateSection(std::unique_ptr<LVSection> section, bool vertical)
{
    int32_t& count = vertical ? m_columnSectionCount : m_rowSectionCount;
    if (count >= kMaxSections)
        return false;
    (vertical ? m_columnSlots : m_rowSlots)[count++].section = std::move(section);
    return true;
}

void CBlankovarView::AddTemplateCell(std::unique_ptr<CCell> cell, const char* value)
{
    const CCellExtList* links = cell->GetExtList();
    const bool linked = links && links->GetCount() > 0;
    if (value && m_templateValues) {
        CBTreeNode key;
        key.type = CBTreeNode::kText;
        key.data = const_cast<char*>(value);
        key.size = static_cast<int32_t>(std::strlen(value)) + 1;
        const CBTreeNode* node = m_templateValues->Insert(&key);
        key.data = nullptr;
        cell->SetContent(node);
    }
    if (linked)
        cell->m_flags |= CCell::kFlagExtList;
    m_templateCells.push_back(std::move(cell));
}

void CBlankovarView::AddLocalFunction(const char* declaration, const char* body, const char* library)
{
    if (m_evaluator)
        m_evaluator->m_functionLibrary.AddLocalFunction(declaration, body, library);
}
