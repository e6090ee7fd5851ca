// Editing the grid: typed texts stored by field type with their checks,
// the text field and its update expression, the in-place editor opened by
// typing and ended by Tab, Esc and Enter, cells that toggle or ask the
// owner, clearing, paste and cut through the clipboard, the column
// chooser applied by column id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/form_windows.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridfilterwnd.h"
#include "forms/grid/gridselectcolumns.h"
#include "forms/grid/inplaceedit.h"
#include "grid_testing.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/textbox/textbox.h"

namespace {

using gridtest::Text;

class GridEdit : public formstest::FormEventsPg {
protected:
    void TearDown() override
    {
        Pump();
        if (m_grid && IsLiveObject(m_grid)) {
            m_grid->DestroyWindow();
            m_grid->SetWindowObject(nullptr);
            delete m_grid;
        }
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        FormEventsPg::TearDown();
    }

    // Columns: 1 name (VALID refuses "bad"), 2 qty, 3 price, 4 day, 5 ok
    // (a logical picture), 6 code with the text field label, 7 a column
    // without a field, 8 a read-only column.
    void Create(int rows = 3, const std::string& extraColumn = "")
    {
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 700, 400, nullptr, 0));
        m_grid = new CGridCtrl;
        m_grid->m_metadata = m_metadata.get();
        m_grid->m_evaluator = &m_eval;
        m_grid->m_objectId = "CTL";
        m_grid->m_objectName = "Ctl1";
        m_grid->SetWindowObject(m_controlObject);
        m_metadata->AddObject("CTL", "Ctl1");
        const auto column = [](int id, const std::string& cell) {
            return "<ColumnDescription><Id>" + std::to_string(id) + "</Id><Width>80</Width><Header><Caption>C" +
                   std::to_string(id) + "</Caption></Header><Cell>" + cell + "</Cell></ColumnDescription>";
        };
        std::string columns =
            column(1, "<FieldName>name</FieldName><ValidEvent>_FIELDVALUE &lt;&gt; 'bad'</ValidEvent>") +
            column(2, "<FieldName>qty</FieldName>") + column(3, "<FieldName>price</FieldName>") +
            column(4, "<FieldName>day</FieldName>") +
            column(5, "<FieldName>ok</FieldName><Class><CellType>IMAGE</CellType></Class>") +
            column(6, "<FieldName>code</FieldName><Class><SelectSource><TextFieldName>label"
                      "</TextFieldName></SelectSource></Class>") +
            column(7, "<Expression>1</Expression>") + column(8, "<FieldName>qty</FieldName><ReadOnly>1</ReadOnly>") +
            extraColumn;
        ASSERT_TRUE(m_grid->ApplyDescription(
            ("<G><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>" + columns + "</G>").c_str(), 0));
        m_grid->m_createLeft = 0;
        m_grid->m_createTop = 0;
        m_grid->m_createWidth = 650;
        m_grid->m_createHeight = 300;
        ASSERT_TRUE(m_grid->CreateInForm(&m_form, &m_form, TRUE));
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(10), qty int, price double, day datetime, ok logical, "
                                 "code char(10), label char(20))"),
                  0);
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(i);
            cursor->SetText(0, ("g" + std::to_string(i)).c_str());
            cursor->SetInt(1, i);
        }
        cursor->Go(0);
        m_grid->SetDataCursor(cursor, true);
        m_grid->RecalcColumnLayout(false, false);
        m_grid->UpdateScrollBars();
        m_grid->FillDisplayedRows(nullptr, -1);
        m_grid->SetCurrentCell(GridCellAddress{0, 0, 1, false, false});
    }

    // Messages with their characters, as the application's loop runs them.
    static void Pump()
    {
        MSG m;
        for (int n = 0; n < 2000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    std::string Field(int position, int field)
    {
        CDataCursor* cursor = m_grid->GetDataCursor();
        const int keep = cursor->GetPosition();
        cursor->Go(position);
        CEvalValue value;
        cursor->GetFieldValue(field, value);
        cursor->Go(keep);
        CString text;
        value.Format(text, 2, 7, true);
        std::string s = Text(text);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }

    CInPlaceEdit* Editor() const
    {
        for (int32_t id = 1; id <= 8; ++id) {
            for (int32_t row = 0; row < 3; ++row) {
                CGridCell* cell = m_grid->GetCell(row, 0, id, false, false);
                if (cell && cell->m_editor && IsLiveObject(cell->m_editor))
                    return static_cast<CInPlaceEdit*>(cell->m_editor);
            }
        }
        return nullptr;
    }

    void TypeIntoGrid(const std::string& text)
    {
        ::SetFocus(m_grid->GetSafeHwnd());
        for (char c : text)
            PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 0);
        Pump();
    }

    static void PutClipboardText(const std::string& text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }

    CGridCtrl* m_grid = nullptr;
};

