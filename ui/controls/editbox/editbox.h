// CCEditBox: a multi-line text window (window class "CGTEXTWINDOW") that
// keeps its text as paragraphs with styled runs, lays them out as display
// lines, draws them character by character, shows a caret and a mouse
// selection, scrolls by lines, paragraphs and pixels, and inserts typed
// characters at the caret. Copying hands out the selected text, paragraphs
// joined by CR LF.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "platform/window/editmsg.h"
#include "ui/framework/control.h"
#include "ui/framework/fontinfo.h"

// The style of a run of characters: framework colour codes and a font.
struct CEditRunStyle {
    CEditRunStyle();
    CGColorValue text = -10;  // COLOR_BTNTEXT
    CGColorValue back = -23;  // COLOR_WINDOW
    CGFontInfo font;
};

struct CEditRun {
    int start = 0;
    int length = 0;
    std::unique_ptr<CEditRunStyle> style;
};

struct CEditLine {
    int start = 0;
    int length = 0;
    int height = 0;
};

// One paragraph: its text, style runs covering it, and its display lines.
struct CEditParagraph {
    std::string text;
    std::vector<CEditRun> runs;
    bool wrap = false;
    int wrapWidth = 0;
    std::vector<CEditLine> lines;
    int height = 0;
    int selStart = 0;
    int selLength = 0;

    // The run holding character i (the last run past the end).
    const CEditRun* RunAt(int i) const;
};

// A position in the text: paragraph and character.
struct CEditPos {
    int para = 0;
    int ch = 0;
    bool operator==(const CEditPos&) const = default;
};

class CCEditBox : public CGControl {
    CG_DECLARE_DYNCREATE(CCEditBox)

public:
    CCEditBox();
    // Style 0: WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS, WS_CLIPCHILDREN,
    // WS_VSCROLL, WS_HSCROLL and WS_TABSTOP.
    CCEditBox(CGWnd* parent, UINT id, DWORD style);
    ~CCEditBox() override;

    BOOL CreateBox(CGWnd* parent, DWORD style, UINT id);

    // Replaces everything with the text, split into paragraphs at CR or LF
    // (a second CR or LF right after a break belongs to the same break).
    void SetText(const char* text);
    // Both ends of the selection; every paragraph's selected part follows.
    void SetSelection(int anchorPara, int anchorChar, int endPara, int endChar, bool repaint);
    void SelectAll();
    // The whole text and the selected text, paragraphs joined by CR LF.
    CString GetWholeText() const;
    CString GetSelectedText() const;
    // The selected text to the clipboard (nothing happens without a
    // selection); Cut then deletes it unless the window is read-only;
    // Paste inserts the clipboard's text at the caret.
    void Copy();
    void Cut();
    void Paste();

    // Inserts one character at the start of the selection (which is deleted
    // first); a window without paragraphs gets its first one. Nothing while
    // read-only.
    void InsertChar(unsigned char ch);

    // Backspace and Delete: the selection, else the character before or
    // after the caret; at a paragraph's edge the two paragraphs join.
    void DeleteBackward();
    void DeleteForward();
    // Arrow, Home and End keys: the caret moves; with extend the selection
    // follows from its anchor, else it goes.
    void MoveCaretByKey(UINT key, bool extend);

    void SetReadOnly(bool on) { m_readOnly = on; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsModified() const { return m_modified; }
    void SetLineScroll(bool on) { m_lineScroll = on; }
    void SetTabWidth(int blanks) { m_tabWidth = blanks; }
    // Wrapping at the window width - 6 for every paragraph.
    void SetWrap(bool on);

    // ---- state, for owners and tests ----------------------------------------
    int ParagraphCount() const { return static_cast<int>(m_paragraphs.size()); }
    const CEditParagraph& Paragraph(int i) const { return *m_paragraphs[static_cast<size_t>(i)]; }
    CEditPos Caret() const { return m_caret; }
    CEditPos Anchor() const { return m_anchor; }
    CEditPos SelectionEnd() const { return m_end; }
    POINT CaretPixel() const { return m_caretPixel; }
    int FirstVisibleParagraph() const { return m_firstPara; }
    int FirstVisibleLine() const { return m_firstLine; }
    int LastVisibleParagraph() const { return m_lastPara; }
    int HorizontalOffset() const { return m_hOffset; }
    int VerticalOffset() const { return m_vOffset; }
    int ShiftCount() const { return m_shiftCount; }
    int PressCount() const { return m_pressCount; }
    int HotState() const { return m_hotState; }
    // The paragraph and character under a client point.
    CEditPos PositionFromPoint(int x, int y) const;

protected:
    BOOL ProcessShortcutKey(WPARAM key) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnNcLButtonUp(UINT hit, int x, int y) override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam) override;
    UINT OnGetDlgCode(LPARAM lParam) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;
    BOOL HitTest(int x, int y) override;

private:
    void Init();
    // Empties paragraphs, selection, caret and offsets; notifies EN_UPDATE,
    // repaints, notifies EN_CHANGE.
    void Reset();
    void Notify(int code) { SendCommandToOwner(code, m_hWnd); }
    std::unique_ptr<CEditParagraph> MakeParagraph(std::string text) const;
    // Display lines and height of the paragraph.
    void Layout(CEditParagraph& p) const;
    int TextWidth(const CEditParagraph& p, int start, int count) const;
    int ClientHeight() const;
    void ComputeLastVisible();
    int VerticalOffsetOf(int para, int line) const;
    // Keeps the first visible line inside the text.
    void NormalizeTop(int& para, int& line) const;
    // The display line of a character of a paragraph.
    static int LineOf(const CEditParagraph& p, int ch);
    void UpdateCaret();
    void MoveCaretTo(CEditPos pos);
    // Deletes the selected parts, removing paragraphs left empty (except
    // the one at keep); answers the earlier end.
    CEditPos DeleteSelection();
    // The insertion point once the selection is gone (a first paragraph
    // made when there is none); after an insertion, the caret, repaint and
    // notice at its end.
    CEditPos BeginInsert();
    void EndInsert(CEditPos at);
    bool HasSelection() const { return !(m_anchor == m_end); }
    CString TextBetween(CEditPos from, CEditPos to) const;
    // The text changed at pos: layout, visible part, caret and notices.
    void AfterEdit(CEditPos pos);
    // The caret kept inside the text (there is at least one paragraph).
    CEditPos CaretInText() const;
    void DeleteAtCaret(bool backward);
    // After the paragraph's text changed: one run over it, laid out again.
    void TextChanged(CEditParagraph& p) const;
    // Appends paragraph para + 1 to para.
    void JoinWithNext(int para);
    void InsertText(const char* text);
    // One step of vertical or horizontal scrolling; whether it moved.
    bool ScrollVertical(UINT code);
    bool ScrollHorizontal(UINT code);

    std::vector<std::unique_ptr<CEditParagraph>> m_paragraphs;
    bool m_listWrap = false;
    int m_listWrapWidth = 0;
    CString m_text;
    int m_firstPara = 0;
    int m_firstLine = 0;
    int m_lastPara = 0;
    int m_hOffset = 0;
    int m_vOffset = 0;
    CEditPos m_anchor;
    CEditPos m_end;
    CEditPos m_caret;
    POINT m_caretPixel{3, 3};
    RECT m_caretRect{};
    CEditPos m_lastDrag;
    bool m_lineScroll = false;
    bool m_modified = false;
    int m_tabWidth = 0;
    int m_limit = -1;
    int m_shiftCount = 0;
    int m_pressCount = 0;
    int m_hotState = 8;  // 8 normal, 1 hot
    bool m_readOnly = false;
};
