/*
 * Makes the forms build of a control from its numeric type code, and reads or presses buttons for
 * callers that hold only a CGWnd pointer. The three button functions find out by dynamic_cast
 * whether the window is a CFormButton, so a null pointer or another kind of window gives false.
 */
#include "forms/controls/formcontrolfactory.h"

#include <new>

#include "forms/controls/commonprogress.h"
#include "forms/controls/editboxform.h"
#include "forms/controls/formbutton.h"
#include "forms/controls/formcombobox.h"
#include "forms/controls/listboxform.h"
#include "forms/controls/scilexerform.h"
#include "forms/controls/tabctrlform.h"
#include "forms/controls/textboxform.h"
#include "forms/vocabulary.h"

CObject* NewFormControl(int32_t type)
{
    // Allocation is nothrow, so null can mean a failed allocation as well as a type without a case
    // here.
    switch (type) {
    case kControlButton: return new (std::nothrow) CFormButton;
    case kControlComboBox: return new (std::nothrow) CFormComboBox;
    case kControlTextBox: return new (std::nothrow) CFormTextBox;
    case kControlListBox: return new (std::nothrow) CFormListBox;
    case kControlPageFrame: return new (std::nothrow) CFormTabCtrl;
    case kControlSpinner: return new (std::nothrow) CFormSpinner;
    case kControlProgressBar: return new (std::nothrow) CCommonProgress;
    case kControlEditBox: return new (std::nothrow) CEdit;
    case kControlSciLexer: return new (std::nothrow) CSciLexerCtrl;
    default: return nullptr;
    }
}

bool IsCancelButton(const CGWnd* wnd)
{
    const auto* button = dynamic_cast<const CFormButton*>(wnd);
    return button && button->m_cancelButton;
}

bool IsDefaultButton(const CGWnd* wnd)
{
    const auto* button = dynamic_cast<const CFormButton*>(wnd);
    return button && button->m_defaultButton;
}

bool PressFormButton(CGWnd* wnd)
{
    auto* button = dynamic_cast<CFormButton*>(wnd);
    if (!button)
        return false;
    // The result tells only that the window was a button, not what the click did.
    button->Click();
    return true;
}
