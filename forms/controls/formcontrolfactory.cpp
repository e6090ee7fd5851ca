#include "forms/controls/formcontrolfactory.h"

#include <new>

#include "forms/controls/formbutton.h"
#include "forms/controls/formcombobox.h"
#include "forms/vocabulary.h"

CObject* NewFormControl(int32_t type)
{
    switch (type) {
    case kControlButton: return new (std::nothrow) CFormButton;
    case kControlComboBox: return new (std::nothrow) CFormComboBox;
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
    button->Click();
    return true;
}
