// CEdit: the multi-line edit box of forms (control type EDITBOX). Its
// window is an editing window of the class "SCINTILLA_A" (ui/editor), which
// paints and edits itself; the control reads its description keys (text,
// cue banner, limits, tab width, margins) and sends them to the window
// when it is created and at the end of every later description.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "forms/controls/controlkeys.h"
#include "ui/framework/control.h"

class CEdit : public CGControl, public IControlKeys {
    CG_DECLARE_DYNCREATE(CEdit)

public:
    // The forms build: the window comes later with CreateInForm.
    CEdit();
    // A window outside forms, made at once; style 0 means 0x56011044.
    CEdit(CGWnd* parent, UINT id, DWORD style);

    static constexpr DWORD kDefaultStyle = 0x56011044;

    BOOL CreateEditWindow(CGWnd* parent, DWORD style, UINT id);
    // EM_SETCUEBANNER with the text as wide text; false without a window
    // or when the window refuses it.
    bool SetCueBanner(const char* text, bool showWhileFocused);
    CString GetCueBanner() const;
    // The window's whole text.
    bool ReadText(CString* target) const;
    // Sends the settings to the window (nothing without one).
    void ApplySettings();
    // The word runs 2520 and 2521 at the caret; 0 without a window.
    int GetLeftWordLength() const;
    int GetRightWordLength() const;
    // The modified flag of the window (EM_SETMODIFY).
    void SetModify(BOOL flag);
    void SetCheck(BOOL check) override { SetModify(check); }

    BOOL ApplyDescription(const char* text, int layer) override;
    BOOL EndDescription(int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

    CString m_text;
    BOOL m_hideSelection = TRUE;
    int32_t m_undoLimit = -1;
    int32_t m_tabWidth = 4;
    int32_t m_maxLength = 0;  // 0: no limit
    bool m_showCueWhileFocused = false;
    CString m_cueBanner;
    int32_t m_leftMargin = 0;
    int32_t m_rightMargin = 0;
    BOOL m_readOnly = FALSE;

protected:
    bool ApplyCommonKey(int32_t code, const DescriptionRecord& record) override;
    bool ApplyOwnKey(const ControlKeyCall& call) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    // The window's last text stays in the text member.
    void OnDestroy() override;
    // The editing window paints, erases and takes its keys itself.
    void OnPaint() override { Default(); }
    BOOL OnEraseBkgnd(HDC) override { return Default() != 0; }

private:
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
    ControlReadState m_reading;
};
