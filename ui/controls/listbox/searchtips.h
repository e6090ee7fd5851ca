// The search tip of the list: a small topmost popup under the list that
// shows the characters typed for the incremental search. It never takes
// the focus or activation; a blank text hides it.
#pragma once

#include "ui/controls/listbox/listbox.h"

class CCListBox::CSearchTips : public CGWnd {
public:
    explicit CSearchTips(CCListBox* owner);
    ~CSearchTips() override;

    void SetText(const char* text);
    // Blank: hidden. Else the text's width (held to the maximum width when
    // that is positive) + 9 by its height + 2.
    void FitToText();
    const CString& GetText() const { return m_text; }

    int m_maxWidth = 0;

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    SIZE TextSize();

    CString m_text;
    CCListBox* m_list;
};
