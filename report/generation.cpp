// Report generation: the run as a whole, the walks over the instances of
// row and column sections, the opening and closing of one instance and the
// template page breaks they carry.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "report/cell_flags.h"
#include "report/report_document.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/unwind.h"

namespace {
// Travels as a bare pointer in the LPARAM of kMsgProgressBegin, so it must be static text and not
// a temporary string.
inline constexpr const char* kProgressCaption = "Обработка строк отчета";

// WithNumber("__ШиринаЛиста= ", 210) gives "__ШиринаЛиста= 210", which is an assignment the
// evaluator can execute.
CString WithNumber(const char* text, int32_t n)
{
    CString out;
    out.Format("%s%d", text, n);
    return out;
}

const CString& TextOr(const LVSection* section, int32_t slot)
{
    // The empty text is static because a reference is returned. A null section, which is how the
    // remainder slot appears, and a text that is not set both read as blank.
    static const CString empty;
    const CString* text = section ? section->Text(slot) : nullptr;
    return text ? *text : empty;
}

// Linked sections, group headers and subtotals fail this test. They are walked from inside the
// section that owns them, so starting them here too would output them twice.
bool IsTopLevelData(const LVSection* section)
{
    return section && section->kind == kSectionPlain && TextOr(section, SectionText::kLinked).IsBlank();
}

// Seconds since midnight, as the progress rule measures them.
double SecondsOfDay()
{
    using namespace std::chrono;
    // There are 86,400,000 milliseconds in a day, so the remainder is the time since midnight UTC.
    // The callers use just the difference of two readings.
    const auto now = system_clock::now().time_since_epoch();
    return static_cast<double>(duration_cast<milliseconds>(now).count() % 86400000) / 1000.0;
}

// Catches the stop signal of a step; other exceptions go on.
template <typename Step>
bool RunUnlessStopped(Step step)
{
    try {
        step();
        return true;
    } catch (const CScriptUnwind& unwind) {
        if (!unwind.IsStop())
            throw;
        // By now the stack is unwound, so the End guards of the interrupted row walks have already
        // removed their contexts.
        return false;
    }
}
}  // namespace

// ---- data contexts ----

CString CBlankovarDocument::CurrentContextName() const
{
    const CEvalContext* context = m_evaluator->GetContextAt(m_evaluator->m_contexts.current);
    return context ? context->GetName() : CString();
}

// False means either that the context does not exist or that the move failed. The section walks
// take both as the end of the data.
bool CBlankovarDocument::SkipContext(const char* name)
{
    int32_t number = -1;
    CEvalContext* context = m_evaluator->GetContext(name, &number);
    return context && context->Skip(number, 1);
}

bool CBlankovarDocument::SkipContextBack(const char* name)
{
    int32_t number = -1;
    CEvalContext* context = m_evaluator->GetContext(name, &number);
    return context && context->Skip(number, -1);
}

// A context that does not exist counts as ended, so a loop that waits for the end cannot run
// forever on a wrong name.
bool CBlankovarDocument::IsContextAtEnd(const char* name)
{
    int32_t number = -1;
    CEvalContext* context = m_evaluator->GetContext(name, &number);
    return !context || context->IsEof(number);
}

bool CBlankovarDocument::GoTopContext(const char* name)
{
    int32_t number = -1;
    CEvalContext* context = m_evaluator->GetContext(name, &number);
    return context && context->GoTop(number);
}

// Zero for a missing context leaves the progress rule in ProcessRowSections with its plain time
// test.
int32_t CBlankovarDocument::ContextRecordCount(const char* name)
{
    int32_t number = -1;
    CEvalContext* context = m_evaluator->GetContext(name, &number);
    return context ? context->GetRecordCount(number) : 0;
}

// ---- the run ----

