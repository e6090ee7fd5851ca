// A form read from PostgreSQL with selection boxes: the SELECTBOX controls
// are built as selection boxes with their description keys, the "@"
// labels come from the form's text resources, a LOGICAL box resolves typed
// text on leaving, and the codes list of a multiple choice pasted into
// IN (...) selects exactly the chosen rows, apostrophes and all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/forms_fixture.h"
#include "forms/metadata.h"
#include "forms/select/selectbox.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "platform/window/display.h"
#include "platform/window/winmsg.h"
#include "script/evaluate.h"
#include "ui/framework/wndclass.h"

namespace {

// Writes a form definition as XML rows, loads it back through CForm and hands the tests two live
// controls, m_supplier and m_paid. The rows go in before LoadByObjectId reads them, and the owner
// window is created before the form that hangs under it. Find then borrows the boxes from the
// form, so the pointers must not be used once TearDown has reset m_form. The tests call the boxes
// directly and check their fields, their text or the rows a query returns.
class SelectBoxFormPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        // A fatal assertion in the base leaves only the base's own SetUp, so this check has to
        // come before m_source is used.
        if (HasFatalFailure())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        m_eval.EnsureErrorLog();
        AddText("Sys_CodeListLabel", "<list>");
        AddText("Sys_LogicalTrueLabel", "Yes");
        AddText("Sys_LogicalFalseLabel", "No");
        m_metadata = std::make_unique<CMetaData>(m_source.get(), "T01", 1, 0);
        ASSERT_TRUE(m_owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        const std::string controls =
            Control("SUPPLIER", "Supplier", 10,
                    "<SelectType>SOURCE</SelectType><MultiSelect>1</MultiSelect><SourceType>QUERY</SourceType>"
                    "<Source>select code, name from h82_supplier</Source><SourceCodeField>code</SourceCodeField>"
                    "<FileFlags>EXPLORER</FileFlags>") +
            Control("PAID", "Paid", 50, "<SelectType>LOGICAL</SelectType>");
        // The first argument repeats the ClassID inside the control's XML, which ties the form's
        // entry to its object row. The F82 row holds the form itself with both controls embedded.
        AddObjectRow("SUPPLIER", "", 0, "", "selectbox");
        AddObjectRow("PAID", "", 0, "", "selectbox");
        AddObjectRow("F82", "", 0, "<Form><Width>400</Width><Height>200</Height>" + controls + "</Form>");
        m_form = std::make_unique<CForm>(m_source.get(), m_metadata.get(), &m_eval);
        m_form->m_objectName = "Form82";
        ASSERT_TRUE(m_form->CreateAutomationObject());
        ASSERT_TRUE(m_form->LoadByObjectId(&m_owner, "", "F82", "Form82"));
        ASSERT_TRUE(
            m_form->CreateWithParentObject(&m_owner, "", nullptr, 0, WS_POPUP, static_cast<DWORD>(-1), nullptr));
        m_supplier = Find("Supplier");
        m_paid = Find("Paid");
        ASSERT_TRUE(m_supplier && m_paid);
    }
    void TearDown() override
    {
        // The form goes before the window it was created under. The queue is emptied last so that
        // leftover messages do not reach the next test.
        m_form.reset();
        m_owner.DestroyWindow();
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&m);
    }
    // Stores the text as hex, so its bytes need no SQL quoting: "<list>" travels as 3c6c6973743e.
    // Only the name is a plain literal and goes through Quote.
    void AddText(const std::string& name, const std::string& text)
    {
        std::string hex;
        // Unsigned, so that a byte above 127 still gives a digit index from 0 to 15 after the
        // shift.
        for (unsigned char c : text) {
            static const char* const kDigits = "0123456789abcdef";
            hex += kDigits[c >> 4];
            hex += kDigits[c & 15];
        }
        Sql("INSERT INTO resourcedepository (type, name, locale, resource_data, imagetype, imagewidth, imageheight) "
            "VALUES (4, '" +
            Quote(name) + "', 0, decode('" + hex + "', 'hex'), 0, 0, 0)");
    }
    // The keys are pasted in unescaped and must already be well-formed XML. Only the top differs
    // between controls: 10 and 50 with a height of 24 keep the two boxes apart.
    static std::string Control(const char* classId, const char* name, int top, const char* keys)
    {
        return std::string("<FormControl><ObjectDefinition><ObjectType>SELECTBOX</ObjectType><ClassID>") + classId +
               "</ClassID><ObjectName>" + name + "</ObjectName></ObjectDefinition><Left>10</Left><Top>" +
               std::to_string(top) + "</Top><Width>250</Width><Height>24</Height><FormControlDescription>" + keys +
               "</FormControlDescription></FormControl>";
    }
    // Gives null both for an unknown name and for a control of another class, so the assertion in
    // SetUp also proves the type.
    CSelectBox* Find(const char* name)
    {
        CFormControl* entry = m_form->FindControl(name);
        return entry ? dynamic_cast<CSelectBox*>(entry->GetWindow()) : nullptr;
    }

    // Declared ahead of m_form, which is given its address: members are destroyed in reverse
    // order, so the form goes first.
    CEvaluate m_eval;
    std::unique_ptr<CMetaData> m_metadata;
    CGWnd m_owner;
    std::unique_ptr<CForm> m_form;
    CSelectBox* m_supplier = nullptr;
    CSelectBox* m_paid = nullptr;
};

}  // namespace

