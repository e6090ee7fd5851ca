// A report writer's whole task in the designer, step by step as a person
// does it, on the plain display and under a window manager: a new template
// with a label and a computed cell typed in Russian, a report parameter
// added in the report settings, a section, saved, closed and opened again, run with
// the parameter changed in its window, looked at in the preview, printed
// onto the PDF printer and exported to the browser; then run unattended
// with /pr and its PDF read back. Then a grouped report with subtotals,
// made from the designer's dialogs over a named view of the database.
// After each step the test checks what a person would (the window on top,
// the value, the caption) and that what X shows is what the program drew.
// TAVRO_SHOTS=DIR keeps the screenshots.
#include "support/odbc_query.h"
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "x11/x11_program.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using x11test::U;

const char* const kMainTitle = "Генератор отчетных форм Tavro";
// From the main window's top left (its menu bar), a template window
// maximised in it: the tool bars' "new template", label, cell and "run"
// buttons, the "Файл" menu (without and with a document window, whose
// window menu box then stands first) and its entries, and the two cells
// drawn.
constexpr POINT kNewButton{26, 36}, kLabelTool{53, 69}, kCellTool{81, 69}, kRunButton{472, 36};
constexpr POINT kFileMenu{19, 9}, kFileMenuWithDocument{38, 9};
constexpr int kMenuEntryX = 120;
constexpr int kOpenEntry = 53, kCloseEntry = 75, kSaveEntry = 104, kPrintEntry = 156, kPreviewEntry = 178,
              kExportEntry = 250, kSettingsEntry = 280;
constexpr POINT kBrowserExport{421, 336};
// The "Данные" menu and its "Управление секциями..." entry (a document
// window maximised), and the strip above the template where a section's
// band shows its name beside a dark blue mark.
constexpr POINT kDataMenu{253, 9}, kSectionsEntry{331, 75};
constexpr RECT kSectionBand{31, 113, 91, 125};
constexpr RECT kLabelCell{350, 300, 500, 330}, kComputedCell{550, 300, 700, 330};
// The grouped report: the "Данные" menu's "Выражения для группировок..."
// and the "Формат" menu's "Формат ячеек"; where the first two section
// strips stand on a new template, and how far each is dragged down; the
// cells of the rows' section and of the subtotals' section once both are
// that high.
constexpr POINT kGroupingsEntry{331, 31}, kFormatMenu{201, 9}, kCellFormatEntry{252, 83}, kWindowMenu{300, 9};
constexpr POINT kFirstStrip{372, 120}, kSecondStrip{472, 177};
constexpr int kStripDrag = 40;
constexpr RECT kStoreCell{302, 120, 422, 143}, kGoodsCell{432, 120, 552, 143}, kAmountCell{562, 120, 682, 143};
constexpr RECT kTotalLabelCell{302, 175, 552, 199}, kTotalCell{562, 175, 682, 199};