namespace {
// Opens the report's named connection; false when the connection list
// cannot be read at all.
bool SelectReportConnection(CDatabase* database, CEvaluate* evaluator, const CString& wanted)
{
    CRecordset list(database);
    // The second query needs no table. Its one row has a name that trims to nothing and so matches
    // no wanted name: the run then goes on without switching connection. False is left for the
    // case where both queries fail.
    if (!list.Open("SELECT name, connection_string, identity_column as ic FROM blankovar_connections ORDER BY name") &&
        !list.Open("SELECT ' ' AS name, ' ' AS connection_string, CONVERT(int, 0) AS ic "))
        return false;
    for (list.Move(); !list.IsEOF(); list.Move()) {
        CString name, connect;
        list.GetColumnText(0, name);
        list.GetColumnText(1, connect);
        name.TrimLeft();
        name.TrimRight();
        // Only the stored name is trimmed here, so the caller must pass a trimmed name. Case is
        // ignored and the first match ends the search.
        if (name.CompareNoCase(wanted) != 0)
            continue;
        const int32_t number = evaluator->OpenNamedConnection(connect);
        if (number >= 0) {
            evaluator->m_connections.fallback = number;
            evaluator->SelectConnection(number);
        }
        break;
    }
    return true;
}
}  // namespace

// Runs in a fixed order: reset, calculation table, connection, page variables, entry text,
// top-level row sections, remainder, exit text. On false m_lastError holds the reason, and
// m_runResult is 1 only when the entry text cancelled the run.
bool CBlankovarDocument::Generate()
{
    m_lastError.Empty();
    m_failedCells = 0;
    m_firstCellError.Empty();
    m_runResult = 0;
    m_cellLabelSection = nullptr;
    m_templateTexts.clear();
    m_programs.Clear();
    // The template's breaks leave the grid's list, which from now on holds
    // the breaks of the output.
    if (!m_templateBreaksTaken) {
        m_templateBreaks.clear();
        for (int32_t i = 0; i < m_pageBreaks.GetCount(); ++i)
            m_templateBreaks.push_back(*m_pageBreaks.GetAt(i));
        // After the first run m_pageBreaks holds output breaks. Without this flag a second run
        // would take those for breaks of the template.
        m_templateBreaksTaken = true;
    }
    m_pageBreaks.Clear();

    InitVariables();
    // This return comes before OnGenerationBegin and before the guard exists, so the view gets
    // neither a begin nor an end call.
    if (!CreateCalcTable()) {
        m_lastError = "Не удалось создать таблицу вычислений отчета.";
        return false;
    }
    RunView().OnGenerationBegin();
    // Whatever way the run ends, the table goes and the window shows the
    // report where it was.
    struct Cleanup {
        // The guard works from its destructor, so it covers the early returns below as well as
        // exceptions that RunUnlessStopped lets through.
        CBlankovarDocument& report;
        ~Cleanup()
        {
            report.m_programs.Clear();
            delete report.m_calcTable;
            report.m_calcTable = nullptr;
            report.RunView().OnGenerationEnd();
        }
    } cleanup{*this};

    // Works on a trimmed copy, so the template's property stays as it is. A name of blanks alone
    // means that no connection is chosen.
    CString connection = m_template.properties.connection;
    connection.TrimLeft();
    connection.TrimRight();
    if (!connection.IsEmpty() && !SelectReportConnection(m_database, m_evaluator, connection)) {
        m_lastError = "Не удалось прочитать список именованных соединений (blankovar_connections).";
        return false;
    }

    // These assignments come before the entry text so that it can read the page size and margins.
    // The margins array is ordered left, top, right, bottom, hence the indexes 0, 2, 1, 3.
    m_evaluator->Execute(WithNumber("__ШиринаЛиста= ", m_page.paperWidth));
    m_evaluator->Execute(WithNumber("__ВысотаЛиста= ", m_page.paperHeight));
    m_evaluator->Execute(WithNumber("__ЛевыйОтступ= ", m_page.margins[0]));
    m_evaluator->Execute(WithNumber("__ПравыйОтступ= ", m_page.margins[2]));
    m_evaluator->Execute(WithNumber("__ВерхнийОтступ= ", m_page.margins[1]));
    m_evaluator->Execute(WithNumber("__НижнийОтступ= ", m_page.margins[3]));

    // The label names the text being evaluated and is set anew before each one, so that an error
    // is reported against the right source.
    m_evaluator->m_errors.sourceLabel = "Текст входа в отчет";
    // Only the value -1 cancels the run; other results of the entry text let it continue.
    if (!m_template.properties.text.IsBlank() && m_evaluator->EvaluateInt(m_template.properties.text) == -1) {
        m_runResult = 1;
        m_generationState = 1;
        m_lastError = "Формирование отчета отменено текстом входа в отчет.";
        return false;
    }
    m_generationState = 0;

    // Each section starts where the heights returned so far end. A section broken off by a stop
    // returns no height, so y then counts just the sections that finished.
    int32_t y = 0;
    const bool completed = RunUnlessStopped([&] {
        for (int32_t i = 0; i < m_rowSectionCount && i < kRemainderSlot; ++i)
            if (IsTopLevelData(m_rowSlots[i].section.get()))
                y += ProcessRowSections(i, y);
    });
    // After a stop the closing steps still run; cells are no longer output.
    m_evaluator->ClearStop();
    m_evaluator->Execute("ИНДИКАТОР()");
    m_interactive.RunAll();
    // EndRowSection ends only a progress display that its own walk began. One that is still on at
    // this point is closed here.
    if (m_progressOn)
        Notify(kMsgProgressEnd, 0, 0);
    // The remainder slot outputs the cells that belong to no row section, below the sections. A
    // stop in here does not alter completed, which is why m_stopRequested is tested as well.
    RunUnlessStopped([&] { ProcessRowSections(kRemainderSlot, y); });
    m_evaluator->ClearStop();
    m_evaluator->m_errors.sourceLabel = "Текст выхода из отчета";
    if (!m_template.properties.textExit.IsBlank())
        m_evaluator->EvaluateInt(m_template.properties.textExit);
    if (!completed || m_stopRequested) {
        m_lastError = "Формирование отчета прервано.";
        return false;
    }
    return true;
}