TEST_F(GridEdit, StoresTextsByFieldTypeAndAnswersEveryRefusal)
{
    Create();
    struct Case {
        int32_t column;
        int32_t position;
        const char* text;
        int32_t code;
        int field;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {2, 1, "42abc", 0, 1, "42"},
        {3, 1, "3,5", 0, 2, "3.50"},
        {3, 2, "7.25", 0, 2, "7.25"},
        {4, 1, "05.03.2024", 0, 3, "2024.03.05 00:00:00"},
        {4, 2, "20240102", 0, 3, "2024.01.02 00:00:00"},
        {5, 1, "Да", 0, 4, "1"},
        {5, 2, "0", 0, 4, "0"},
        {1, 1, "pen", 0, 0, "pen"},
        {1, 2, "bad", -5, 0, "g2"},  // VALID refuses: unchanged
        {8, 1, "9", -6, 1, "42"},    // read-only column
        {7, 1, "9", -7, 1, "42"},    // no field
        {99, 1, "9", -1, 1, "42"},   // no column
        {2, 50, "9", -1, 1, "42"},   // no record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " into column " + std::to_string(c.column));
        EXPECT_EQ(m_grid->SetCellValueFromText(c.position, c.column, 0, c.text), c.code);
        EXPECT_EQ(Field(c.position == 50 ? 1 : c.position, c.field), c.stored);
    }
}

TEST_F(GridEdit, TextFieldTakesTheValueOrTheUpdateExpression)
{
    Create(3, "<ColumnDescription><Id>9</Id><Cell><FieldName>code</FieldName><Class><SelectSource><TextFieldName>"
              "label</TextFieldName><UpdateExpression>'X'</UpdateExpression></SelectSource></Class></Cell>"
              "</ColumnDescription>");
    // Both names of the stored value reach the expression.
    ASSERT_TRUE(m_grid->FindColumn(9)->SetExpressionText(kTextUpdateExpression, 0,
                                                         "'N' + ALLTRIM(_FIELDVALUE) + ALLTRIM(_ЗНАЧЕНИЕПОЛЯ)"));
    EXPECT_EQ(m_grid->SetCellValueFromText(0, 6, 0, "A1"), 0);
    EXPECT_EQ(Field(0, 5), "A1");
    EXPECT_EQ(Field(0, 6), "A1");
    EXPECT_EQ(m_grid->SetCellValueFromText(1, 9, 0, "B2"), 0);
    EXPECT_EQ(Field(1, 5), "B2");
    EXPECT_EQ(Field(1, 6), "NB2B2") << Text(m_eval.m_errors.lastMessage);
}

TEST_F(GridEdit, StoringIntoASortKeyDropsTheSortWithoutResorting)
{
    Create();
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 2));
    ASSERT_FALSE(m_grid->GetSortList().empty());
    const std::string first = Field(0, 0);
    EXPECT_EQ(m_grid->SetCellValueFromText(0, 2, 0, "100"), 0);
    EXPECT_TRUE(m_grid->GetSortList().empty());
    EXPECT_EQ(Field(0, 0), first) << "the rows keep their places";
}

TEST_F(GridEdit, LogicalPictureTogglesAndTwoClicksGiveTheFirstValue)
{
    Create();
    const GridCellAddress cell{0, 0, 5, false, false};
    EXPECT_EQ(Field(0, 4), "0");
    EXPECT_TRUE(m_grid->ActivateCell(cell));
    EXPECT_EQ(Field(0, 4), "1");
    m_grid->FillDisplayedRows(nullptr, -1);
    EXPECT_TRUE(m_grid->ActivateCell(cell));
    EXPECT_EQ(Field(0, 4), "0");
}

