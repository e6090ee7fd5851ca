// The template view's construction, message map, command enabling, the
// commands it shares with the grid, the status texts it sends to the main
// frame and the descriptions of cells and sections shown under the mouse.
#include "report/templateview.h"

#include <algorithm>
#include <cctype>

#include "core/base/process.h"
#include "core/text/conversions.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "report/cell_flags.h"
#include "report/default_formats.h"
#include "report/link_text.h"
#include "report/section_run.h"
#include "report/view_commands.h"
#include "ui/framework/app.h"
#include "ui/framework/drawprims.h"

CG_IMPLEMENT_DYNCREATE(CBlankovarTemplateView, CGView)

CG_BEGIN_MESSAGE_MAP(CBlankovarTemplateView, CCListView)
CG_ON_COMMAND(57607, OnPrintAllCommand)
CG_ON_COMMAND(57613, OnPrintSelectionCommand)
CG_ON_COMMAND(57608, OnPrintDirectCommand)
CG_ON_COMMAND(57609, OnPrintPreview)
CG_ON_COMMAND(57614, OnPreviewSelection)
CG_ON_COMMAND(57634, OnCopy)
CG_ON_COMMAND(57647, OnCopyStyle)
CG_ON_COMMAND(57635, OnCut)
CG_ON_COMMAND(57637, OnPaste)
CG_ON_COMMAND(40063, OnDelete)
CG_ON_COMMAND(57642, OnSelectAllCommand)
CG_ON_COMMAND(57643, OnUndoCommand)
CG_ON_COMMAND(57644, OnRedoCommand)
CG_ON_COMMAND(40085, OnBringToFront)
CG_ON_COMMAND(40087, OnSendToBack)
CG_ON_COMMAND(40061, OnEnterValue)
CG_ON_COMMAND(40062, EditCellProperties)
CG_ON_COMMAND(40078, OnChooseColor)
CG_ON_COMMAND(57636, OnFind)
CG_ON_COMMAND(40200, OnFindReplace)
CG_ON_COMMAND_RANGE(40066, 40072, OnToolCommand)
CG_ON_COMMAND_RANGE(40092, 40092, OnToolCommand)
CG_ON_COMMAND(40074, EditSectionProperties)
CG_ON_COMMAND(40075, OnDeleteSection)
CG_ON_COMMAND(40076, EditReportSettings)
CG_ON_COMMAND(40079, OnEditGrouping)
CG_ON_COMMAND(40080, OnEditFormats)
CG_ON_COMMAND(40081, OnEditSections)
CG_ON_COMMAND(40082, OnEditVariables)
CG_ON_COMMAND(40083, OnEditImages)
CG_ON_COMMAND(40084, OnEditOutputConditions)
CG_ON_COMMAND(40203, EditPageBreak)
CG_ON_COMMAND(40204, OnDeletePageBreaks)
CG_ON_COMMAND(40208, OnRunReport)
CG_ON_COMMAND(40209, OnEditReportTexts)
CG_ON_COMMAND_EX_RANGE(40023, 40027, OnAlignCommand)
CG_ON_COMMAND_EX_RANGE(40031, 40044, OnAlignCommand)
CG_ON_COMMAND_EX_RANGE(40045, 40060, OnColorCommand)
CG_ON_COMMAND_EX(40077, OnColorCommand)
CG_ON_UPDATE_COMMAND_UI_RANGE(40023, 40065, OnUpdateEnabling)
CG_ON_UPDATE_COMMAND_UI_RANGE(40077, 40078, OnUpdateEnabling)
CG_ON_UPDATE_COMMAND_UI(40085, OnUpdateEnabling)
CG_ON_UPDATE_COMMAND_UI(40087, OnUpdateEnabling)
CG_ON_UPDATE_COMMAND_UI_RANGE(57634, 57637, OnUpdateEnabling)
CG_ON_UPDATE_COMMAND_UI_RANGE(57643, 57644, OnUpdateEnabling)
CG_ON_UPDATE_COMMAND_UI(57647, OnUpdateEnabling)
CG_ON_MESSAGE(1147, SetZoomAndNotify)
CG_ON_MESSAGE(1137, IsCommandEnabled)
CG_ON_MESSAGE(1144, OnInsertSectionMessage)
CG_ON_MESSAGE(1146, OnDeleteSectionMessage)
CG_ON_MESSAGE_VOID(CGM_UPDATEUI, DoNothing)
CG_END_MESSAGE_MAP()