TEST_F(SelectBoxFormPg, ControlsAreSelectionBoxesWithTheirKeys)
{
    EXPECT_EQ(m_supplier->m_selectType, kSelectBoxSource);
    EXPECT_TRUE(m_supplier->m_multiSelect);
    // The words in the XML arrive as numbers: QUERY as 4 here, EXPLORER as 0x80000 below.
    EXPECT_EQ(m_supplier->m_sourceType, 4u);
    EXPECT_EQ(Str(m_supplier->m_source), "select code, name from h82_supplier");
    EXPECT_EQ(m_supplier->m_fileFlags, 0x80000u);
    EXPECT_EQ(m_paid->m_selectType, kSelectBoxLogical);
    EXPECT_NE(m_supplier->GetSafeHwnd(), nullptr);
}

TEST_F(SelectBoxFormPg, LabelsComeFromTheFormResources)
{
    // With MultiSelect on, the second call adds to the first choice. The descriptions are then
    // joined with a comma, while the code text shows the list label instead of either code.
    m_supplier->SetSelectedValue("1", "A");
    m_supplier->SetSelectedValue("2", "B");
    EXPECT_EQ(Str(m_supplier->m_codeText), "<list>");
    EXPECT_EQ(m_supplier->Text(), "A, B");

    for (const char* typed : {"y", "N"}) {
        // Emptied first, so that the second round's "N" is not typed onto the "Yes" left by the
        // first.
        m_paid->ClearText(true);
        m_paid->CanEnter();
        SendMessageA(m_paid->GetSafeHwnd(), WM_CHAR, static_cast<unsigned char>(typed[0]), 0);
        EXPECT_TRUE(m_paid->CheckValue());
        EXPECT_EQ(m_paid->Text(), typed[0] == 'y' ? "Yes" : "No");
    }
}

TEST_F(SelectBoxFormPg, CodesListSelectsExactlyTheChosenRows)
{
    // A table left by an interrupted run would make the CREATE fail.
    Sql("DROP TABLE IF EXISTS h82_supplier");
    Sql("CREATE TABLE h82_supplier (code varchar(20), name varchar(40))");
    // The second code is the single value A','B. Pasted in without doubling its apostrophes it
    // would read as the two codes A and B, which is why those rows exist as decoys.
    Sql("INSERT INTO h82_supplier VALUES ('O''Neil', 'Neil'), ('A'',''B', 'Odd'), ('A', 'Ay'), ('B', 'Bee'), "
        "('x', 'Ex')");
    m_supplier->SetSelectedValue("O'Neil", "Neil");
    m_supplier->SetSelectedValue("A','B", "Odd");
    // Only the parentheses are added here, so the list has to bring its own quotes and commas.
    const testsupport::QueryResult r = m_admin->Run("SELECT code FROM h82_supplier WHERE code IN (" +
                                                    Str(m_supplier->GetCodesList()) + ") ORDER BY code");
    // A bare apostrophe in O'Neil would break the statement, and that shows up here before the
    // rows are counted.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0], "A','B");
    EXPECT_EQ(r.rows[1][0], "O'Neil");
    Sql("DROP TABLE h82_supplier");
}