class X11DesignerTask : public x11test::X11ProgramTest {
protected:
    void SetUp() override
    {
        X11ProgramTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"pdftotext", "xclip", "setxkbmap"})
            if (!testsupport::OnPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        dir = UseOwnUserFolders();
        unsetenv("BLANKOVAR_PASSWORD");
        pdf = dir + "/pdf";
        // The browser the export starts: it keeps the page it is given.
        Shell("mkdir -p " + dir + "/bin");
        std::ofstream(dir + "/bin/chromium") << "#!/bin/sh\ncp \"$1\" " << dir << "/exported.html\n";
        Shell("chmod +x " + dir + "/bin/chromium");
    }
    // A database of the test's own with no templates.
    std::string FreshDatabase(const std::string& name) { return TemplateFreeDatabase(name); }
    // The designer on the database, printing onto the PDF printer only and
    // exporting to the test's browser; its main window, its place kept.
    std::optional<x11test::ScreenWindow> StartDesigner(const std::string& db)
    {
        out = dir + "/designer.txt";
        log = dir + "/designer.log";
        if (!StartProgram("PATH=" + dir + "/bin:$PATH CUPS_SERVER=/nonexistent/cups.sock TAVRO_PDF_FOLDER=" + pdf +
                              " " + TAVRO_BLANKOVAR + " '/c" + db + "' /e" + log,
                          out))
            return std::nullopt;
        std::optional<x11test::ScreenWindow> main;
        if (!WaitFor([&] { return (main = FindTitled(U(kMainTitle))).has_value(); }, 30))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        main = FindTitled(U(kMainTitle));
        if (main) {
            origin = POINT{main->rect.left, main->rect.top};
            mainWindow = main->id;
        }
        return main;
    }
    POINT At(POINT p) const { return POINT{origin.x + p.x, origin.y + p.y}; }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // A window that appeared, once it has the keyboard and stands still.
    std::optional<x11test::ScreenWindow> Opened(const char* title)
    {
        std::optional<x11test::ScreenWindow> found = Settled(U(title));
        if (!found)
            found = FindTitled(U(title));
        return found;
    }
    bool Gone(const char* title)
    {
        return WaitFor([&] { return !FindTitled(U(title)).has_value(); }, 20);
    }
    bool Key(const std::string& keys) { return Shell("xdotool key --delay 60 " + keys); }
    bool Type(const std::string& utf8) { return Shell("xdotool type --delay 40 '" + utf8 + "'"); }
    bool Click(POINT at)
    {
        return Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " sleep 0.2 click 1");
    }
    bool DoubleClick(POINT at)
    {
        return Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                     " sleep 0.2 click --repeat 2 --delay 80 1");
    }
    // Draws a cell with the object tool, as a person drags it out.
    bool Draw(POINT tool, const RECT& cell)
    {
        const POINT from = At(POINT{cell.left, cell.top}), to = At(POINT{cell.right, cell.bottom});
        const bool done =
            Click(At(tool)) && Shell("xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                                     " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(to.x - 20) + " " +
                                     std::to_string(to.y - 5) + " sleep 0.1 mousemove " + std::to_string(to.x) + " " +
                                     std::to_string(to.y) + " sleep 0.2 mouseup 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return done;
    }
    // A drag with the left button, as a person makes it.
    bool Drag(POINT from, POINT to)
    {
        return Shell("xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
                     " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(from.x) + " " +
                     std::to_string((from.y + to.y) / 2) + " sleep 0.1 mousemove " + std::to_string(to.x) + " " +
                     std::to_string(to.y) + " sleep 0.2 mouseup 1");
    }
    // A point of a window found on the screen, from its left and its
    // bottom edge (the same with and without a window manager's title).
    static POINT In(const x11test::ScreenWindow& window, int fromLeft, int fromBottom)
    {
        return POINT{window.rect.left + fromLeft, window.rect.bottom - fromBottom};
    }
    // A menu of the main window's bar and one of its entries.
    bool MenuEntry(POINT menu, POINT entry)
    {
        const bool opened = Click(At(menu));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return opened && Click(At(entry));
    }
    // A button whose menu drops down, and an entry of that menu.
    bool DropDown(POINT button, POINT entry)
    {
        const bool opened = Click(button);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return opened && Click(entry);
    }
    // Opens a cell's expression window with a double click and types its
    // text. (A click just before would make the double click's second
    // click a third one, landing on the window it opened.)
    void TypeIntoCell(const RECT& cell, const char* text, Window main)
    {
        ASSERT_TRUE(DoubleClick(At(Centre(cell))));
        const auto expression = Opened("Ввод выражения.");
        ASSERT_TRUE(expression) << Said();
        EXPECT_TRUE(StandsAbove(expression->id, main));
        ASSERT_TRUE(Type(U(text)));
        ExpectShowsWhatWasDrawn(expression->id);
        ASSERT_TRUE(Key("ctrl+Return"));
        ASSERT_TRUE(Gone("Ввод выражения.")) << Said();
    }
    // A window the person looks at (its picture kept; what X shows is
    // what the program drew) and then closes with the button at `ok`.
    void LookAndClose(const x11test::ScreenWindow& window, const char* title, const std::string& shot, POINT ok)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Shot(shot);
        ExpectShowsWhatWasDrawn(window.id);
        ASSERT_TRUE(Click(ok));
        ASSERT_TRUE(Gone(title)) << Said();
    }
    // "Файл" and one of its entries.
    bool FileEntry(int y, bool withDocument = true)
    {
        const POINT menu = withDocument ? kFileMenuWithDocument : kFileMenu;
        const bool opened = Click(At(menu));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return opened && Click(At(POINT{kMenuEntryX + (withDocument ? 20 : 0), y}));
    }
    // What another program reads from the clipboard as text.
    std::string Clipboard()
    {
        std::string text;
        testsupport::RunCommand("DISPLAY=" + server.name() + " timeout 5 xclip -selection clipboard -o -t UTF8_STRING",
                                &text);
        return text;
    }
    // The clipboard once it holds the text, or what it held last.
    std::string ClipboardWith(const std::string& part)
    {
        std::string text;
        WaitFor([&] { return (text = Clipboard()).find(part) != std::string::npos; }, 5);
        return text;
    }
    // All cells of the window on top, copied as a person copies them, once
    // they hold `part` (a report may still be computing); what they held
    // last when they never do.
    std::string CopiedReportWith(const std::string& part)
    {
        std::string text;
        WaitFor(
            [&] {
                Click(At(POINT{kLabelCell.left - 100, kLabelCell.bottom + 100}));
                Key("ctrl+a ctrl+c");
                text = ClipboardWith(part);
                return text.find(part) != std::string::npos;
            },
            30);
        return text;
    }
    // The window's title (UTF-8).
    std::string TitleOf(Window id)
    {
        std::string text;
        const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, id, name, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                               &data) == Success &&
            data)
            text.assign(reinterpret_cast<char*>(data), items);
        if (data)
            XFree(data);
        return text;
    }
    // With no document window, the main window's caption names the program.
    void ExpectMainCaption() { EXPECT_EQ(TitleOf(mainWindow), U(kMainTitle)); }
    // The main window's caption names the program and, in brackets, the
    // caption of the maximised document window in it; that caption.
    std::string ExpectMainCaptionShows(const std::string& document)
    {
        const std::string wanted = U(kMainTitle) + " - [" + document + "]";
        WaitFor([&] { return TitleOf(mainWindow) == wanted; }, 10);
        EXPECT_EQ(TitleOf(mainWindow), wanted);
        return document;
    }
    // The PDF files printed so far.
    std::vector<std::string> PdfFiles() { return testsupport::PdfFilesIn(pdf); }
    void Shot(const std::string& name) { X11ProgramTest::Shot("task_" + name); }
    std::string File(const std::string& path) { return testsupport::ReadFileBytes(path); }
    std::string Said() { return File(out) + File(log); }

    std::string dir, pdf, out, log;
    POINT origin{};
    Window mainWindow = 0;
};