TEST_F(GridEdit, TypingOpensTheEditorAndTabEscEnterEndIt)
{
    Create();
    TypeIntoGrid("x");
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(editor->GetText()), "x") << "the typed letter replaces the text";
    EXPECT_TRUE(m_grid->IsEditing());
    // Tab stores and reopens the editor on the next column.
    PostMessageA(editor->GetSafeHwnd(), WM_CHAR, '\t', 0);
    Pump();
    EXPECT_EQ(Field(0, 0), "x");
    EXPECT_EQ(m_grid->GetCurrentCell().columnId, 2);
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Text(editor->GetText()), "0") << "the key that moved on is not typed";
    // Esc restores the start and stores nothing.
    PostMessageA(editor->GetSafeHwnd(), WM_CHAR, '7', 0);
    PostMessageA(editor->GetSafeHwnd(), WM_CHAR, 27, 0);
    Pump();
    EXPECT_EQ(Field(0, 1), "0");
    EXPECT_EQ(Editor(), nullptr);
    // Enter stores and opens nothing after it.
    TypeIntoGrid("5");
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    PostMessageA(editor->GetSafeHwnd(), WM_CHAR, '\r', 0);
    Pump();
    EXPECT_EQ(Field(0, 1), "5");
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_FALSE(m_grid->IsEditing());
}

// The control character of a Ctrl chord (Ctrl+P gives 16) may come after
// Ctrl is up, for instance while the print window runs: it opens no editor
// (it used to open one that handed the character back, without end).
TEST_F(GridEdit, AControlCharacterOpensNoEditor)
{
    Create();
    for (WPARAM c : {WPARAM{16}, WPARAM{3}, WPARAM{22}, WPARAM{13}}) {
        SendMessageA(m_grid->GetSafeHwnd(), WM_CHAR, c, 0);
        Pump();
        EXPECT_EQ(Editor(), nullptr) << c;
        EXPECT_FALSE(m_grid->IsEditing()) << c;
    }
    TypeIntoGrid("x");
    EXPECT_NE(Editor(), nullptr);
}

// The editor keeps its own editing keys: BackSpace deletes in the editor
// (its character used to go back to the grid, which opened the cell's
// editor again, which handed the character back, until the stack ran
// out), and no second edit begins while one is open: F2 that reaches the
// grid starts nothing, a letter that reaches it goes on into the editor.
TEST_F(GridEdit, TheEditorKeepsBackSpaceAndNoEditBeginsInsideAnother)
{
    Create();
    TypeIntoGrid("XY");
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(Text(editor->GetText()), "XY");
    PostMessageA(editor->GetSafeHwnd(), WM_KEYDOWN, VK_BACK, 0);
    PostMessageA(editor->GetSafeHwnd(), WM_CHAR, '\b', 0);
    Pump();
    ASSERT_EQ(Editor(), editor) << "the same editor stays open";
    EXPECT_EQ(Text(editor->GetText()), "X");
    EXPECT_TRUE(m_grid->IsEditing());
    // Other control characters of Ctrl chords stay with the editor too.
    for (WPARAM c : {WPARAM{1}, WPARAM{3}, WPARAM{26}})
        SendMessageA(editor->GetSafeHwnd(), WM_CHAR, c, 0);
    Pump();
    EXPECT_EQ(Editor(), editor);
    EXPECT_EQ(Text(editor->GetText()), "X");
    // The grid asked to begin again while the editor is open.
    EXPECT_FALSE(m_grid->BeginEdit(m_grid->GetCurrentCell(), 1));
    EXPECT_FALSE(m_grid->BeginEdit(GridCellAddress{1, 0, 2, false, false}, 1));
    SendMessageA(m_grid->GetSafeHwnd(), WM_KEYDOWN, VK_F2, 0);
    SendMessageA(m_grid->GetSafeHwnd(), WM_CHAR, 'Z', 0);
    Pump();
    ASSERT_EQ(Editor(), editor);
    EXPECT_EQ(Text(editor->GetText()), "XZ");
    EXPECT_EQ(m_grid->GetCurrentCell().columnId, 1);
    // Tab still stores what the editor holds.
    PostMessageA(editor->GetSafeHwnd(), WM_CHAR, '\t', 0);
    Pump();
    EXPECT_EQ(Field(0, 0), "XZ");
}

