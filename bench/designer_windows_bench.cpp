// Opening a stored template of 10,000 cells into a template window of the
// designer (headless): the window with its view and rulers, the template's
// rows read and laid out, the first paint; beside psql reading the same
// rows with the template's SELECT (as rendered for PostgreSQL), in the same
// run, in turns. Goal: within 3x of psql by the medians.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/psql_command.h"
#include "bench_timing.h"
#include "designer/app.h"
#include "designer/childframe.h"
#include "designer/mainframe.h"
#include "platform/tsql/tsql.h"
#include "report/row_readers.h"
#include "report/templateview.h"
#include "support/pg_cluster.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr const char* kProgram = "bench_designer_windows";
constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv)
{
    const int cells = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string connect = testsupport::PgConnect();
    InitFramework(nullptr, nullptr, "", SW_HIDE);
    CBlankovarApp app;
    app.m_connectString = connect.c_str();
    if (!app.Database().OpenEx(app.m_connectString, kOpenNoOdbcDialog) || !app.PrepareSession())
        bench::Fail(kProgram, "no connection: " + std::string(app.Database().GetErrorText().GetText()));
    auto* frame = new CBv_MainFrame;
    app.m_pMainWnd = frame;
    if (!frame->LoadFrame(CBv_MainFrame::kResourceId))
        bench::Fail(kProgram, "the main window was not made");
    MoveWindow(frame->GetSafeHwnd(), 0, 0, 1024, 768, TRUE);

    // The template: cells in rows of ten, each with a text.
    auto* made = dynamic_cast<CBv_ChildFrame*>(frame->OpenDocument(CBv_MainFrame::kTemplateDocument, nullptr, nullptr));
    if (!made || !made->TemplateView())
        bench::Fail(kProgram, "no template window");
    CBlankovarTemplateView* view = made->TemplateView();
    for (int i = 0; i < cells; ++i) {
        const int x = 500 + (i % 10) * 1900, y = 500 + (i / 10) * 600;
        const CellId id = view->AddCell(RECT{x, y, x + 1800, y + 500});
        view->SetCellText(id, ("Ячейка " + std::to_string(i)).c_str(), false);
    }
    const CString code = view->SaveTemplate("bench template", "");
    if (code.IsBlank() || view->IsModified())
        bench::Fail(kProgram, "the template was not saved");
    made->DestroyWindow();

    const auto open = [&] {
        CGMDIChild* child = frame->OpenDocument(CBv_MainFrame::kTemplateDocument, code, nullptr);
        if (!child)
            bench::Fail(kProgram, "the template did not open");
        UpdateWindow(child->GetSafeHwnd());
        return child;
    };
    // The window holds every cell.
    {
        CGMDIChild* child = open();
        auto* opened = dynamic_cast<CBv_ChildFrame*>(child);
        int32_t count = 0;
        for (int32_t p = 0; opened && p < opened->View()->GetPageCount(); ++p) {
            const CLVPage& page = *opened->View()->GetPage(p);
            for (int32_t i = 0; i < page.m_count; ++i)
                count += page.m_cells[i].IsEmpty() ? 0 : 1;
        }
        if (count != cells)
            bench::Fail(kProgram, "the window holds " + std::to_string(count) + " cells");
        child->DestroyWindow();
    }
    const std::string sql = tsql::Render(TemplateRowsQuery(code).GetText(), tsql::Dialect::PostgreSQL) + ";\n";
    const std::string file = testsupport::TempDir() + "/template.sql";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        bench::Fail(kProgram, "cannot write " + file);
    std::fwrite(sql.data(), 1, sql.size(), f);
    std::fclose(f);
    const std::string psql =
        "PGCLIENTENCODING=WIN1251 " + bench::PsqlCommand() + " -v ON_ERROR_STOP=1 -A -t -f " + file + " > /dev/null";
    int status = 0;
    // The window's end is not part of its run.
    const auto [ours, peer] = bench::ReportedRunsInTurns(
        kRuns,
        [&] {
            CGMDIChild* child = nullptr;
            const double seconds = bench::WallSeconds([&] { child = open(); });
            child->DestroyWindow();
            return seconds;
        },
        [&] { return bench::WallSeconds([&] { status |= bench::System(psql); }); });
    if (status != 0)
        bench::Fail(kProgram, "psql failed");
    std::printf("opening a stored template of %d cells, %d runs in turns (min, median, max), load average %s\n", cells,
                kRuns, bench::LoadAverage().c_str());
    bench::PrintSpread("template window: read, layout, first paint", bench::SpreadOf(ours));
    bench::PrintSpread("psql, the template's SELECT", bench::SpreadOf(peer));
    bench::GoalAtMost("template window / psql", bench::MedianRatio(ours, peer), 3);
    app.ExitInstance();
    return 0;
}