// ---- row sections ----

int32_t CBlankovarDocument::ProcessRowSections(int32_t index, int32_t y)
{
    SectionRunState& slot = m_rowSlots[index];
    const LVSection* section = slot.section.get();
    const bool data = section && section->kind == kSectionPlain;
    const CString& name = TextOr(section, SectionText::kName);
    const int32_t size = section ? section->size : 0;
    RemovableAreaList columnAreas, rowAreas;
    int32_t result = 0, count = 0;
    bool first = true, progress = false;
    double startTime = 0;
    // BeginSectionInstance fills this name only while it is blank, so a name left from an earlier
    // walk of the slot has to go.
    slot.contextName.Empty();

    bool cyclic = false;
    // Cells outside the sections carry anchor -1, while the remainder slot has an index of its
    // own.
    const int32_t anchor = index == kRemainderSlot ? -1 : index;
    for (const auto& cell : m_templateCells)
        if (cell->GetAnchor(0) == anchor && (cell->m_flags & CellFlag::kCyclic))
            cyclic = true;

    // One pass over the column sections inside this instance.
    auto columnPass = [&](bool cyclicOnly) {
        int32_t x = 0, h = 0;
        for (int32_t c = 0; c < m_columnSectionCount && c < kRemainderSlot; ++c) {
            if (!IsTopLevelData(m_columnSlots[c].section.get()))
                continue;
            const SIZE s = ProcessColumnSections(c, index, x, y, columnAreas, rowAreas, cyclicOnly);
            x += s.cx;
            h = std::max<int32_t>(h, s.cy);
        }
        const SIZE s = ProcessColumnSections(kRemainderSlot, index, x, y, columnAreas, rowAreas, cyclicOnly);
        return SIZE{x + s.cx, std::max<int32_t>({h, s.cy, size})};
    };

    // The section's context and progress go also when a stop ends the walk.
    struct End {
        CBlankovarDocument& view;
        SectionRunState& slot;
        // Held by reference, because progress may turn true long after the guard is built.
        const bool& progress;
        ~End() { view.EndRowSection(slot, progress); }
    } end{*this, slot, progress};

    while (BeginSectionInstance(slot, false, 0, y, first, nullptr)) {
        if (data) {
            const int32_t h = OutputGroupHeaders(slot, first);
            // Three values move together: slot.values[1] is the top from which the cells are
            // placed, y the running position and result the height returned. Leaving one out would
            // shift the output or the sections after it.
            slot.values[1] += h;
            result += h;
            y += h;
        }
        if (first)
            startTime = SecondsOfDay();
        if (!name.IsBlank())
            for (int32_t j = 0; j < m_rowSectionCount && j < kRemainderSlot; ++j) {
                const LVSection* nested = m_rowSlots[j].section.get();
                if (!nested || nested->kind != kSectionPlain || TextOr(nested, SectionText::kLinked).IsBlank() ||
                    TextOr(nested, SectionText::kLinked).CompareNoCase(name) != 0)
                    continue;
                // Linked sections are output before columnPass runs, so their rows stand above
                // this instance's own cells.
                const int32_t h = ProcessRowSections(j, y);
                slot.values[1] += h;
                result += h;
                y += h;
            }
        // The list gathers the cells of one instance across its column sections. Cells kept from
        // the instance before would be stretched and checked for empty bands again.
        ClearIntArray(slot.cells, slot.cellCount);

        const SIZE pass = columnPass(false);
        const int32_t x = pass.cx;
        int32_t h = pass.cy;
        result += h;
        y += h;

        if (cyclic) {
            // The full pass above has already shown the current record, so the cyclic passes start
            // with the next one.
            SkipContext("");
            slot.values[1] += h;
            while (!IsContextAtEnd("")) {
                // Repeats just the cyclic cells, one pass for each further record, each below the
                // last. A first pass of 20 and two more of 10 make h 40.
                const int32_t c = columnPass(true).cy;
                slot.values[1] += c;
                result += c;
                h += c;
                y += c;
                if (!SkipContext(""))
                    break;
            }
        }

        InsertTemplateBreaks(slot, false, index == kRemainderSlot);
        StretchCells(slot, false, size, h);
        // Bands are removed after stretching, when the cells have their final extent. The height
        // taken out leaves result here and y further down, in both cases before the subtotals are
        // placed.
        const int32_t removed = RemoveEmptyBands(*this, rowAreas, slot.cells, slot.cellCount, false, nullptr, 0);
        result -= removed;

        if (!m_progressOn && IsTopLevelData(section) &&
            (!TextOr(section, SectionText::kMainContext).IsBlank() || !slot.contextName.IsBlank())) {
            const CString& context = TextOr(section, SectionText::kMainContext).IsBlank()
                                         ? slot.contextName
                                         : TextOr(section, SectionText::kMainContext);
            const int32_t n = ContextRecordCount(context);
            const double d = SecondsOfDay() - startTime;
            // In the first instance d * n estimates the whole walk: 0.02 seconds for 100 records
            // gives 2, so progress starts. If the estimate stays low, it starts once more than a
            // second has really passed.
            if (d * n > 1 || d > 1) {
                Notify(kMsgProgressBegin, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(kProgressCaption));
                progress = true;
            }
        }
        ++count;
        // Nested walks find m_progressOn set but their own progress false, so only the walk that
        // began the display counts its steps.
        if (progress && m_progressOn)
            Notify(kMsgProgressStep, static_cast<WPARAM>(count), 0);

        first = false;
        // This call also moves the section's context to the next record, so the code below no
        // longer sees the record just output.
        const bool done = RunSectionExitTexts(slot);
        y -= removed;
        if (data) {
            // Puts the slot at the foot of the instance, since OutputSubtotals places its sections
            // from slot.values[1] down.
            slot.values[0] = x;
            slot.values[1] = y;
            const int32_t s = OutputSubtotals(slot, done);
            result += s;
            // Must follow the subtotals, which are output with the calculations as they stood
            // before the reset.
            ResetCalculations();
            y += s;
        }
        // The leaving text runs only when the exit texts end the walk. If BeginSectionInstance
        // refuses an instance, the loop ends without it.
        if (done) {
            m_evaluator->m_errors.sourceLabel = GetSectionCaption(false, section) + "\\Текст выхода из секции";
            if (!TextOr(section, SectionText::kTextOut).IsBlank())
                m_evaluator->Execute(TextOr(section, SectionText::kTextOut));
            break;
        }
    }
    return result;
}