namespace {

// Both ends are included, so a range of one id works too.
bool Within(UINT id, UINT first, UINT last)
{
    return id >= first && id <= last;
}

// A band dragged up or to the left has its edges reversed: (50, 10, 20, 40) becomes (20, 10, 50,
// 40). Unions and coordinate texts here rely on ordered edges.
RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The first n characters of a text.
CString FirstChars(const CString& text, int32_t n)
{
    return text.GetLength() > n ? text.Left(n) : text;
}

// A link item's parameters as one description line each: "_ПАРАМЕТРЫ"
// (any case) removed, CR starting a new indented line, LF dropped, tabs as
// four blanks.
CString LinkParametersText(const CString& parameters)
{
    CString copy = parameters;
    const CString stripped = copy.ReplaceNoCase("_ПАРАМЕТРЫ", "");
    std::string out;
    // '#' separates the lines of a description, so "a\r\nb" gives "a#  b". A line feed without a
    // carriage return adds no break: "a\nb" gives "ab".
    for (const char* p = stripped.GetText(); *p; ++p) {
        if (*p == '\r')
            out += "#  ";
        else if (*p == '\t')
            out += "    ";
        else if (*p != '\n')
            out += *p;
    }
    return CString(out.c_str());
}

CString Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

}  // namespace

// The document is created here and handed to the base class; TemplateDoc() reaches that same
// object. The view then registers itself as the document's storage view, so that saving and
// loading can show the wait box and announce the zoom.
CBlankovarTemplateView::CBlankovarTemplateView(CDatabase* database)
    : CCListView(std::make_unique<CTemplateDocument>(database))
{
    TemplateDoc().SetStorageView(this);
    for (int32_t role = 0; role < kCursorRoles; ++role)
        m_cursors[role] = ReportCursor(kCursorIds[role]);
    EnableToolTips(TRUE);
    // The name shown until a save or a load puts the template's own name in its place.
    Doc().m_documentName = "Без имени";
    // The caption: the application's title, ": " and the template's name.
    TemplateDoc().m_title = GetAppTitle() ? GetAppTitle() : "";
    Doc().m_captionPrefix = TemplateDoc().m_title;
    AddDefaultDataFormats(&TemplateDoc().m_template.dataFormats);
    Doc().m_designMode = 1;
    Doc().m_showGrid = 1;
    // Switched on last, so selection callbacks during construction send no status text.
    m_notify = true;
}

CBlankovarTemplateView::~CBlankovarTemplateView()
{
    // The base class still holds the document while this destructor runs. Unregistering makes it
    // fall back to the storage view that does nothing, instead of calling a view that is being
    // destroyed.
    TemplateDoc().SetStorageView(nullptr);
    delete m_wait;
}

// SendMessageA returns only after the frame has handled the message, so the band may be a local
// array of the caller. The frame must not keep the pointer. Without a window or a parent frame
// nothing is sent.
void CBlankovarTemplateView::SendToFrame(UINT message, WPARAM wParam, const int32_t* band)
{
    CGWnd* frame = GetSafeHwnd() ? GetParentFrame() : nullptr;
    if (frame && frame->GetSafeHwnd())
        ::SendMessageA(frame->GetSafeHwnd(), message, wParam, reinterpret_cast<LPARAM>(band));
}

// Nothing is written, yet the result is true; the refusal is known only from the message.
bool CBlankovarTemplateView::SaveAs(const char*)
{
    ShowMessage("Сохранение шаблона в формате отчета не предусмотрено", "Сохранение", MB_ICONERROR);
    return true;
}

