/*
 * Turns one table row into a test. KeySetsTheField builds the control of the row's type, wraps the
 * key and value in a description with Describe, and feeds that through Apply before the row's
 * check reads the fields. A type that builds no CGWnd leaves the control null, and Apply then
 * returns false.
 */
#include "forms/controls/control_keys.h"

#include "core/base/object.h"
#include "datasource/datasource.h"
#include "forms/controls/formcontrolfactory.h"
#include "forms/descreader.h"
#include "script/evaluate.h"
#include "ui/framework/wnd.h"

FormControlUnderTest::FormControlUnderTest(int32_t type)
    : m_evaluator(std::make_unique<CEvaluate>()),
      m_source(std::make_unique<CDataSource>())
{
    m_control = dynamic_cast<CGWnd*>(NewFormControl(type));
    if (m_control) {
        m_control->m_evaluator = m_evaluator.get();
        m_control->m_dataSource = m_source.get();
    }
}

FormControlUnderTest::~FormControlUnderTest()
{
    // The evaluator and data source are members, so they are destroyed after this body; the
    // control's raw pointers to them stay valid while it is deleted.
    delete m_control;
}

bool FormControlUnderTest::Apply(const char* description)
{
    CString error;
    return m_control && ApplyWindowDescription(m_control, description, 0, &error) != FALSE;
}

CString FormControlUnderTest::Describe(const char* key, const char* value, const char* before)
{
    // The texts go in unescaped, so a row's value must already be valid inside an XML element.
    CString text("<?xml version=\"1.0\" encoding=\"windows-1251\"?><FormControlDescription>");
    text += before;
    text += "<";
    text += key;
    text += ">";
    text += value;
    text += "</";
    text += key;
    text += "></FormControlDescription>";
    return text;
}

TEST_P(ControlKeys, KeySetsTheField)
{
    const KeyCase& c = GetParam();
    FormControlUnderTest control(c.type);
    ASSERT_NE(control.get(), nullptr) << "no forms build for type " << c.type;
    ASSERT_TRUE(control.Apply(FormControlUnderTest::Describe(c.key, c.value, c.before).GetText()));
    EXPECT_TRUE(c.check(control.get()));
}
