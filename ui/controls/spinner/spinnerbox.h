// CSpinnerBox: a number text box with spin buttons (one column at the right
// with an upper and a lower half, or a button at each side in the
// horizontal layout). A step is the step member, times 100 with Shift and
// 10 with Ctrl; a range clamps the value; a held button repeats after the
// repeat delay every tenth of it; the owner hears -54 after each step.
#pragma once

#include "ui/controls/textbox/textbox.h"

// The notice of a changed value.
#define CGN_SPINCHANGED (-54)

class CSpinnerBox : public CCTextBox {
public:
    static constexpr UINT_PTR kDelayTimer = 1000;
    static constexpr UINT_PTR kRepeatTimer = 1001;

    CSpinnerBox();
    CSpinnerBox(CGWnd* parent, UINT id, DWORD style);

    // Applies a step of `amount` (0 only clamps and redisplays).
    void SetValue(double amount);
    // One step in a direction with the Shift and Ctrl multipliers.
    double StepAmount(bool up) const;
    int GetTextAreaWidth() override;
    int PressedPart() const { return m_pressedPart; }
    bool IsSpinning() const { return m_spinning; }

    COLORREF m_buttonColour;
    double m_minimum = 0;
    double m_maximum = 0;
    double m_step = 1.0;
    int m_repeatDelay = 300;
    bool m_horizontal = false;

protected:
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam) override;
    BOOL OnSetCursor(HWND hWnd, UINT hit, UINT message) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    void OnKillFocus(HWND next) override;
    void DrawExtras(HDC dc) override;

private:
    void Init();
    // The button under a client point: 0 none, else the pressed part it
    // would be (1 left, 2 right, 4 upper, 8 lower).
    int ButtonAt(int x, int y);
    bool InTextArea(int x);
    void StopSpinning();
    void RepaintButtons();
    void DrawPart(HDC dc, int type);

    bool m_spinning = false;
    int m_pressedPart = 0;
    bool m_textEdited = false;
};