void CBlankovarTemplateView::ShowMessage(const char* text, const char* caption, UINT icon)
{
    // Kept before the window and prompt checks, so the text can be read back even when no box
    // appears.
    m_lastMessage = text;
    if (GetSafeHwnd() && !Doc().m_noPrompts)
        MessageBoxA(GetSafeHwnd(), text, caption, MB_OK | icon);
}

// ---- enabling ----

bool CBlankovarTemplateView::IsCommandEnabledNow(UINT id) const
{
    const int32_t selected = GetSelectionCount();
    // These commands need at least two selected cells, the next group at least one.
    if (Within(id, 40023, 40027) || id == 40031 || Within(id, 40042, 40044))
        return selected >= 2;
    if (Within(id, 40045, 40060) || Within(id, 40063, 40065) || id == 40077 || id == 40078 || id == 40085 ||
        id == 40087 || id == 57634 || id == 57635)
        return selected >= 1;
    if (id == 57637) {
        auto* self = const_cast<CBlankovarTemplateView*>(this);
        // The order matters: the clipboard is asked about m_cellFormat only after the registration
        // has succeeded.
        return self->RegisterCellClipboardFormat() && IsClipboardFormatAvailable(m_cellFormat);
    }
    if (id == 57647)
        return selected == 1;
    if (id == 57643 || id == 57644) {
        const LVUndoStack& undo = const_cast<CBlankovarTemplateView*>(this)->UndoStack();
        // Top is the index of the entry to undo, and redo needs an entry above it. With 3 entries,
        // top 2 allows only undo, top 0 allows both, and top -1 allows only redo.
        if (id == 57643)
            return undo.GetTop() >= 0 && undo.GetTop() < undo.GetCount();
        return undo.GetCount() > 0 && undo.GetTop() < undo.GetCount() - 1;
    }
    if (id == 40203 || id == 40204)
        return CountMarkedPageBreaks() > 0;
    if (Within(id, 40074, 40075))
        return m_menuSection >= 0 && m_menuSection < GetSectionCount(m_menuSectionVertical);
    // The remaining commands do not depend on the selection. An id found in no group is disabled,
    // so a new command has to be added to one of them.
    return Within(id, 40066, 40073) || Within(id, 40092, 40094) || Within(id, 40208, 40212) || id == 40076 ||
           Within(id, 40079, 40084) || id == 40200 || id == 57636 || id == 57603 || id == 57607 || id == 57609 ||
           id == 57645;
}

LRESULT CBlankovarTemplateView::IsCommandEnabled(WPARAM id, LPARAM)
{
    // The id comes in wParam. Ids that OnUpdateEnabling decides by itself, such as 40061, get 0
    // here whatever the selection is.
    return IsCommandEnabledNow(static_cast<UINT>(id)) ? 1 : 0;
}

void CBlankovarTemplateView::OnUpdateEnabling(CGCmdUI* state)
{
    const UINT id = state->m_id;
    // 40061, 40062 and 40032 to 40039 are decided here because IsCommandEnabledNow answers false
    // for them; passing them on would leave them disabled for good.
    if (id == 40061 || id == 40062)
        state->Enable(GetSelectionCount() >= 1);
    else if (Within(id, 40032, 40039))
        state->Enable(GetSelectionCount() >= 2);
    else
        state->Enable(IsCommandEnabledNow(id));
}

// ---- commands ----

LRESULT CBlankovarTemplateView::SetZoomAndNotify(WPARAM zoom, LPARAM)
{
    // What is passed on is the zoom SetZoom returns, not the one requested. A result of 0 skips
    // the whole update, though the message is still answered with 1.
    const int32_t inForce = SetZoom(static_cast<int32_t>(zoom));
    if (inForce != 0) {
        // The pixel extents of the sections depend on the zoom and are used to find the section
        // under the mouse, so they are renewed before the repaint.
        RecalcSectionPixels();
        // The comparison with this view keeps the message from being sent back to itself when it
        // is the main window.
        if (CGWnd* main = GetMainWindow(); main && main->m_hWnd && main != this)
            SendMessageA(main->m_hWnd, kZoomMessage, static_cast<WPARAM>(inForce), 0);
        UpdateScrollBars();
        InvalidateClientRect(nullptr, false);
    }
    return 1;
}

