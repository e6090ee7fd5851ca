// Marks of the grid object ask the form through the EVENT_MARK script of
// the form's script store: a false answer vetoes the mark, and markall asks
// once per record.
#include <gtest/gtest.h>

#include <string>

#include "automation/factory.h"
#include "automation/gridobject.h"
#include "automation_fixture.h"
#include "core/cursor/datacursor.h"
#include "forms/form_windows.h"
#include "forms/grid/gridctrl.h"

using namespace automationtest;

namespace {

// Runs a grid object against a live form window whose script decides every mark. Setup gives the
// form two values, ASKED as a log and ALLOW as the answer, then attaches a grid of three blank
// records and installs a script that appends "mark,row;" to the log and ends with the value of
// ALLOW. The test drives the object by member name, and compares the log with markcount to tell a
// request from its effect.
class GridMarkEvent : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        // A fatal assertion in the base setup returns only from that function, so it has to be
        // checked here before the form object is used.
        if (HasFatalFailure())
            return;
        m_formObject->m_values["ASKED"].SetString("");
        m_formObject->m_values["ALLOW"].SetLogical(1);
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IGridCtrl, &made), S_OK);
        object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        grid = dynamic_cast<CGridCtrl*>(object->CreateWrapped(9, "", "CTL", "Ctl1", nullptr));
        ASSERT_NE(grid, nullptr);
        grid->m_metadata = m_metadata.get();
        grid->m_evaluator = &m_eval;
        grid->m_objectId = "CTL";
        grid->m_objectName = "Ctl1";
        grid->SetForm(&m_form);
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(10))"), 0);
        for (int i = 0; i < 3; ++i)
            cursor->AppendBlank();
        cursor->Go(0);
        grid->SetDataCursor(cursor, true);
        // Marking is off on a new grid, and mark then changes nothing.
        grid->SetMarking(true);
        AddScriptRow("CTL", "EVENT_MARK",
                     "THISFORM.Asked = THISFORM.Asked + ALLTRIM(STR(mark)) + ',' + ALLTRIM(STR(row)) + ';'; "
                     "THISFORM.Allow");
    }
    void TearDown() override
    {
        // Setup may have stopped before the object or the window existed, so both are checked.
        if (object)
            object->Release();
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        FormEventsPg::TearDown();
    }
    // Reading empties the log, so each expectation covers just the requests made since the
    // previous one.
    std::string Asked()
    {
        CString text;
        m_formObject->m_values.at("ASKED").Format(text);
        m_formObject->m_values["ASKED"].SetString("");
        return text.GetText();
    }
    std::string Count()
    {
        VARIANT v;
        Get(object, "markcount", &v);
        return TextOf(v);
    }
    // Drops the member's result and keeps the status. A vetoed call still returns S_OK, so a veto
    // has to be read from Count.
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = Call(object, IdOf(object, name), DISPATCH_METHOD, std::move(args), &v);
        VariantClear(&v);
        return hr;
    }

    IObject* object = nullptr;
    CGridCtrl* grid = nullptr;
};

TEST_F(GridMarkEvent, TheFormsScriptAllowsAndVetoesMarks)
{
    EXPECT_EQ(Method("markall"), S_OK);
    EXPECT_EQ(Asked(), "1,-1;1,-1;1,-1;");
    EXPECT_EQ(Count(), "3");
    // A toggle of the current record twice asks twice and ends where it began.
    EXPECT_EQ(Method("mark", {Long(-1), Long(-1), Long(-1)}), S_OK);
    EXPECT_EQ(Method("mark", {Long(-1), Long(-1), Long(-1)}), S_OK);
    // markall has already marked the current record, so the first toggle asks for 0 and the second
    // for 1.
    EXPECT_EQ(Asked(), "0,-1;1,-1;");
    EXPECT_EQ(Count(), "3");
    m_formObject->m_values["ALLOW"].SetLogical(0);
    EXPECT_EQ(Method("unmark", {Long(0), Long(1)}), S_OK);
    EXPECT_EQ(Asked(), "0,-1;");
    EXPECT_EQ(Count(), "3");
    // With singlerowmark a mark empties the set first.
    m_formObject->m_values["ALLOW"].SetLogical(1);
    EXPECT_EQ(Put(object, "singlerowmark", Long(-1)), S_OK);
    EXPECT_EQ(Method("mark", {Long(0), Long(2)}), S_OK);
    // Record 2 was marked already, yet the count falls from 3 to 1, as the other two marks go.
    EXPECT_EQ(Count(), "1");
}

}  // namespace
