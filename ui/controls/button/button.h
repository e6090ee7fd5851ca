// CCButton: the framework's own button. One class serves as push button,
// picture-only tool button, check box, radio button, menu button with a
// drop-down part, and hyperlink. It paints itself off-screen (background
// with the glow, picture, caption, frame, focus mark), follows hover and
// press itself, and tells its owner about clicks by WM_COMMAND (the value
// in the high word) and about drop-down menu choices by WM_COMMAND or
// WM_NOTIFY. The drop-down menu is the window's own popup menu item list.
#pragma once

#include "core/text/cstring.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/control.h"

// Messages of the button's own.
#define CGBM_GETVALUE (WM_USER + 109)
#define CGBM_SETVALUE (WM_USER + 110)
#define CGBM_CLEARRADIOGROUP (WM_USER + 114)

class CCButton : public CGControl {
    CG_DECLARE_DYNCREATE(CCButton)

public:
    // Behaviour classes; bit 2 marks the hover-highlighting ("flat") kinds.
    enum Kind : int {
        kPush = 1,
        kTool = 2,
        kFlatPush = 3,
        kCheckBox = 4,
        kFlatCheckBox = 6,
        kMenuOnly = 8,
        kRadio = 16,
        kFlatRadio = 18,
    };
    // Frame styles.
    enum FrameStyle : int { kClassic = 0, kRounded = 1, kLink = 2, kFlatRect = 3, kRoundedPlain = 4 };
    static constexpr UINT_PTR kEnterTimer = 3;
    static constexpr UINT kEnterDelay = 200;
    static constexpr int kDefaultStrip = 131;

    CCButton();
    CCButton(CGWnd* parent, UINT id);
    ~CCButton() override;

    BOOL CreateButton(CGWnd* parent, UINT id);

    // ---- set-up ---------------------------------------------------------------
    void InitPushButton(const char* caption, const char* tip, int picture);
    void InitCheckBox(const char* caption, const char* tip, int normal, int checked, int disabled, int disabledChecked,
                      int strip);
    void InitRadioButton(const char* caption, const char* tip, int group, int normal, int checked, int strip);
    void InitLinkButton(const char* caption, const char* tip);
    void InitToolButton(int normal, int disabled, int strip, const char* tip);

    void SetCaption(const char* caption);
    const CString& GetCaption() const { return m_caption; }
    void SetFlat(BOOL flat);
    void SetCheckBox(bool on);
    void SetRadio(bool on);
    void SetPictureIndex(int picture);
    void SetDisabledPicture(int picture);
    void SetCheckedPicture(int picture);
    void SetDisabledCheckedPicture(int picture);
    void SetDropDownWidth(int width);
    void SetAlignment(int alignment) override;
    void SetAlignFlag(int alignment) { SetAlignment(alignment); }
    void SetAutoSize(bool on);
    void SetDropDownPart(bool on);
    void SetPictureStrip(int strip);
    void SetChecked(int value);
    bool IsChecked() const { return m_value != 0; }
    int GetValue() const { return m_value; }
    int GetKind() const { return m_kind; }
    // The drop-down part's width when there is one, else 0.
    int GetDropDownWidth() const;
    bool HasDropDownPart() const { return m_hasDropDown; }
    int GetMainWidth() const { return m_mainWidth; }
    int GetState() const { return m_state; }
    int GetDropDownState() const { return m_dropState; }
    // kind = 1, 4 for a check box, 16 for a radio button, 8 for menu-only
    // (check box off); then, unless menu-only, the flat flag adds 2.
    void UpdateKind();

    // Repaint; recompute the size, then repaint.
    virtual void Redraw();
    virtual void Relayout();

    // The size the caption and pictures need (auto size).
    SIZE ContentSize();

    // ---- settings --------------------------------------------------------------
    int m_frameStyle = kRounded;
    int m_radioGroup = 0;
    bool m_menuCommands = false;  // a menu choice as WM_COMMAND instead of WM_NOTIFY
    bool m_menuOnly = false;
    bool m_highlightOverlay = false;
    bool m_framed = false;
    bool m_autoSize = false;
    int m_normalPicture = -1;
    int m_disabledPicture = -1;
    int m_checkedPicture = -1;
    int m_disabledCheckedPicture = -1;
    int m_pictureStrip = kDefaultStrip;
    // The module whose bitmap resource the strip is (null: the program).
    void* m_pictureModule = nullptr;
    int m_pictureWidth = 17;
    int m_pictureHeight = 17;
    int m_parentStrip = -1;
    int m_parentPicture = -1;
    COLORREF m_glowColour = 0;
    CGColorValue m_cornerColour = -1;
    // Results of the last painting.
    RECT m_pictureRect{};
    RECT m_captionRect{};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnFontChanged() override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnExitMenuLoop(BOOL popup) override;
    BOOL OnSetCursor(HWND wnd, UINT hit, UINT message) override;
    UINT OnGetDlgCode(LPARAM) override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;
    BOOL HitTest(int x, int y) override;
    BOOL GetCursorClientPos(POINT* pt) override;
    // The click reported to the owner (WM_COMMAND, the value in the high
    // word); the forms build reports it to the form instead.
    virtual void SendClick();
    // A press on the drop-down part, before its menu opens or closes; the
    // forms build reports it to the form. False when the button is gone.
    virtual bool DropDownPressed() { return true; }

private:
    void Press(int x);
    void Release(int x, int y);
    // Clears the group's other radio buttons, then checks this one.
    void ActivateInGroup();
    void AdjustSize();
    void EndHover();
    void SetupFont();
    // Stores a non-empty tip and makes the tooltip that shows it.
    void ShowTip(const char* tip);
    int ChoosePicture();
    bool Pressed() const { return m_state == 2; }

    // Painting (button_draw.cpp).
    void DrawPart(HDC dc, const RECT& part, bool dropDown);
    void DrawShadedBackground(HDC dc, const RECT& part, bool dropDown);
    void DrawPicture(HDC dc);
    void DrawCaption(HDC dc);
    void DrawFrame(HDC dc, const RECT& part, bool dropDown);
    void DrawDropArrow(HDC dc);
    void DrawFocusMark(HDC dc);
    COLORREF GlowColour() const;

    CString m_caption;
    int m_value = 0;
    int m_state = 0;
    int m_dropState = 0;
    bool m_hasDropDown = false;
    int m_dropWidth = 15;
    int m_mainWidth = 0;
    int m_height = 0;
    bool m_checkBox = false;
    bool m_radio = false;
    POINT m_hotSpot{0, 0};
    bool m_hotSpotSet = false;
    int m_pressedOffset = 0;
};