// The editor's text stands where its column shows it (it was centred).
TEST_F(GridEdit, TheEditorAlignsLikeItsColumn)
{
    Create(3, "<ColumnDescription><Id>9</Id><Cell><FieldName>price</FieldName><Style><Alignment>RIGHT</Alignment>"
              "</Style></Cell></ColumnDescription>");
    for (int32_t index = 3; index <= 7; ++index)
        ASSERT_TRUE(m_grid->SetColumnVisible(index, false, false));
    m_grid->RecalcColumnLayout(false, false);
    m_grid->FillDisplayedRows(nullptr, -1);
    for (const auto& [columnId, alignment] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{9, 2}}) {
        SCOPED_TRACE(columnId);
        CGridCell* cell = m_grid->GetCell(0, 0, columnId, false, false);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->m_style.alignment, alignment);
        ASSERT_TRUE(m_grid->BeginEdit(GridCellAddress{0, 0, columnId, false, false}, 1));
        CInPlaceEdit* editor = m_grid->OpenEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->m_alignment, alignment);
        SendMessageA(editor->GetSafeHwnd(), WM_CHAR, 27, 0);
        Pump();
    }
}

// A number passed through the editor untouched is stored as it was, and
// the editor shows the decimals the column's display format gives (or,
// without one, those the value has): 74,75 used to show as "75," and be
// stored as 75.
TEST_F(GridEdit, TabThroughANumberKeepsItsDecimals)
{
    Create(4, "<ColumnDescription><Id>9</Id><Cell><FieldName>price</FieldName>"
              "<Format>TYPE=N;PREC=2;TRIADS=1;</Format></Cell></ColumnDescription>");
    // Columns 4 to 8 hidden, so that the formatted column 9 is on view.
    for (int32_t index = 3; index <= 7; ++index)
        ASSERT_TRUE(m_grid->SetColumnVisible(index, false, false));
    m_grid->RecalcColumnLayout(false, false);
    struct Case {
        int32_t position;
        int32_t column;
        const char* stored;
        const char* shown;
        const char* typed;  // null: Tab without typing
        double after;
    };
    const std::vector<Case> cases = {
        {0, 9, "74,75", "74,75", nullptr, 74.75},
        {1, 9, "1,2345", "1,23", nullptr, 1.2345},  // more digits than shown: kept
        {2, 3, "2,125", "2,125", nullptr, 2.125},   // no format: the value's own digits
        {3, 9, "6802,25", "6802,25", "45,3", 45.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " in column " + std::to_string(c.column));
        ASSERT_EQ(m_grid->SetCellValueFromText(c.position, c.column, 0, c.stored), 0);
        m_grid->FillDisplayedRows(nullptr, -1);
        ASSERT_TRUE(m_grid->BeginEdit(GridCellAddress{c.position, 0, c.column, false, false}, 1));
        CInPlaceEdit* editor = m_grid->OpenEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Text(editor->GetText()), c.shown);
        if (c.typed) {
            editor->SelectAll(false);
            for (const char* p = c.typed; *p; ++p)
                SendMessageA(editor->GetSafeHwnd(), WM_CHAR, static_cast<unsigned char>(*p), 0);
        }
        PostMessageA(editor->GetSafeHwnd(), WM_CHAR, '\t', 0);
        Pump();
        m_grid->EndEditing();
        Pump();
        CDataCursor* cursor = m_grid->GetDataCursor();
        cursor->Go(c.position);
        CEvalValue value;
        cursor->GetFieldValue(2, value);
        EXPECT_DOUBLE_EQ(value.GetDouble(), c.after);
    }
}

TEST_F(GridEdit, RefusedStoreStillEndsTheEditAndMovesOn)
{
    Create();
    TypeIntoGrid("bad");
    ASSERT_NE(Editor(), nullptr);
    PostMessageA(Editor()->GetSafeHwnd(), WM_CHAR, '\t', 0);
    Pump();
    EXPECT_EQ(m_grid->GetLastStoreResult(), -5);
    EXPECT_EQ(Field(0, 0), "g0");
    EXPECT_EQ(m_grid->GetCurrentCell().columnId, 2);
}

TEST_F(GridEdit, WhenScriptAndOwnerRefusalKeepTheEditorClosed)
{
    Create(3, "<ColumnDescription><Id>9</Id><Cell><FieldName>name</FieldName><WhenEvent>requestor = 1</WhenEvent>"
              "</Cell></ColumnDescription>");
    // A typed start is requestor 2: the WHEN above refuses it.
    EXPECT_FALSE(m_grid->BeginEdit(GridCellAddress{0, 0, 9, false, false}, 'a'));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_TRUE(m_grid->BeginEdit(GridCellAddress{0, 0, 1, false, false}, 1));
    m_grid->EndEditing();
    Pump();
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridEdit, AltLetterDoesNothingInTheEditor)
{
    Create();
    ASSERT_TRUE(m_grid->BeginEdit(GridCellAddress{0, 0, 1, false, false}, 1));
    CInPlaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    MSG msg{editor->GetSafeHwnd(), WM_SYSCHAR, 'q', 0, 0, {}};
    EXPECT_TRUE(static_cast<CGWnd*>(editor)->PreTranslateMessage(&msg));
    EXPECT_EQ(Text(editor->GetText()), "g0");
}

