/*
 * Rebuilds a small sales database over one ODBC connection and stores a report template in it.
 * Plain SQL drops and recreates the tables and fills the sales rows. The template is then
 * assembled in memory by a template view that gets no window here, using the helpers for sections,
 * cells and fonts, and is saved through the same connection. The tables have to exist before that
 * save, and the template's expressions must match the column and variable names set up earlier.
 */
#include "examples/reportview/demo_database.h"

#include <initializer_list>
#include <memory>

#include "core/odbc/database.h"
#include "report/template_model.h"
#include "report/templateview.h"

namespace {

void AddSection(CBlankovarTemplateView& view, int32_t size, const char* name, const char* context)
{
    LVSection s;
    s.SetText(SectionText::kName, name);
    s.SetText(SectionText::kMainContext, context);
    s.size = size;
    s.stripHeight = 381;
    s.kind = kSectionPlain;
    view.AddSection(s, false);
}

// The text is an expression, so fixed wording carries its own single quotes inside the C string
// ("'Итого'"), while a bare word such as goods or TOTAL names a column or variable.
CellId AddCell(CBlankovarTemplateView& view, const RECT& r, const char* expression, bool framed,
               int32_t alignment = kAlignLeft)
{
    const CellId id = view.AddCell(r);
    view.SetCellText(id, expression, false);
    if (framed)
        for (int side = 0; side < 4; ++side)
            view.SetCellBorderStyle(id, side, 1);
    view.SetCellAlignment(id, alignment);
    return id;
}

// Replaces the cell's whole font, face and character set included, not just its weight.
void SetBold(CBlankovarTemplateView& view, CellId id, int points)
{
    CGFontInfo font;
    font.Set("Liberation Sans", points, true, false, false, false, RUSSIAN_CHARSET);
    view.SetCellFont(id, font);
}

// A column heading: bold, centred, framed on a grey ground.
void AddHeading(CBlankovarTemplateView& view, const RECT& r, const char* text)
{
    const CellId id = AddCell(view, r, text, true, kAlignCenter);
    SetBold(view, id, 10);
    view.SetCellColor(id, 4, RGB(0xE4, 0xE4, 0xE4));
}

// The demo's tables and its template "DEMO": the title and the column
// headings, one row per sale over the view DEMO_SALES (names on the left,
// numbers on the right), and the total of the amounts, summed by the
// report variable TOTAL.
}  // namespace

bool MakeDemoDatabase(const std::string& connect, int rows)
{
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
        return false;
    // Results are ignored here; a table that could not be dropped makes its CREATE TABLE below
    // fail instead. Templates saved earlier in this database are lost.
    for (const char* sql : {"DROP TABLE IF EXISTS blankovar_temp_inter", "DROP TABLE IF EXISTS blankovar_templates",
                            "DROP TABLE IF EXISTS demo_sales", "DROP TABLE IF EXISTS spr_v000"})
        db.ExecuteSQL(sql);
    // Tables come before the rows put into them. The tripled quotes around the DEMO1 query keep
    // one quote at each end of the stored sql_text.
    const char* schema[] = {
        "CREATE TABLE blankovar_templates (code varchar(20) NOT NULL DEFAULT '', name varchar(250) NOT NULL DEFAULT "
        "'', note text NOT NULL DEFAULT '', folder integer NOT NULL DEFAULT 0, parent integer NOT NULL DEFAULT 0, "
        "identity_column INTEGER PRIMARY KEY AUTOINCREMENT)",
        "CREATE TABLE blankovar_temp_inter (code varchar(20) NOT NULL DEFAULT '', objtype integer NOT NULL DEFAULT "
        "0, properties text NOT NULL DEFAULT '', rnum integer, image_ blob, identity_column INTEGER PRIMARY KEY "
        "AUTOINCREMENT)",
        "CREATE TABLE demo_sales (id integer PRIMARY KEY, goods varchar(40), quantity integer, amount integer)",
        "INSERT INTO blankovar_templates (code, name) VALUES ('DEMO', 'Продажи за квартал')",
        // The view the data section runs over.
        "CREATE TABLE spr_v000 (code varchar(20), name varchar(60), sql_text text, identity_column INTEGER PRIMARY "
        "KEY AUTOINCREMENT)",
        "INSERT INTO spr_v000 (code, name, sql_text) VALUES ('DEMO1', 'DEMO_SALES', '''SELECT * FROM demo_sales "
        "ORDER BY id''')",
    };
    for (const char* sql : schema)
        if (!db.ExecuteSQL(sql))
            return false;
    // The rows in one statement: quantity 1 to 7, price 100 + 3 i.
    const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(rows) +
                             ") INSERT INTO demo_sales SELECT i, 'Товар № ' || i, i % 7 + 1, (i % 7 + 1) * (100 + i * "
                             "3) FROM n";
    // The recursion yields i = 1 before it tests the limit, so zero rows would still insert one
    // sale without this check. For i = 6 the quantity is 7 and the amount 7 * 118 = 826.
    if (rows > 0 && !db.ExecuteSQL(fill.c_str()))
        return false;

    // Declared after db, so the view is destroyed before the connection it points to.
    CBlankovarTemplateView view(&db);
    view.ResetDocument(true, false);
    view.Doc().m_gridStep = 100;
    // Sums the amount column: with two sales, 206 + 318 = 524.
    auto total = std::make_unique<ReportVariable>();
    total->name = "TOTAL";
    total->type = kVarInt;
    total->calc = kCalcSum;
    total->expression = "amount";
    view.TemplateDoc().m_template.variables.push_back(std::move(total));
    // The heights stack to 1800, 2400 and 3100, and the cell rectangles below use these running
    // positions. Changing a height means moving the cells of the sections after it.
    AddSection(view, 1800, "Заголовок", "");
    AddSection(view, 600, "Продажи", "DEMO_SALES");
    AddSection(view, 700, "Итоги", "");
    SetBold(view, AddCell(view, RECT{0, 0, 15000, 1000}, "'Продажи за квартал'", false, kAlignCenter), 14);
    AddHeading(view, RECT{0, 1200, 9000, 1800}, "'Товар'");
    AddHeading(view, RECT{9000, 1200, 12000, 1800}, "'Количество'");
    AddHeading(view, RECT{12000, 1200, 15000, 1800}, "'Сумма'");
    AddCell(view, RECT{0, 1800, 9000, 2400}, "goods", true);
    AddCell(view, RECT{9000, 1800, 12000, 2400}, "quantity", true, kAlignRight);
    AddCell(view, RECT{12000, 1800, 15000, 2400}, "amount", true, kAlignRight);
    SetBold(view, AddCell(view, RECT{9000, 2400, 12000, 3000}, "'Итого'", true, kAlignRight), 10);
    SetBold(view, AddCell(view, RECT{12000, 2400, 15000, 3000}, "TOTAL", true, kAlignRight), 10);
    // Success means the template was stored under exactly the code that callers open.
    return view.SaveTemplate("Продажи за квартал", "DEMO") == "DEMO";
}
