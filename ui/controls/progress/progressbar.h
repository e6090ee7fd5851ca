// CProgressBar: a stand-alone progress window, 360 pixels wide, centred
// over the application's main frame (or the screen): a line of step text,
// a bar of blocks and the percentage in its caption. Every change pumps
// the waiting messages other than keyboard and mouse input, so the program
// stays alive during long work.
#pragma once

#include "ui/framework/wnd.h"

class CProgressBar : public CGWnd {
public:
    static constexpr int kWidth = 360;

    CProgressBar(const char* title, CGWnd* parent, int range, DWORD style, DWORD exStyle, bool compact);

    void SetText(const char* text);
    // Positions above the range are cut to it; texts may be null.
    void SetPos(int position, const char* stepText = nullptr, const char* title = nullptr);
    int GetPosition() const { return m_position; }
    int GetPercent() const { return m_percent; }
    // Blocks drawn for the percentage: indexes 0..n, so one at 0 %.
    int LastBlock() const;
    // position x 100 / range in 64 bits (the position itself for range 0),
    // held to 0..100.
    static int PercentOf(int position, int range);

    int m_range;
    COLORREF m_blockColour;
    int m_blockWidth = 10;
    RECT m_barRect{18, 48, 338, 68};
    RECT m_textRect{18, 16, 337, 40};

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnFontChanged() override;

private:
    void Refresh();

    int m_position = 0;
    int m_percent = 0;
    CString m_title;
    CString m_stepText;
};