TEST_F(GridEdit, CustomCellsOnlyAskTheOwnerUntilAValueComes)
{
    Create(3, "<ColumnDescription><Id>9</Id><Cell><FieldName>code</FieldName><Class><CellType>SELECTBOX</CellType>"
              "<SelectType>CUSTOM</SelectType></Class></Cell></ColumnDescription>");
    m_grid->FillDisplayedRows(nullptr, -1);
    const GridCellAddress cell{1, 0, 9, false, false};
    EXPECT_TRUE(m_grid->ActivateCell(cell));
    Pump();
    EXPECT_EQ(Field(1, 5), "");
    m_grid->SetCurrentCell(cell);
    SendMessageA(m_grid->GetSafeHwnd(), m_grid->GetRegisteredMessage(0), 0, reinterpret_cast<LPARAM>("Z9"));
    EXPECT_EQ(Field(1, 5), "Z9");
    // A cancel (no text) stores nothing.
    SendMessageA(m_grid->GetSafeHwnd(), m_grid->GetRegisteredMessage(0), 0, 0);
    EXPECT_EQ(Field(1, 5), "Z9");
}

TEST_F(GridEdit, ClearingOnlyColumnsVisitsEveryRecord)
{
    Create(40);  // more records than the rows on screen
    ASSERT_TRUE(m_grid->SelectColumn(1, false, true));
    ASSERT_TRUE(m_grid->ClearSelectionValues());
    for (int p : {0, 20, 39})
        EXPECT_EQ(Field(p, 0), "") << p;
    EXPECT_EQ(Field(39, 1), "39") << "other columns stay";
    m_grid->SetReadOnly(true);
    EXPECT_FALSE(m_grid->ClearSelectionValues());
}

TEST_F(GridEdit, PasteFillsCellsAndAppendsOnlyWhenAllowed)
{
    Create(2);
    m_grid->SetCurrentCell(GridCellAddress{0, 0, 1, false, false});
    m_grid->GetDataCursor()->Go(0);
    PutClipboardText("a\t2\r\nb\t4");
    EXPECT_TRUE(m_grid->PasteCommand());
    EXPECT_EQ(Field(0, 0), "a");
    EXPECT_EQ(Field(0, 1), "2");
    EXPECT_EQ(Field(1, 0), "b");
    EXPECT_EQ(Field(1, 1), "4");
    // At the last record the second line needs AllowAppend.
    m_grid->GetDataCursor()->Go(1);
    EXPECT_TRUE(m_grid->PasteText("c\t5\r\nd\t6"));
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 2);
    EXPECT_EQ(Field(1, 0), "c");
    m_grid->m_allowAppend = true;
    m_grid->GetDataCursor()->Go(1);
    EXPECT_TRUE(m_grid->PasteText("e\t7\r\nf\t8"));
    ASSERT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 3);
    EXPECT_EQ(Field(2, 0), "f");
    EXPECT_EQ(Field(2, 1), "8");
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 1) << "the cursor comes back";
    // A read-only grid answers true and stores nothing.
    m_grid->SetReadOnly(true);
    EXPECT_TRUE(m_grid->PasteText("zz"));
    EXPECT_EQ(Field(1, 0), "e");
}