// Called from the End guard, so it runs after a stop too. It removes only the main context; a
// context noted in slot.contextName is left alone.
void CBlankovarDocument::EndRowSection(SectionRunState& slot, bool progressStarted)
{
    const CString& context = TextOr(slot.section.get(), SectionText::kMainContext);
    if (!context.IsBlank())
        m_evaluator->RemoveContext(context);
    if (progressStarted && m_progressOn)
        Notify(kMsgProgressEnd, 0, 0);
}

// ---- column sections ----

SIZE CBlankovarDocument::ProcessColumnSections(int32_t index, int32_t rowIndex, int32_t x, int32_t y,
                                               RemovableAreaList& columnAreas, RemovableAreaList& rowAreas,
                                               bool cyclicOnly)
{
    SectionRunState& row = m_rowSlots[rowIndex];
    SectionRunState& slot = m_columnSlots[index];
    const LVSection* section = slot.section.get();
    const bool data = section && section->kind == kSectionPlain;
    const CString& name = TextOr(section, SectionText::kName);
    const CString& mainContext = TextOr(section, SectionText::kMainContext);
    const int32_t size = section ? section->size : 0;
    const int32_t rowAnchor = rowIndex == kRemainderSlot ? -1 : rowIndex;
    const int32_t columnAnchor = index == kRemainderSlot ? -1 : index;

    row.firstText = CurrentContextName();
    m_evaluator->SelectContext("");
    slot.contextName.Empty();
    int32_t total = 0, height = 0;
    bool first = true;

    // Drops the section's own context and goes back to the row's.
    auto leave = [&] {
        if (!mainContext.IsBlank())
            m_evaluator->RemoveContext(mainContext);
        m_evaluator->SelectContext(row.firstText);
    };

    for (;;) {
        if (!BeginSectionInstance(slot, true, x, y, first, &row)) {
            leave();
            break;
        }
        if (data) {
            const SIZE g = OutputColumnGroupHeaders(slot, rowIndex, columnAreas, rowAreas);
            slot.values[0] += g.cx;
            total += g.cx;
            x += g.cx;
            height = std::max<int32_t>(height, g.cy);
        }
        // A column section without a context of its own is evaluated on the row's current record.
        if (slot.contextName.IsBlank() && mainContext.IsBlank())
            m_evaluator->SelectContext(row.firstText);
        if (!name.IsBlank())
            for (int32_t j = 0; j < m_columnSectionCount && j < kRemainderSlot; ++j) {
                const LVSection* nested = m_columnSlots[j].section.get();
                if (!nested || nested->kind != kSectionPlain ||
                    TextOr(nested, SectionText::kLinked).CompareNoCase(name) != 0 ||
                    TextOr(nested, SectionText::kLinked).IsBlank())
                    continue;
                // The nested walk keeps a saved context of its own.
                const CString saved = row.firstText;
                const SIZE s = ProcessColumnSections(j, rowIndex, x, y, columnAreas, rowAreas, cyclicOnly);
                row.firstText = saved;
                slot.values[0] += s.cx;
                total += s.cx;
                x += s.cx;
                height = std::max<int32_t>(height, s.cy);
            }

        ClearIntArray(slot.cells, slot.cellCount);
        int32_t width = 0, cellsHeight = 0;
        for (size_t i = 0; i < m_templateCells.size(); ++i) {
            const CCell& cell = *m_templateCells[i];
            // A cell is output only where its row section and its column section cross, so both
            // anchors have to match.
            if (cell.GetAnchor(0) != rowAnchor || cell.GetAnchor(1) != columnAnchor)
                continue;
            if (cyclicOnly && !(cell.m_flags & CellFlag::kCyclic))
                continue;
            CellId id = kNoCell;
            const POINT end = OutputCells(row, slot, static_cast<int32_t>(i), &id, columnAreas, rowAreas);
            // An end point of 0, 0 means that nothing was output, so there is no cell to list or
            // measure.
            if (end.x == 0 && end.y == 0)
                continue;
            // The column slot's list serves stretching and band removal across the page, the row
            // slot's list the same work down the page.
            slot.AddCellId(id);
            row.AddCellId(id);
            // Measured from the instance's corner: with slot.values[0] at 100 and a right edge at
            // 160 the width is 60.
            width = std::max<int32_t>(width, end.x - slot.values[0]);
            cellsHeight = std::max<int32_t>(cellsHeight, end.y - row.values[1]);
        }
        // Breaks are placed once per instance, not again in every cyclic pass.
        if (!cyclicOnly)
            InsertTemplateBreaks(slot, true, index == kRemainderSlot);
        StretchCells(slot, true, size, width);
        const int32_t removed =
            RemoveEmptyBands(*this, columnAreas, slot.cells, slot.cellCount, true, row.cells, row.cellCount);
        width -= removed;
        // A data section takes at least its template size, so width 60 with size 80 steps by 80.
        // Other kinds and the remainder step by the width of their cells.
        const int32_t step = data ? std::max(width, size) : width;
        x += step;
        total += step;
        height = std::max(height, cellsHeight);

        first = false;
        const bool done = RunSectionExitTexts(slot);
        if (data) {
            // OutputColumnSubtotals places its sections from slot.values[0], which now has to be
            // the right edge of the instance.
            slot.values[0] = x;
            const SIZE s = OutputColumnSubtotals(slot, rowIndex, done, columnAreas, rowAreas);
            x += s.cx;
            total += s.cx;
            height = std::max<int32_t>(height, s.cy);
            ResetCalculations();
        }
        if (done) {
            m_evaluator->m_errors.sourceLabel = GetSectionCaption(true, section) + "\\Текст выхода из секции";
            // Runs before leave(), while the section's main context still exists.
            if (!TextOr(section, SectionText::kTextOut).IsBlank())
                m_evaluator->Execute(TextOr(section, SectionText::kTextOut));
            leave();
            break;
        }
    }
    // A data section without a single instance still keeps its template width.
    if (data)
        total = std::max(total, size);
    const int32_t rowSize = row.section ? row.section->size : 0;
    return SIZE{total, std::max(height, rowSize)};
}

