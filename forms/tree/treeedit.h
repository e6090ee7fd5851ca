// The in-place editor of a tree cell: a text box over the cell's text
// rectangle. Enter keeps the text, Escape cancels, losing the focus or a
// click outside ends the edit; the end goes to the tree as the
// notification -411 from control id 8. One editor at a time in the
// process: a low-level mouse hook watches clicks outside it while it is
// open (the wheel outside is swallowed).
#pragma once

#include "forms/tree/treectrl.h"
#include "ui/controls/textbox/textbox.h"

class CTreeInPlaceEdit : public CCTextBox {
public:
    // Creates the editor over the parameters' rectangle in their tree;
    // `initial` (not 0) is posted to it as the first character.
    static bool Open(const CTreeEditParams& params, char initial);
    // Whether an editor is open on that tree.
    static bool ActiveFor(const CTreeCtrl* tree);
    static CTreeInPlaceEdit* Active();
    // Ends the open editor (as a focus loss would).
    static void EndActive();

    // Ends the edit once: the text and its changed flag go to the tree.
    void End();

protected:
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnKillFocus(HWND next) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;

private:
    CTreeInPlaceEdit() = default;
    static LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam);

    CTreeEditParams m_params;
    RECT m_screenRect{};
    bool m_ended = false;
};