TEST_F(GridEdit, PastedValuesAreCheckedWithTheGridsTableAndObjectsWhichGoBackAfterwards)
{
    // The check reads a field of the grid's table and the bound objects;
    // the event runs after it for every cell.
    AddScriptRow("CTL", "EVENT_GRIDVALID", "THISFORM.SEEN = THISFORM.SEEN + 'e' + value + '|'; .T.");
    Create(2, "<ColumnDescription><Id>9</Id><Width>80</Width><Cell><FieldName>label</FieldName><ValidEvent>"
              "THISFORM.SEEN = THISFORM.SEEN + _FIELDVALUE + '|'; LEN(name) >= 0 AND THIS.NUMBER == 1 AND "
              "_FIELDVALUE &lt;&gt; 'no'</ValidEvent></Cell></ColumnDescription>");
    m_formObject->m_values["SEEN"].SetString("");
    CDataCursor other;
    ASSERT_EQ(other.Create("other(a int)"), 0);
    m_eval.ExchangeCurrentTable(&other, "O");
    ASSERT_TRUE(m_eval.SetVariableInt("THIS", 7));
    m_grid->SetCurrentCell(GridCellAddress{0, 0, 9, false, false});
    m_grid->m_allowAppend = true;
    m_grid->GetDataCursor()->Go(0);
    EXPECT_TRUE(m_grid->PasteText("x\r\nno\r\ny\r\nz"));
    ASSERT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 4);
    EXPECT_EQ(Field(0, 6), "x");
    EXPECT_EQ(Field(1, 6), "") << "refused by the check";
    EXPECT_EQ(Field(2, 6), "y");
    EXPECT_EQ(Field(3, 6), "z") << "in an appended record";
    CString seen;
    m_formObject->m_values.at("SEEN").Format(seen);
    EXPECT_EQ(Text(seen), "x|ex|no|y|ey|z|ez|");
    // The evaluator's table and THIS are as they were before the paste.
    CString alias;
    EXPECT_EQ(m_eval.ExchangeCurrentTable(nullptr, "", &alias), &other);
    EXPECT_EQ(Text(alias), "O");
    CEvalValue self;
    ASSERT_TRUE(m_eval.GetVariable("THIS", &self));
    EXPECT_EQ(self.GetInt(), 7);
}

TEST_F(GridEdit, CutCopiesThenClearsAndDoesNothingWhenReadOnly)
{
    Create(3);
    // Ctrl+X with a line selected.
    ASSERT_TRUE(m_grid->SelectLine(1));
    m_grid->SetReadOnly(true);
    EXPECT_FALSE(m_grid->CutCommand());
    EXPECT_EQ(Field(1, 0), "g1");
    m_grid->SetReadOnly(false);
    EXPECT_TRUE(m_grid->CutCommand());
    EXPECT_EQ(Field(1, 0), "");
    EXPECT_EQ(Field(1, 1), "0") << "an integer field cleared reads 0";
    EXPECT_EQ(Field(0, 0), "g0");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(GlobalLock(data))).find("g1\t"), std::string::npos);
    GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(GridEdit, ChooserAppliesByIdWhenColumnsChangeWhileItIsOpen)
{
    Create();
    CGridSelectColumns* chooser = CGridSelectColumns::Open(m_grid, 10, 10, nullptr, RGB(240, 240, 240));
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->List()->GetCount(), m_grid->GetColumnCount());
    EXPECT_EQ(Text(chooser->List()->GetItemText(1, 0)), "C2");
    // Uncheck C2 only; then a column is inserted before it and C1 removed
    // (the column array grows and shifts).
    chooser->List()->SetCheck(1, false);
    for (int i = 0; i < 12; ++i)
        m_grid->AddColumn(nullptr, 0);
    ASSERT_TRUE(m_grid->RemoveColumn(1));
    chooser->Save();
    Pump();
    EXPECT_EQ(m_grid->FindColumn(2)->m_visible, 0);
    EXPECT_EQ(m_grid->FindColumn(3)->m_visible, 1);
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(m_grid->GetColumnAt(i)->m_visible, 1) << "new columns are left alone";
}

// The window of a class that holds the focus (or one of whose children
// does), else null.
template <class T>
T* FocusedWindow()
{
    for (HWND w = GetFocus(); w; w = GetParent(w))
        if (auto* window = dynamic_cast<T*>(CGWnd::FromHandle(w)))
            return window;
    return nullptr;
}

bool Key(CGWnd* window, HWND target, WPARAM key)
{
    MSG msg{target, WM_KEYDOWN, key, 0, 0, {}};
    return window->PreTranslateMessage(&msg) != FALSE;
}

