// CCheckEditBox: the edit box check dialog (template 148, "Ввод текста"):
// a multi-line edit box (id 1031) with a sample text in "Courier New", and
// the buttons "Ввести" (IDOK) and "Отмена" (IDCANCEL) kept at the bottom
// right while the dialog is resized. The edit box is the layer's
// multi-line EDIT class.
#pragma once

#include "core/text/cstring.h"
#include "platform/window/winuser.h"
#include "ui/framework/dialog.h"

#include <memory>

class CCButton;

struct CheckEditLayout {
    RECT ok;      // button 1
    RECT cancel;  // button 2
    RECT edit;    // the edit box, id 1031
};

// 28 numbered lines "N. Hello World!!!" joined by CR LF; line 8 repeats the
// greeting ten times.
CString CheckEditSampleText();
// Button 2 10 pixels from the right, button 1 5 pixels left of it, both 5
// above the bottom; the edit box fills the rest with a 4-pixel margin.
CheckEditLayout LayOutCheckEdit(int width, int height, SIZE okSize, SIZE cancelSize);

class CCheckEditBox : public CGDialog {
public:
    static constexpr UINT kTemplateId = 148;
    static constexpr int kEditId = 1031;

    explicit CCheckEditBox(CGWnd* parent);
    ~CCheckEditBox() override;

    HWND GetEdit() const { return m_edit; }
    CCButton* GetOkButton() const { return m_ok.get(); }
    CCButton* GetCancelButton() const { return m_cancel.get(); }
    HFONT GetFont() const { return m_font; }

protected:
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    void LayOut();

    CString m_text;
    std::unique_ptr<CCButton> m_ok;
    std::unique_ptr<CCButton> m_cancel;
    HFONT m_font = nullptr;
    HWND m_edit = nullptr;
};

// Runs the dialog modally over `parent`: IDOK or IDCANCEL, -1 (with the
// reason in *error) when it could not be shown.
int RunCheckEditBox(CGWnd* parent, CString* error);