void CBlankovarTemplateView::OnCopy()
{
    CopyToClipboard();
}

void CBlankovarTemplateView::OnCopyStyle()
{
    CopyStyle();
}

void CBlankovarTemplateView::OnCut()
{
    // Here and in the paste, delete and ordering commands the undo state is pushed before the
    // change, so that it holds what the user wants to return to. The push is unconditional; it is
    // the command enabling that keeps these commands from running without a selection or clipboard
    // data.
    PushUndo();
    Cut();
}

void CBlankovarTemplateView::OnPaste()
{
    PushUndo();
    Paste();
}

void CBlankovarTemplateView::OnDelete()
{
    PushUndo();
    DeleteSelection();
}

void CBlankovarTemplateView::OnUndoCommand()
{
    Undo();
}

void CBlankovarTemplateView::OnRedoCommand()
{
    Redo();
}

void CBlankovarTemplateView::OnSelectAllCommand()
{
    SelectAllCmd();
}

void CBlankovarTemplateView::OnBringToFront()
{
    PushUndo();
    BringToFront();
}

void CBlankovarTemplateView::OnSendToBack()
{
    PushUndo();
    SendToBack();
}

void CBlankovarTemplateView::OnPrintAllCommand()
{
    PrintAll();
}

void CBlankovarTemplateView::OnPrintSelectionCommand()
{
    PrintSelection();
}

void CBlankovarTemplateView::OnPrintDirectCommand()
{
    OnFilePrintDirect();
}

void CBlankovarTemplateView::OnPrintPreview()
{
    OpenReportPreview(*this, false, "Предварительный просмотр отчета");
}

void CBlankovarTemplateView::OnPreviewSelection()
{
    OpenReportPreview(*this, true, "Предварительный просмотр выделенного фрагмента");
}

bool CBlankovarTemplateView::OnAlignCommand(UINT id)
{
    if (LayoutCommandType(id) == 0)
        return true;  // 40032-40039: the menus' entries, nothing to do
    // Reached only by real layout commands, so the menu entries that do nothing leave no undo step
    // behind.
    PushUndo();
    return RunLayoutCommand(*this, id);
}

bool CBlankovarTemplateView::OnColorCommand(UINT id)
{
    // One handler serves 40045 to 40060 and 40077; PaletteColor turns the id into the color to
    // apply.
    return ApplyPaletteColor(*this, PaletteColor(id));
}

void CBlankovarTemplateView::OnFilePrintSetup()
{
    CGWinApp* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp());
    // The document's page settings are written into the application's printer settings before the
    // base class runs, so that the setup starts from the template's own page. Without a settings
    // block this step is skipped.
    if (app && app->m_hDevMode) {
        // At least one copy is ensured before the number goes into the printer settings.
        if (Doc().m_page.copies < 1)
            Doc().m_page.copies = 1;
        if (void* mode = GlobalLock(app->m_hDevMode)) {
            // GlobalSize tells WriteDevMode how large the block is. The block is locked only for
            // this write and must be unlocked before the base class uses it.
            Doc().WriteDevMode(mode, GlobalSize(app->m_hDevMode));
            GlobalUnlock(app->m_hDevMode);
        }
    }
    SavePageSettings();
    CCListView::OnFilePrintSetup();
}

void CBlankovarTemplateView::OnFilePrint()
{
    const bool stored = TakeStoredPrintSettings(*this, TemplateDoc().m_database);
    SavePageSettings();
    // With stored settings the CCListView step is bypassed and CGView's printing is called
    // directly; otherwise the grid's usual path is taken.
    if (stored)
        CGView::OnFilePrint();
    else
        CCListView::OnFilePrint();
}