// The column filter window: the conditions offered by the field's type,
// Enter in a value box setting the filter, the stored condition shown
// again, Esc and a click outside closing without a change, the current
// record's value taken, and every filter removed.
TEST_F(GridEdit, FilterWindowOffersRestoresAndKeysItsConditions)
{
    Create();
    CDataCursor* cursor = m_grid->GetDataCursor();
    struct Offer {
        int32_t columnId;
        int first, second;
        const char* top;
    };
    // name (text): the three text conditions first; qty, price, day: five.
    for (const Offer& o :
         {Offer{1, 8, 9, "Содержит"}, Offer{2, 5, 6, "Равно"}, Offer{3, 5, 6, "Равно"}, Offer{4, 5, 6, "Равно"}}) {
        SCOPED_TRACE(o.columnId);
        ASSERT_TRUE(m_grid->OpenColumnFilter(0, 0, 0, o.columnId, true, false)) << Text(m_grid->GetErrorText());
        CGridFilter* filter = FocusedWindow<CGridFilter>();
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->ConditionList(1)->GetCount(), o.first);
        EXPECT_EQ(filter->ConditionList(2)->GetCount(), o.second);
        EXPECT_EQ(Text(filter->ConditionList(1)->GetItemText(0, 0)), o.top);
        EXPECT_EQ(filter->ConditionList(1)->GetCurSel(), 0);
        const int last = filter->ConditionList(2)->GetCount() - 1;
        EXPECT_EQ(filter->ConditionList(2)->GetCurSel(), last);
        EXPECT_EQ(Text(filter->ConditionList(2)->GetItemText(last, 0)), "не указано");
        EXPECT_TRUE(filter->AndButton()->IsChecked());
        EXPECT_FALSE(filter->OrButton()->IsChecked());
        // The value box starts with the current row's value.
        if (o.columnId == 1) {
            EXPECT_EQ(Text(filter->ValueBox(1)->GetText()), "g0");
        } else if (o.columnId == 2) {
            EXPECT_EQ(Text(filter->ValueBox(1)->GetText()), "0");
        }
        EXPECT_TRUE(Key(filter, filter->ValueBox(1)->GetSafeHwnd(), VK_ESCAPE));
        Pump();
        EXPECT_FALSE(IsLiveObject(filter)) << "Esc closes it";
    }
    EXPECT_EQ(cursor->GetRecordCount(), 3);

    // "Равно" g1 and Enter in the value box: one row.
    ASSERT_TRUE(m_grid->OpenColumnFilter(0, 0, 0, 1, true, false));
    CGridFilter* filter = FocusedWindow<CGridFilter>();
    ASSERT_NE(filter, nullptr);
    filter->ConditionList(1)->SetCurSel(3);
    filter->ValueBox(1)->SetText("g1", false);
    EXPECT_EQ(filter->BuildCondition().conditionFrom, 4);
    EXPECT_EQ(filter->BuildCondition().conditionTo, 0);
    EXPECT_TRUE(Key(filter, filter->ValueBox(1)->GetSafeHwnd(), VK_RETURN));
    Pump();
    EXPECT_FALSE(IsLiveObject(filter));
    EXPECT_EQ(cursor->GetRecordCount(), 1);

    // "g1 OR g2" chosen in the window opened on the column again.
    const auto chooseOr = [&](CGridFilter* window) {
        window->OrButton()->SetChecked(1);
        window->AndButton()->SetChecked(0);
        window->ConditionList(2)->SetCurSel(3);
        window->ValueBox(2)->SetText("g2", false);
    };
    // The stored condition shows; Esc after a change: nothing changes.
    ASSERT_TRUE(m_grid->OpenColumnFilter(0, 0, 0, 1, true, false));
    filter = FocusedWindow<CGridFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Text(filter->ConditionList(1)->GetItemText(filter->ConditionList(1)->GetCurSel(), 0)), "Равно");
    EXPECT_EQ(Text(filter->ValueBox(1)->GetText()), "g1");
    EXPECT_EQ(Text(filter->ConditionList(2)->GetItemText(filter->ConditionList(2)->GetCurSel(), 0)), "не указано");
    EXPECT_TRUE(filter->AndButton()->IsChecked());
    chooseOr(filter);
    EXPECT_TRUE(Key(filter, filter->ValueBox(2)->GetSafeHwnd(), VK_ESCAPE));
    Pump();
    EXPECT_EQ(cursor->GetRecordCount(), 1);
    // Enter on a condition list moves on instead of filtering.
    ASSERT_TRUE(m_grid->OpenColumnFilter(0, 0, 0, 1, true, false));
    filter = FocusedWindow<CGridFilter>();
    ASSERT_NE(filter, nullptr);
    chooseOr(filter);
    ::SetFocus(filter->ConditionList(2)->GetSafeHwnd());
    EXPECT_TRUE(Key(filter, filter->ConditionList(2)->GetSafeHwnd(), VK_RETURN));
    Pump();
    ASSERT_TRUE(IsLiveObject(filter)) << "Enter on a list only moves the focus";
    EXPECT_EQ(cursor->GetRecordCount(), 1);
    // The set button (IDOK through the window's map): g1 or g2.
    SendMessageA(filter->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    Pump();
    EXPECT_FALSE(IsLiveObject(filter));
    EXPECT_EQ(cursor->GetRecordCount(), 2);
    ASSERT_TRUE(m_grid->OpenColumnFilter(0, 0, 0, 1, true, false));
    filter = FocusedWindow<CGridFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->OrButton()->IsChecked());
    EXPECT_FALSE(filter->AndButton()->IsChecked());
    EXPECT_EQ(Text(filter->ValueBox(2)->GetText()), "g2");
    // A click outside: the focus goes to the grid, the window closes.
    ::SetFocus(m_grid->GetSafeHwnd());
    Pump();
    EXPECT_FALSE(IsLiveObject(filter)) << "losing the focus closes it";
    EXPECT_EQ(cursor->GetRecordCount(), 2);

    // On qty: the current record's value (45000) into the first box; then
    // 44000 removes every filter of the grid.
    ASSERT_TRUE(m_grid->OpenColumnFilter(0, 0, 0, 2, true, false));
    filter = FocusedWindow<CGridFilter>();
    ASSERT_NE(filter, nullptr);
    CEvalValue qty;
    cursor->GetFieldValue(1, qty);
    SendMessageA(filter->GetSafeHwnd(), WM_COMMAND, 45000, 0);
    EXPECT_EQ(Text(filter->ValueBox(1)->GetText()), std::to_string(qty.GetInt()));
    ASSERT_TRUE(IsLiveObject(filter));
    SendMessageA(filter->GetSafeHwnd(), WM_COMMAND, 44000, 0);
    Pump();
    EXPECT_FALSE(IsLiveObject(filter));
    EXPECT_EQ(cursor->GetRecordCount(), 3);
}

