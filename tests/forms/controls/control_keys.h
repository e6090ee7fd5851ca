// The shared harness of the control keys: each row names a control type,
// a key and its value text; the row's description goes through the real
// description reader into the control's forms build, and the row's check
// looks at the control's fields. A test file adds its rows with
//
//   INSTANTIATE_TEST_SUITE_P(Button, ControlKeys, ::testing::ValuesIn(kButtonRows));
//
// Rows may give a `before` text: elements applied first in the same
// description (for keys whose effect depends on earlier ones).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "core/text/cstring.h"

class CDataSource;
class CEvaluate;
class CGWnd;

struct KeyCase {
    int32_t type;
    const char* key;
    const char* value;
    std::function<bool(CGWnd*)> check;
    const char* before = "";
};

inline void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << "type " << c.type << " <" << c.key << ">" << c.value << "</" << c.key << ">";
}

// Fields of the control's class: FIELD(CFormButton, w->m_radioGroup == 3).
#define FIELD(Class, expr)                                                                                             \
    [](CGWnd* control) {                                                                                               \
        auto* w = dynamic_cast<Class*>(control);                                                                       \
        return w && (expr);                                                                                            \
    }

// The forms build of the type, with an evaluator of its own for "=" values
// and an unconnected data source (source lists fill from it).
class FormControlUnderTest {
public:
    explicit FormControlUnderTest(int32_t type);
    ~FormControlUnderTest();
    CGWnd* get() const { return m_control; }
    // One description text through the window's description reader.
    bool Apply(const char* description);
    // The text of one key element inside a description, after `before`.
    static CString Describe(const char* key, const char* value, const char* before = "");

private:
    CGWnd* m_control = nullptr;
    std::unique_ptr<CEvaluate> m_evaluator;
    std::unique_ptr<CDataSource> m_source;  // unconnected: source lists only
};

class ControlKeys : public ::testing::TestWithParam<KeyCase> {};