// ---- one instance ----

bool CBlankovarDocument::BeginSectionInstance(SectionRunState& slot, bool vertical, int32_t x, int32_t y, bool first,
                                              SectionRunState* parent)
{
    slot.values[0] = x;
    slot.values[1] = y;
    // As executing "_SECTION_Y=" and the position, without compiling a new
    // text for every instance.
    m_evaluator->SetVariableInt(vertical ? "_SECTION_X" : "_SECTION_Y", vertical ? x : y);
    // UpdateGrouping sets this flag when the slot's own grouping changes, and RunSectionExitTexts
    // then ends the walk.
    slot.flags[1] = false;
    const LVSection* section = slot.section.get();
    const CString& mainView = m_template.properties.mainView;

    if (!section) {
        // The column remainder follows the row: it selects the row's main context, or else the
        // row's instance context, and is refused when that is at its end. A row with neither lets
        // it through.
        if (parent) {
            const CString& parentMain = TextOr(parent->section.get(), SectionText::kMainContext);
            CString context;
            if (!parentMain.IsBlank() || parent->contextName.IsBlank()) {
                if (parentMain.IsBlank())
                    return true;
                context = parentMain;
            } else {
                context = parent->contextName;
            }
            m_evaluator->SelectContext(context);
            return !IsContextAtEnd(context);
        }
        // The row remainder stands on the report's main view. The end is not tested, so it is
        // output even when the view has no records.
        if (!mainView.IsBlank()) {
            m_evaluator->OpenView(mainView, nullptr);
            m_evaluator->SelectContext(mainView);
        }
        return true;
    }

    // Labels are made only for the texts that run.
    auto label = [&](const char* what) {
        m_evaluator->m_errors.sourceLabel = GetSectionCaption(vertical, section) + what;
    };
    const CString& mainContext = TextOr(section, SectionText::kMainContext);
    if (section->kind == kSectionPlain && !mainContext.IsBlank()) {
        if (first) {
            label("\\Основной контекст");
            // A view that does not open is accepted if a context of that name already exists. Only
            // when both fail is the error reported and the section dropped.
            if (!m_evaluator->OpenView(mainContext, nullptr) && m_evaluator->FindContext(mainContext) < 0) {
                m_evaluator->ReportError("", true, -1, CString("Не удалось открыть представление ") + mainContext, "",
                                         m_evaluator->m_errors.sourceLabel);
                return false;
            }
            GoTopContext(mainContext);
        }
        // Selected again for each instance, because nested sections and texts may have chosen
        // another context. An empty view is already at its end here and yields no instance.
        m_evaluator->SelectContext(mainContext);
        if (IsContextAtEnd(mainContext))
            return false;
    }
    if ((section->kind == kSectionPageHeader || section->kind == kSectionPageFooter) && !mainView.IsBlank()) {
        m_evaluator->OpenView(mainView, nullptr);
        m_evaluator->SelectContext(mainView);
    }
    m_evaluator->SetVariableInt("__ШиринаСекции", section->size);

    const CString& condIn = TextOr(section, SectionText::kCondIn);
    if (!condIn.IsBlank()) {
        label("\\Условие входа в секцию");
        // False ends the walk here and does not just skip one record.
        if (!m_evaluator->EvaluateBool(condIn))
            return false;
    }

    if (section->flags[SectionText::kNewPageFlag]) {
        const CString& condition = TextOr(section, SectionText::kNewPageCond);
        // Without a condition the break comes only before the first instance. With one, the
        // condition alone decides, and it is evaluated for each instance.
        bool brk = first;
        if (!condition.IsBlank()) {
            label("\\Условие вывода разрыва страницы");
            brk = m_evaluator->EvaluateBool(condition);
        }
        if (brk) {
            const int32_t position = vertical ? x : y;
            m_pageBreaks.InsertFrom(vertical, position, section->pageSettings);
            m_evaluator->SetVariableInt(vertical ? "_PAGEBREAK_X" : "_PAGEBREAK_Y", position);
        }
    }

    const CString& textIn = TextOr(section, SectionText::kTextIn);
    if (first && !textIn.IsBlank()) {
        label("\\Текст входа в секцию");
        const CString before = CurrentContextName();
        if (!m_evaluator->Execute(textIn))
            return false;
        const CString after = CurrentContextName();
        // The entry text may open or select the context that the section is to walk. A data
        // section notes the current name in either case, other kinds only when the text changed
        // it.
        if (slot.contextName.IsBlank() && (after.CompareNoCase(before) != 0 || section->kind == kSectionPlain))
            slot.contextName = after;
    }

    const CString& textBefore = TextOr(section, SectionText::kTextBefore);
    if (!textBefore.IsBlank()) {
        label("\\Текст перед выводом ячеек");
        if (!m_evaluator->Execute(textBefore))
            return false;
    }

    // Runs after the entry text, when the context stands on the first record. For later records
    // RunSectionExitTexts does it right after skipping.
    if (section->kind == kSectionPlain && first)
        UpdateGrouping(slot);
    return true;
}

