// The in-place editor of a grid cell: a text box over the cell in the
// cell's font and colours. It grows to the right while the user types and
// reports its text and the key that ended it to the grid (WM_NOTIFY, code
// 1 from control 8). On a column that chooses its value it opens the
// cell's selection window below itself, filters it while the user types,
// and passes the chosen value on to the grid instead of its own text.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "forms/grid/grideditparams.h"
#include "ui/controls/textbox/textbox.h"

class CGridCtrl;

class CInPlaceEdit : public CCTextBox {
public:
    // Creates, fills and shows the editor as a child of params.owner (the
    // grid); Window() is null when the window could not be made (the
    // object then deletes itself at once and must not be touched).
    static CInPlaceEdit* Open(const GridEditParams& params);

    // Ends the edit: the cell forgets its editor, the grid hears the text
    // and key (unless a selection window delivered the value), the window
    // closes. 0 while another edit is being ended (one flag for the whole
    // process) or when it ended already.
    int32_t EndEdit();
    // Opens the cell's selection window below the editor; false when the
    // owner refused, no selection window is plugged in, or it failed.
    bool OpenSelection();
    // Whether an edit is being ended anywhere in the process.
    static bool IsEnding();

    int32_t LastKey() const { return m_lastKey; }
    bool ValueSet() const { return m_valueSet; }
    // Its edit ended (the window closes soon).
    bool Ended() const { return m_ended; }
    const CString& StartText() const { return m_startText; }
    CGWnd* SelectionWindow() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnKillFocus(HWND next) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    UINT OnGetDlgCode(LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    explicit CInPlaceEdit(const GridEditParams& params);
    ~CInPlaceEdit() override;
    void ShowValue();
    void WidenToText();
    void SearchSelection();
    // Enter, Tab and the keys that leave: the selection window on a
    // choosing column, else back to the grid.
    void Leave(int32_t key, bool choose);
    void FocusGrid();
    bool FocusIsOurs(HWND window) const;

    GridEditParams m_params;
    UINT m_getParamsMessage = 0;
    CString m_startText;
    int32_t m_lastKey = 0;
    bool m_valueSet = false;
    bool m_ended = false;
    CGWnd* m_selection = nullptr;  // not owned: it deletes itself
};