// Unlike ShowMessage, this ignores m_noPrompts and needs an answer, so the box appears even
// without a window, then with no owner.
int CBlankovarTemplateView::Ask(const char* text, const char* caption, UINT type)
{
    return MessageBoxA(GetSafeHwnd(), text, caption, type);
}

// ---- status texts ----

void CBlankovarTemplateView::SendStatusText(const char* text, WPARAM pane)
{
    m_statusPaneMessage = static_cast<UINT>(pane);
    // The call is synchronous, so the text may belong to a temporary string, as it does in the
    // callers below. Null is sent as an empty text.
    if (CGWnd* main = GetMainWindow(); main && main->m_hWnd && main != this)
        ::SendMessageA(main->m_hWnd, CGM_STATUSTEXT, pane, reinterpret_cast<LPARAM>(text ? text : ""));
}

CString CBlankovarTemplateView::GeometryText(const char* head, bool blankBeforeComma, const RECT& doc) const
{
    return GeometryStatusText(Doc().m_metric, head, blankBeforeComma, doc);
}

// Reports the smallest rectangle around all selected cells that have a document rectangle. Cells
// at (10, 10, 50, 30) and (40, 20, 90, 60) give (10, 10, 90, 60).
void CBlankovarTemplateView::UpdateSelectionStatus()
{
    bool any = false;
    RECT box{0, 0, 0, 0};
    for (int32_t i = 0; i < GetSelectionCount(); ++i) {
        RECT r;
        if (!GetCellDocRect(GetSelected(i), &r))
            continue;
        r = Normalised(r);
        // The first rectangle starts the union. Starting from the zero rectangle would pull the
        // corner to the origin.
        if (!any) {
            box = r;
            any = true;
            continue;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    // With nothing to measure the pane is cleared, and m_selectionRect keeps its last area.
    if (!any) {
        SendStatusText("");
        return;
    }
    m_selectionRect = box;
    SendStatusText(GeometryText("Координаты области (", true, box));
}

void CBlankovarTemplateView::OnCellSelected(CellId)
{
    // While m_notify is off, changes to many cells send no text. This matters because each
    // notification walks the whole selection again.
    if (m_notify)
        UpdateSelectionStatus();
}

void CBlankovarTemplateView::OnCellDeselected(CellId)
{
    if (m_notify)
        UpdateSelectionStatus();
}

void CBlankovarTemplateView::OnCellChanged(CellId)
{
    if (m_notify)
        UpdateSelectionStatus();
}

void CBlankovarTemplateView::OnRubberBand(const RECT& band)
{
    // The band is kept with the scroll offset in pixels.
    const int32_t sx = LogicalToScreenX(m_scrollX), sy = LogicalToScreenY(m_scrollY);
    RECT r = Normalised(band);
    // ViewToDocRect is given coordinates relative to the window, so the scroll offset comes off
    // first: a left edge of 300 with 100 pixels scrolled becomes 200.
    r = RECT{r.left - sx, r.top - sy, r.right - sx, r.bottom - sy};
    ViewToDocRect(&r);
    SendStatusText(GeometryText("Координаты области (", false, r));
}

// Client coordinates are already relative to the window, so unlike the rubber band no scroll
// offset is subtracted.
void CBlankovarTemplateView::SendMoveStatus(const RECT& client)
{
    RECT r = Normalised(client);
    ViewToDocRect(&r);
    SendStatusText(GeometryText("Координаты области (", false, r));
}

void CBlankovarTemplateView::OnDragMoved(const RECT& client)
{
    SendMoveStatus(client);
}

void CBlankovarTemplateView::OnCellResizing(CellId, const RECT& client)
{
    RECT r = Normalised(client);
    ViewToDocRect(&r);
    // Snapping follows the conversion, as the grid is applied in document units. The text thus
    // shows the snapped edges, not the raw mouse position.
    SnapRectToGrid(&r);
    SendStatusText(GeometryText("Координаты ячейки (", false, r));
}

// The complete list is sent each time, because inserting or deleting a section shifts the indexes
// of those after it.
void CBlankovarTemplateView::SendSectionBands(bool vertical)
{
    // The ruler is cleared, then gets each band: index, extent and strip
    // thickness.
    SendToFrame(kRulerClearMessage, vertical ? 1 : 0, nullptr);
    for (int32_t i = 0; i < GetSectionCount(vertical); ++i) {
        const int32_t band[3] = {i, GetSection(vertical, i)->size, Doc().m_stripHeight};
        SendToFrame(kRulerBandMessage, vertical ? 1 : 0, band);
    }
}

void CBlankovarTemplateView::OnSectionInserted(bool vertical, int32_t)
{
    RecalcSectionPixels();
    SendSectionBands(vertical);
}

void CBlankovarTemplateView::OnSectionDeleted(bool vertical, int32_t)
{
    // The extents are renewed even while the bands are held back, so they stay right between the
    // deletions of a series.
    RecalcSectionPixels();
    // The hold is set by OnDeleteSectionMessage, which sends the bands once after its last
    // deletion.
    if (!m_holdSectionBands)
        SendSectionBands(vertical);
}

LRESULT CBlankovarTemplateView::OnInsertSectionMessage(WPARAM wParam, LPARAM lParam)
{
    // lParam carries a pointer to the section record, so the sender must be in the same process
    // and keep the record alive during the call.
    const auto* record = reinterpret_cast<const LVSection*>(lParam);
    if (!record)
        return -1;
    const bool vertical = LOWORD(wParam) != 0;
    // The high word is read as signed: 0xFFFF means -1, not 65535.
    const int32_t after = static_cast<int16_t>(HIWORD(wParam));
    return InsertSection(*record, vertical, after);
}

LRESULT CBlankovarTemplateView::OnDeleteSectionMessage(WPARAM wParam, LPARAM lParam)
{
    const bool vertical = wParam != 0;
    // The range is checked on the full lParam, before it is narrowed, and before the undo push, so
    // a bad index changes nothing.
    if (lParam < 0 || lParam >= GetSectionCount(vertical))
        return 0;
    const auto index = static_cast<int32_t>(lParam);
    // Pushed once before the first deletion and not again for the linked sections.
    PushUndo();
    const CString* named = GetSection(vertical, index)->Text(SectionText::kName);
    // The name is copied because the pointer belongs to the section that is about to be deleted.
    const CString name = named ? *named : CString();
    m_holdSectionBands = true;
    DeleteSection(vertical, index);
    // The sections linked to it go too; a section without a name has none
    // (a blank link names no section).
    if (!name.IsBlank()) {
        // The index stays put after a deletion, since the next section moves into its place: with
        // links at 2 and 3, deleting 2 brings the other to 2. Only sections of the same direction
        // are searched, and only for the deleted section's own name; links to the linked sections
        // are not followed.
        for (int32_t i = 0; i < GetSectionCount(vertical);) {
            const CString* linked = GetSection(vertical, i)->Text(SectionText::kLinked);
            if (linked && linked->CompareNoCase(name) == 0)
                DeleteSection(vertical, i);
            else
                ++i;
        }
    }
    m_holdSectionBands = false;
    SendSectionBands(vertical);
    return 1;
}

// ---- descriptions ----

CString CBlankovarTemplateView::GetCellDescription(CellId id) const
{
    // The id is validated before GetCell is called; an invalid id gives an empty description.
    const CCell* cell = IsValidCell(id) ? GetCell(id) : nullptr;
    if (!cell)
        return CString();
    const uint32_t flags = cell->m_flags;
    CString text = (flags & CellFlag::kNoEvaluation) ? "Тип ячейки: метка" : "Тип ячейки: вычисляемая ячейка";
    static const char* const kCalc[] = {"",
                                        "#Вычисления: сумма",
                                        "#Вычисления: количество",
                                        "#Вычисления: среднее значение",
                                        "#Вычисления: минимальное значение",
                                        "#Вычисления: максимальное значение"};
    // The index matches the ReportCalc values 1 to 5; no calculation, or a value outside that
    // range, adds no line.
    if (const int32_t calc = CellCalcOperation(flags); calc >= 1 && calc <= 5)
        text += kCalc[calc];
    const auto& conditions = TemplateDoc().m_template.expressions;
    // Condition numbers are 1-based, with 0 for none: number 2 reads conditions[1]. A number past
    // the end of the list adds no line.
    if (const int32_t n = CellOutputCondition(flags); n != 0 && n <= static_cast<int32_t>(conditions.size()))
        if (const CString& condition = conditions[static_cast<size_t>(n - 1)]; !condition.IsBlank())
            text += CString("#Условие вывода ячейки: ") + FirstChars(condition, 20);
    if (flags & CellFlag::kGrowToText)
        text += "#Переносить по словам: да";
    if (flags & CellFlag::kRemoveEmptyBand)
        text += "#Убирать пустые строки: да";
    if (flags & CellFlag::kInteractive)
        text += "#Интерактивность: да";
    // Stretching takes precedence: when it is set, the placement bits are not looked at.
    if (flags & CellFlag::kStretchToLine) {
        text += "#Местоположение: по ширине/высоте столбца/строки";
    } else {
        static const char* const kPlacement[] = {
            "#Местоположение: плавающее", "#Местоположение: относительно начала секции",
            "#Местоположение: относительно конца секции", "#Местоположение: по ширине/высоте секции"};
        // Bits 8 and 9 hold the placement, and the mask keeps the index within the four texts.
        // Flags of 0x200 give index 2, placement relative to the section's end.
        text += kPlacement[(flags >> 8) & 3];
    }
    if (const CCellExtList* list = cell->GetExtList()) {
        // One cell can carry several links; they are listed in stored order, with text[1] as the
        // target and text[2] as the parameters.
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            const CCellExtItem* item = list->GetAt(i);
            if (!item)
                continue;
            const CString parameters = LinkParametersText(item->text[2]);
            switch (item->kind) {
            case kLinkReport:
            case kLinkQuery:
                text += CString("#Связанный ") + (item->kind == kLinkReport ? "отчет" : "SQL запрос") + ": " +
                        item->text[1] + "#Параметры " + parameters;
                break;
            // This kind is shown without its parameters.
            case kLinkLink: text += CString("#Ссылка: ") + item->text[1]; break;
            case kLinkCommand:
                text += CString("#Связанная команда: ") + item->text[1] + "#Параметры " + parameters;
                break;
            default: break;
            }
        }
    }
    return text;
}

CString CBlankovarTemplateView::GetSectionDescription(bool vertical, int32_t index) const
{
    const LVSection* section = GetSection(vertical, index);
    if (!section)
        return CString();
    // A slot the section does not have reads as an empty text, so the lines below need no null
    // checks.
    auto slot = [section](int32_t n) {
        const CString* t = section->Text(n);
        return t ? *t : CString();
    };
    CString text = CString("Имя: ") + slot(SectionText::kName);
    text += CString("#Ширина: ") + FormatUnits(Doc().m_metric, section->size);
    const std::pair<const char*, int32_t> lines[] = {{"#Группировка: ", SectionText::kGroupBy},
                                                     {"#Контекст: ", SectionText::kMainContext},
                                                     {"#Условие входа: ", SectionText::kCondIn},
                                                     {"#Условие выхода: ", SectionText::kCondOut}};
    for (const auto& [head, n] : lines) {
        // Trimming comes before the cut to 20 characters, so leading blanks do not use up the
        // visible part and a blank slot adds no line.
        const CString value = Trimmed(slot(n));
        if (!value.IsEmpty())
            text += CString(head) + FirstChars(value, 20);
    }
    const CString linked = slot(SectionText::kLinked);
    // Trimming serves only the blank test here; the linked name itself is shown whole, as stored.
    if (!Trimmed(linked).IsEmpty())
        text += CString("#Связанная секция: ") + linked;
    return text;
}