// Finishes one instance and moves to the next record; true means that the walk is over. A text
// after the cells that fails also ends it.
bool CBlankovarDocument::RunSectionExitTexts(SectionRunState& slot)
{
    const LVSection* section = slot.section.get();
    if (!section)
        return true;
    // The caption depends on the direction, which follows from the slot array that the reference
    // points into.
    const bool vertical = &slot >= m_columnSlots && &slot < m_columnSlots + kSectionSlots;
    auto label = [&](const char* what) {
        m_evaluator->m_errors.sourceLabel = GetSectionCaption(vertical, section) + what;
    };
    const CString& textAfter = TextOr(section, SectionText::kTextAfter);
    if (!textAfter.IsBlank()) {
        label("\\Текст после вывода ячеек");
        if (!m_evaluator->Execute(textAfter))
            return true;
    }
    const bool data = section->kind == kSectionPlain;
    if (data)
        RunCellCalculations();

    const CString& condOut = TextOr(section, SectionText::kCondOut);
    if (!condOut.IsBlank()) {
        label("\\Условие выхода из секции");
        // The walk goes on only while this condition is true.
        if (!m_evaluator->EvaluateBool(condOut))
            return true;
    }

    if (!data) {
        // Headers, footers and other kinds that are not data repeat only over a context their
        // entry text selected; without one they are output once.
        if (slot.contextName.IsBlank() || !SkipContext(slot.contextName))
            return true;
        return IsContextAtEnd(slot.contextName);
    }
    const CString& mainContext = TextOr(section, SectionText::kMainContext);
    const CString context = mainContext.IsBlank() ? slot.contextName : mainContext;
    // With no context to walk, the section is output once, or, if it has an exit condition, again
    // and again until that condition turns false.
    if (context.IsBlank())
        return condOut.IsBlank();
    if (!SkipContext(context))
        return true;
    UpdateGrouping(slot);
    // slot.flags[1] ends a linked data section at the point where its own group ends, although its
    // context still has records.
    return IsContextAtEnd(context) || slot.flags[1];
}