// The column chooser: check all and uncheck all change the list only;
// Отмена, Esc and a click outside close it without a change; "Сохранить"
// after uncheck all hides every column.
TEST_F(GridEdit, ColumnChooserChecksCancelsAndSaves)
{
    Create();
    const auto visible = [&] {
        int n = 0;
        for (int32_t i = 0; i < m_grid->GetColumnCount(); ++i)
            n += m_grid->GetColumnAt(i)->m_visible ? 1 : 0;
        return n;
    };
    const int all = m_grid->GetColumnCount();
    ASSERT_EQ(visible(), all);
    const auto checked = [](CGridSelectColumns* chooser) {
        int n = 0;
        for (int i = 0; i < chooser->List()->GetCount(); ++i)
            n += chooser->List()->GetCheck(i) ? 1 : 0;
        return n;
    };
    enum class End { Cancel, Esc, Outside };
    for (End end : {End::Cancel, End::Esc, End::Outside}) {
        SCOPED_TRACE(static_cast<int>(end));
        ASSERT_TRUE(m_grid->ShowColumnChooser());
        CGridSelectColumns* chooser = FocusedWindow<CGridSelectColumns>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(checked(chooser), all);
        SendMessageA(chooser->GetSafeHwnd(), WM_COMMAND, 41002, 0);
        EXPECT_EQ(checked(chooser), 0);
        SendMessageA(chooser->GetSafeHwnd(), WM_COMMAND, 41001, 0);
        EXPECT_EQ(checked(chooser), all);
        SendMessageA(chooser->GetSafeHwnd(), WM_COMMAND, 41002, 0);
        if (end == End::Cancel)
            SendMessageA(chooser->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
        else if (end == End::Esc)
            EXPECT_TRUE(Key(chooser, chooser->List()->GetSafeHwnd(), VK_ESCAPE));
        else
            ::SetFocus(m_grid->GetSafeHwnd());
        Pump();
        EXPECT_FALSE(IsLiveObject(chooser));
        EXPECT_EQ(visible(), all) << "nothing applied";
    }
    ASSERT_TRUE(m_grid->ShowColumnChooser());
    CGridSelectColumns* chooser = FocusedWindow<CGridSelectColumns>();
    ASSERT_NE(chooser, nullptr);
    SendMessageA(chooser->GetSafeHwnd(), WM_COMMAND, 41002, 0);
    SendMessageA(chooser->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
    Pump();
    EXPECT_FALSE(IsLiveObject(chooser));
    EXPECT_EQ(visible(), 0);
}

}  // namespace