using X11DesignerTaskBoth = x11test::BothDisplays<X11DesignerTask>;
INSTANTIATE_TEST_SUITE_P(, X11DesignerTaskBoth, ::testing::Values(false, true), x11test::PassName);

TEST_P(X11DesignerTaskBoth, AReportIsMadeSavedOpenedRunPreviewedPrintedAndExported)
{
    const std::string db = FreshDatabase(windowManager ? "designer_task_wm" : "designer_task");
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const auto main = StartDesigner(db);
    ASSERT_TRUE(main) << Said();
    ExpectMainCaption();
    ExpectShowsWhatWasDrawn(main->id);

    // A new template; a label and a computed cell drawn with their tools.
    ASSERT_TRUE(Click(At(kNewButton)));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(Draw(kLabelTool, kLabelCell));
    ASSERT_TRUE(Draw(kCellTool, kComputedCell));
    Shot("01_cells");
    // Each cell's text typed into its expression window, in Russian.
    struct Typed {
        const RECT& cell;
        const char* text;
    };
    for (const Typed& typed : {Typed{kLabelCell, "Склад:"}, Typed{kComputedCell, "\"Склад: \" + Склад"}}) {
        TypeIntoCell(typed.cell, typed.text, main->id);
        if (HasFatalFailure())
            return;
    }
    Shot("02_typed");
    ExpectShowsWhatWasDrawn(main->id);
    // A new template, changed: the program's title before "Без имени",
    // and the mark of a change.
    ExpectMainCaptionShows(U(kMainTitle) + U(": Без имени *"));
    // The cells hold what was typed: copied, they reach another program.
    ASSERT_TRUE(Click(At(POINT{kLabelCell.left - 100, kLabelCell.bottom + 100})));
    ASSERT_TRUE(Key("ctrl+a ctrl+c"));
    const std::string cells = ClipboardWith(U("Склад:"));
    EXPECT_NE(cells.find(U("Склад:")), std::string::npos) << cells;
    EXPECT_NE(cells.find(U("\"Склад: \" + Склад")), std::string::npos) << cells;

    // The report settings, and in them the report's parameter "Склад" with
    // its initial value, added with "+".
    ASSERT_TRUE(FileEntry(kSettingsEntry));
    const auto settings = Opened("Параметры отчета");
    ASSERT_TRUE(settings) << Said();
    EXPECT_TRUE(StandsAbove(settings->id, main->id));
    ExpectShowsWhatWasDrawn(settings->id);
    ASSERT_TRUE(Click(POINT{settings->rect.left + 297, settings->rect.bottom - 26}));
    std::optional<x11test::ScreenWindow> params;
    ASSERT_TRUE(WaitFor([&] { return (params = FindTitled(U("Параметры отчета"), settings->id)).has_value(); }))
        << Said();
    ASSERT_TRUE(WaitFor([&] { return HoldsFocus(params->id); }));
    EXPECT_TRUE(StandsAbove(params->id, settings->id));
    Shot("03_parameters");
    ASSERT_TRUE(Type(U("Склад")));
    ASSERT_TRUE(Click(POINT{params->rect.left + 305, params->rect.bottom - 336}));
    ASSERT_TRUE(Type(U("\"Главный\"")));
    ASSERT_TRUE(Click(POINT{params->rect.left + 28, params->rect.bottom - 223}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("04_parameter_added");
    ExpectShowsWhatWasDrawn(params->id);
    ASSERT_TRUE(Click(POINT{params->rect.left + 298, params->rect.bottom - 20}));
    ASSERT_TRUE(WaitFor([&] { return !FindTitled(U("Параметры отчета"), settings->id); })) << Said();
    ASSERT_TRUE(Click(POINT{settings->rect.left + 474, settings->rect.bottom - 22}));
    ASSERT_TRUE(Gone("Параметры отчета")) << Said();

    // A section over the cells' row, named in its parameters window: its
    // band shows above the template.
    ASSERT_TRUE(Click(At(Centre(kComputedCell))));
    ASSERT_TRUE(Click(At(kDataMenu)));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(Click(At(kSectionsEntry)));
    const auto sections = Opened("Добавление / удаление секций");
    ASSERT_TRUE(sections) << Said();
    EXPECT_TRUE(StandsAbove(sections->id, main->id));
    ASSERT_TRUE(Click(POINT{sections->rect.left + 30, sections->rect.bottom - 332}));
    const auto section = Opened("Параметры секции");
    ASSERT_TRUE(section) << Said();
    EXPECT_TRUE(StandsAbove(section->id, sections->id));
    ASSERT_TRUE(Click(POINT{section->rect.left + 433, section->rect.bottom - 400}));
    ASSERT_TRUE(Type(U("Склады")));
    Shot("05_section");
    ExpectShowsWhatWasDrawn(section->id);
    ASSERT_TRUE(Click(POINT{section->rect.left + 428, section->rect.bottom - 27}));
    ASSERT_TRUE(Gone("Параметры секции")) << Said();
    ExpectShowsWhatWasDrawn(sections->id);
    ASSERT_TRUE(Click(POINT{sections->rect.left + 345, sections->rect.bottom - 22}));
    ASSERT_TRUE(Gone("Добавление / удаление секций")) << Said();
    const RECT band{At(POINT{kSectionBand.left, kSectionBand.top}).x, At(POINT{kSectionBand.left, kSectionBand.top}).y,
                    At(POINT{kSectionBand.right, kSectionBand.bottom}).x,
                    At(POINT{kSectionBand.right, kSectionBand.bottom}).y};
    const auto mark = [](uint32_t p) { return p == 0x000080u; };
    EXPECT_TRUE(WaitFor([&] { return CountPixels(band, mark) > 15; }, 5)) << "no section band";

    // Saved under a Russian name: the database holds it.
    ASSERT_TRUE(FileEntry(kSaveEntry));
    const auto save = Opened("Сохранение отчетной формы");
    ASSERT_TRUE(save) << Said();
    ASSERT_TRUE(Type(U("Остатки по складу")));
    Shot("06_save");
    ExpectShowsWhatWasDrawn(save->id);
    ASSERT_TRUE(Key("Tab space"));
    ASSERT_TRUE(Gone("Сохранение отчетной формы"));
    testsupport::OdbcSession sql(db);
    testsupport::QueryResult saved;
    ASSERT_TRUE(WaitFor([&] {
        saved = sql.Run("SELECT code, name FROM blankovar_templates");
        return saved.ok && saved.rows.size() == 1;
    })) << saved.error;
    EXPECT_EQ(saved.rows[0][1], "Остатки по складу");
    const std::string code = saved.rows[0][0];

    // Closed (nothing changed since: no question) and opened again from
    // the list of the templates.
    ASSERT_TRUE(FileEntry(kCloseEntry));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_FALSE(FindTitled(U("Ввод текста"))) << "a question on closing a saved template";
    Shot("07_closed");
    ExpectShowsWhatWasDrawn(main->id);
    ASSERT_TRUE(FileEntry(kOpenEntry, false));
    const auto open = Opened("Открытие отчетной формы");
    ASSERT_TRUE(open) << Said();
    ASSERT_TRUE(Click(POINT{open->rect.left + 95, open->rect.bottom - 487}));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Shot("08_open");
    ExpectShowsWhatWasDrawn(open->id);
    ASSERT_TRUE(DoubleClick(POINT{open->rect.left + 345, open->rect.bottom - 469}));
    ASSERT_TRUE(Gone("Открытие отчетной формы"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Shot("09_opened");
    // The template's window names the template after the program's title.
    const std::string templateCaption = ExpectMainCaptionShows(U(kMainTitle) + U(": Остатки по складу"));
    ExpectShowsWhatWasDrawn(main->id);
    // The template came back with its section and both cells.
    EXPECT_TRUE(WaitFor([&] { return CountPixels(band, mark) > 15; }, 5)) << "no section band";
    ASSERT_TRUE(Click(At(POINT{kLabelCell.left - 100, kLabelCell.bottom + 100})));
    ASSERT_TRUE(Key("ctrl+a ctrl+c"));
    const std::string reopened = ClipboardWith(U("Склад:"));
    EXPECT_NE(reopened.find(U("\"Склад: \" + Склад")), std::string::npos) << reopened;

    // Run: the parameter's window shows its initial value; the person
    // gives another store.
    ASSERT_TRUE(Click(At(kRunButton)));
    const auto entry = Opened("Ввод текста");
    ASSERT_TRUE(entry) << Said();
    EXPECT_TRUE(StandsAbove(entry->id, main->id));
    ASSERT_TRUE(Key("ctrl+a ctrl+c"));
    const std::string script = ClipboardWith(U("Главный"));
    EXPECT_NE(script.find(U("Склад='Главный'")), std::string::npos) << script;
    ASSERT_TRUE(Key("ctrl+End Return"));
    ASSERT_TRUE(Type(U("Склад=\"Южный\";")));
    Shot("10_parameter_window");
    ExpectShowsWhatWasDrawn(entry->id);
    ASSERT_TRUE(Key("ctrl+Return"));
    ASSERT_TRUE(Gone("Ввод текста")) << Said();
    // The report shows the store given.
    const std::string report = CopiedReportWith(U("Склад: Южный"));
    ASSERT_NE(report.find(U("Склад: Южный")), std::string::npos) << report << Said();
    Shot("11_report");
    // The report's window is named after its template alone: a person
    // tells it from the template's, which is still open (the window menu
    // lists both).
    const std::string reportCaption = ExpectMainCaptionShows(U("Остатки по складу"));
    EXPECT_NE(reportCaption, templateCaption);
    ExpectShowsWhatWasDrawn(main->id);
    // Nothing selected any more: the whole report prints.
    ASSERT_TRUE(Click(At(POINT{kLabelCell.left - 100, kLabelCell.bottom + 100})));

    // The preview stands above the main window and closes with Esc.
    ASSERT_TRUE(FileEntry(kPreviewEntry));
    const auto preview = Opened("Предварительный просмотр отчета");
    ASSERT_TRUE(preview) << Said();
    EXPECT_TRUE(StandsAbove(preview->id, main->id));
    Shot("12_preview");
    ExpectShowsWhatWasDrawn(preview->id);
    ASSERT_TRUE(Key("Escape"));
    ASSERT_TRUE(Gone("Предварительный просмотр отчета"));

    // Printed onto the PDF printer: the page reads the report.
    ASSERT_TRUE(FileEntry(kPrintEntry));
    const auto print = Opened("Праметры печати");
    ASSERT_TRUE(print) << Said();
    Shot("13_print");
    ExpectShowsWhatWasDrawn(print->id);
    ASSERT_TRUE(Click(POINT{print->rect.left + 83, print->rect.top + 80}));
    ASSERT_TRUE(Gone("Праметры печати"));
    ASSERT_TRUE(WaitFor([&] { return PdfFiles().size() == 1; }, 30)) << Said();
    std::string printed;
    WaitFor(
        [&] { return (printed = testsupport::PdfText(PdfFiles()[0])).find(U("Склад: Южный")) != std::string::npos; });
    EXPECT_NE(printed.find(U("Склад: Южный")), std::string::npos) << printed;

    // Exported to the browser: the page it is given holds the report.
    ASSERT_TRUE(FileEntry(kExportEntry));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Shot("14_export_menu");
    ASSERT_TRUE(Click(At(kBrowserExport)));
    ASSERT_TRUE(WaitFor([&] { return !File(dir + "/exported.html").empty(); }, 30)) << Said();
    std::string exported;
    testsupport::RunCommand("iconv -f CP1251 -t UTF-8 " + dir + "/exported.html", &exported);
    EXPECT_NE(exported.find(U("Склад: Южный")), std::string::npos) << exported;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("15_exported");
    ExpectShowsWhatWasDrawn(main->id);
    EXPECT_TRUE(ProgramRunning());
    EXPECT_EQ(File(log).find("rror"), std::string::npos) << File(log);
    kill(programPid, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return !ProgramRunning(); }, 30));

    // Unattended, without a display: the initial value prints and the run
    // says it went well.
    const std::string unattended = dir + "/unattended";
    const int status =
        std::system(("env -u DISPLAY CUPS_SERVER=/nonexistent/cups.sock TAVRO_PDF_FOLDER=" + unattended +
                     " timeout 60 " + TAVRO_BLANKOVAR + " '/c" + db + "' /rc" + code + " /pr >" + dir + "/pr.txt 2>&1")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << File(dir + "/pr.txt");
    EXPECT_EQ(WEXITSTATUS(status), 0) << File(dir + "/pr.txt");
    const std::vector<std::string> files = testsupport::PdfFilesIn(unattended);
    ASSERT_EQ(files.size(), 1u) << File(dir + "/pr.txt");
    const std::string page = testsupport::PdfText(files[0]);
    EXPECT_NE(page.find(U("Склад: Главный")), std::string::npos) << page;
    EXPECT_EQ(page.find("+"), std::string::npos) << "the formula printed: " << page;
}

// The grouping step of the task, from the dialogs alone: a grouping
// expression; a section of rows over a named view of the database chosen
// from "Основной контекст"; a subtotal section linked to it and grouped by
// that expression; the strips dragged apart to make room; the cells typed;
// the subtotal cell summing its column until the grouping changes. The
// computed report shows each store's rows and then its total.
TEST_P(X11DesignerTaskBoth, AGroupedReportWithSubtotalsIsMadeFromTheDialogsAlone)
{
    const std::string db = FreshDatabase(windowManager ? "designer_group_wm" : "designer_group");
    {
        testsupport::OdbcSession sql(db);
        for (const char* statement :
             {"DROP TABLE IF EXISTS store_sales",
              "CREATE TABLE store_sales (id int, store varchar(20), goods varchar(30), amount numeric(12, 2))",
              "INSERT INTO store_sales VALUES (1, 'Северный', 'Хлеб', 120.50), (2, 'Северный', 'Молоко', 80.25), "
              "(3, 'Северный', 'Сыр', 300), (4, 'Южный', 'Хлеб', 99.75), (5, 'Южный', 'Чай', 45)",
              "DELETE FROM spr_v000 WHERE code = 'SALES'",
              "INSERT INTO spr_v000 (code, name, sql_text) VALUES "
              "('SALES', 'ПРОДАЖИ', '''SELECT * FROM store_sales ORDER BY store, id''')"}) {
            const testsupport::QueryResult done = sql.Run(statement);
            ASSERT_TRUE(done.ok) << statement << ": " << done.error;
        }
    }
    ASSERT_TRUE(Shell("setxkbmap us,ru"));
    const auto main = StartDesigner(db);
    ASSERT_TRUE(main) << Said();
    ASSERT_TRUE(Click(At(kNewButton)));
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The grouping expression, added in "Группировка данных" with "+".
    ASSERT_TRUE(MenuEntry(kDataMenu, kGroupingsEntry));
    const auto groupings = Opened("Группировка данных");
    ASSERT_TRUE(groupings) << Said();
    EXPECT_TRUE(StandsAbove(groupings->id, main->id));
    ASSERT_TRUE(Click(In(*groupings, 30, 282)));
    const auto expression = Opened("Ввод выражения.");
    ASSERT_TRUE(expression) << Said();
    ASSERT_TRUE(Type("store"));
    ASSERT_TRUE(Key("ctrl+Return"));
    ASSERT_TRUE(Gone("Ввод выражения.")) << Said();
    ASSERT_NO_FATAL_FAILURE(LookAndClose(*groupings, "Группировка данных", "g01_grouping", In(*groupings, 197, 22)));

    // The rows' section: named, its main context the database's view
    // chosen from the list beside "Основной контекст".
    ASSERT_TRUE(MenuEntry(kDataMenu, kSectionsEntry));
    const auto sections = Opened("Добавление / удаление секций");
    ASSERT_TRUE(sections) << Said();
    ASSERT_TRUE(Click(In(*sections, 30, 332)));
    auto section = Opened("Параметры секции");
    ASSERT_TRUE(section) << Said();
    ASSERT_TRUE(Click(In(*section, 433, 400)));
    ASSERT_TRUE(Type(U("Строки")));
    ASSERT_TRUE(DropDown(In(*section, 551, 247), In(*section, 610, 223)));
    ASSERT_NO_FATAL_FAILURE(LookAndClose(*section, "Параметры секции", "g02_rows_section", In(*section, 428, 27)));
    // The subtotals' section after it: "Подитог", grouped by the
    // expression chosen from its list, linked to the rows' section.
    ASSERT_TRUE(Click(In(*sections, 55, 332)));
    section = Opened("Параметры секции");
    ASSERT_TRUE(section) << Said();
    ASSERT_TRUE(Click(In(*section, 37, 190)));
    ASSERT_TRUE(Click(In(*section, 433, 400)));
    ASSERT_TRUE(Type(U("Итоги")));
    ASSERT_TRUE(DropDown(In(*section, 556, 302), In(*section, 595, 278)));
    ASSERT_TRUE(DropDown(In(*section, 555, 192), In(*section, 340, 169)));
    ASSERT_NO_FATAL_FAILURE(LookAndClose(*section, "Параметры секции", "g03_subtotal_section", In(*section, 428, 27)));
    ExpectShowsWhatWasDrawn(sections->id);
    ASSERT_TRUE(Click(In(*sections, 345, 22)));
    ASSERT_TRUE(Gone("Добавление / удаление секций")) << Said();

    // Both sections are empty: their strips are dragged down, one after the
    // other, to make room for a line of cells each.
    for (const POINT strip : {kFirstStrip, kSecondStrip}) {
        ASSERT_TRUE(Drag(At(strip), At(POINT{strip.x, strip.y + kStripDrag})));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // The cells: store, goods and amount of a row; the store's total.
    for (const RECT* cell : {&kStoreCell, &kGoodsCell, &kAmountCell, &kTotalLabelCell, &kTotalCell})
        ASSERT_TRUE(Draw(kCellTool, *cell));
    Shot("g04_drawn");
    struct Typed {
        const RECT& cell;
        const char* text;
    };
    for (const Typed& typed : {Typed{kStoreCell, "store"}, Typed{kGoodsCell, "goods"}, Typed{kAmountCell, "amount"},
                               Typed{kTotalLabelCell, "\"Итого \" + store"}, Typed{kTotalCell, "amount"}}) {
        TypeIntoCell(typed.cell, typed.text, main->id);
        if (HasFatalFailure())
            return;
    }
    Shot("g05_typed");
    ExpectShowsWhatWasDrawn(main->id);

    // The total sums the amounts and starts again when the store changes:
    // "Формат ячеек", "Вычисления", "Сумма", reset at "store".
    ASSERT_TRUE(Click(At(Centre(kTotalCell))));
    ASSERT_TRUE(MenuEntry(kFormatMenu, kCellFormatEntry));
    const auto format = Opened("Формат ячеек");
    ASSERT_TRUE(format) << Said();
    ASSERT_TRUE(Click(In(*format, 67, 26)));
    const auto calculation = Opened("Вычисления");
    ASSERT_TRUE(calculation) << Said();
    EXPECT_TRUE(StandsAbove(calculation->id, format->id));
    ASSERT_TRUE(Click(In(*calculation, 37, 154)));
    ASSERT_TRUE(DropDown(In(*calculation, 480, 187), In(*calculation, 301, 134)));
    ASSERT_NO_FATAL_FAILURE(LookAndClose(*calculation, "Вычисления", "g06_calculation", In(*calculation, 337, 35)));
    ASSERT_TRUE(Click(In(*format, 432, 22)));
    ASSERT_TRUE(Gone("Формат ячеек")) << Said();

    // Saved, then run: each store's rows, then its total.
    ASSERT_TRUE(Key("ctrl+s"));
    const auto save = Opened("Сохранение отчетной формы");
    ASSERT_TRUE(save) << Said();
    ASSERT_TRUE(Type(U("Продажи по складам")));
    ASSERT_TRUE(Key("Tab space"));
    ASSERT_TRUE(Gone("Сохранение отчетной формы")) << Said();
    ExpectMainCaptionShows(U(kMainTitle) + U(": Продажи по складам"));
    ASSERT_TRUE(Click(At(kRunButton)));
    const std::string report = CopiedReportWith(U("Итого Южный"));
    ASSERT_NE(report.find(U("Итого Южный")), std::string::npos) << report << Said();
    Shot("g07_report");
    ExpectMainCaptionShows(U("Продажи по складам"));
    ExpectShowsWhatWasDrawn(main->id);
    EXPECT_EQ(report, U("Северный\tХлеб\t120.5\n"
                        "Северный\tМолоко\t80.25\n"
                        "Северный\tСыр\t300\n"
                        "Итого Северный\t500.75\n"
                        "Южный\tХлеб\t99.75\n"
                        "Южный\tЧай\t45\n"
                        "Итого Южный\t144.75\n"));
    // The window menu lists the template's window and the report's.
    ASSERT_TRUE(Click(At(kWindowMenu)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("g08_window_menu");
    ASSERT_TRUE(Key("Escape"));
    EXPECT_TRUE(ProgramRunning());
    EXPECT_EQ(File(log).find("rror"), std::string::npos) << File(log);
}

}  // namespace