// ---- page breaks and stretching ----

void CBlankovarDocument::InsertTemplateBreaks(SectionRunState& slot, bool vertical, bool remainder)
{
    const int32_t start = slot.counters[0];
    const int32_t size = slot.section ? slot.section->size : 0;
    for (const LVPageBreak& brk : m_templateBreaks) {
        if ((brk.vertical != 0) != vertical)
            continue;
        const int32_t p = brk.position;
        // Positions are those of the template, where counters[0] is the section's start. The
        // remainder has no lower edge, so for it only the start is tested.
        if (p < start || (!remainder && p > start + size))
            continue;
        if (!brk.condition.IsBlank()) {
            m_evaluator->m_errors.sourceLabel = WithNumber("Условие вывода разрыва страницы (", p) + ")";
            if (!m_evaluator->EvaluateBool(brk.condition))
                continue;
        }
        // Moves the break from the template to the output: start 200, break 230 and an instance at
        // 900 give 930.
        const int32_t position = p - start + (vertical ? slot.values[0] : slot.values[1]);
        m_pageBreaks.InsertFrom(vertical, position, brk);
        // Lets later texts and conditions read where the latest break fell.
        m_evaluator->SetVariableInt(vertical ? "_PAGEBREAK_X" : "_PAGEBREAK_Y", position);
    }
}

// Lengthens marked cells along one axis, width when vertical and height otherwise, keeping the
// left or top edge fixed. size is the section's template size and extent the size of the instance
// as output.
void CBlankovarDocument::StretchCells(SectionRunState& slot, bool vertical, int32_t size, int32_t extent)
{
    auto length = [vertical](const RECT& r) { return vertical ? r.right - r.left : r.bottom - r.top; };
    auto edge = [vertical](const RECT& r) { return vertical ? r.left : r.top; };
    for (int32_t i = 0; i < slot.cellCount; ++i) {
        CCell* cell = GetCell(slot.cells[i]);
        RECT rect;
        if (!cell || !GetCellDocRect(slot.cells[i], &rect))
            continue;
        int32_t wanted = length(rect);
        // Compared with the whole mask, so a cell that has only some of its bits goes on to the
        // line test.
        if ((cell->m_flags & CellFlag::kStretchToSection) == CellFlag::kStretchToSection) {
            wanted = std::max(size, extent);
        } else if (cell->m_flags & CellFlag::kStretchToLine) {
            for (int32_t j = 0; j < slot.cellCount; ++j) {
                RECT other;
                // Cells on one line are those with the same starting edge. Heights 10, 25 and 15
                // with one top give a marked cell 25.
                if (j != i && GetCellDocRect(slot.cells[j], &other) && edge(other) == edge(rect))
                    wanted = std::max<int32_t>(wanted, length(other));
            }
        } else {
            continue;
        }
        if (wanted == length(rect))
            continue;
        (vertical ? rect.right : rect.bottom) = edge(rect) + wanted;
        SetCellRect(&slot.cells[i], rect, false);
    }
}
