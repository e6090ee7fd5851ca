// CCTextBox: the system's own single-line text box (window class
// "CGTEXTWINDOW"), drawn entirely by itself: text with its caret and
// selection, editing by keys, mouse, clipboard and a context menu, an undo
// list with redo, the edit-control messages (EM_*), and typed values
// (integer, number, logical, date, date and time) with input masks and a
// template.
//
// A box with a password character never hands its text out: copying,
// cutting and the primary selection do nothing while it is set.
#pragma once

#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "platform/window/editmsg.h"
#include "ui/framework/control.h"

#include <string>
#include <vector>

#define EM_SETUNDOLIMIT (WM_USER + 82)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)

// Format types.
enum : int {
    kTextBoxInteger = 1,
    kTextBoxText = 2,
    kTextBoxNumber = 3,
    kTextBoxLogical = 5,
    kTextBoxDateTime = 6,
    kTextBoxDate = 9,
};

// Context-menu commands.
enum : int {
    kTextCmdUndo = 1,
    kTextCmdRedo,
    kTextCmdCut,
    kTextCmdCopy,
    kTextCmdPaste,
    kTextCmdDelete,
    kTextCmdSelectAll,
};

class CCTextBox : public CGControl {
    CG_DECLARE_DYNCREATE(CCTextBox)

public:
    CCTextBox();
    CCTextBox(CGWnd* parent, UINT id, DWORD style);
    ~CCTextBox() override;

    // Style 0: WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP.
    BOOL CreateBox(CGWnd* parent, DWORD style, UINT id);
    void ResetDefaults();

    // ---- editing -------------------------------------------------------------
    virtual void ClearText(bool silent);
    virtual void SetText(const char* text, bool redraw);
    virtual void ReplaceText(const char* text);
    void InsertText(const char* text, bool saveUndo);
    void InsertChar(unsigned char ch, bool saveUndo, bool silent, bool overwrite);
    int DeleteSelection(bool saveUndo);
    void DeleteChar();
    void SetSelection(int start, int length, bool redraw);
    void SelectAll(bool redraw) { SetSelection(0, TextLength(), redraw); }
    void SetCaretIndex(int index);
    void MoveCaret(int n);
    void MoveCaretHome();
    void MoveCaretToEnd();
    void EndSelecting(bool redraw);
    void Copy();
    void Cut();
    void Paste();
    // Inserts the display's selected text at the caret (the middle button).
    void PastePrimary();
    int Undo();
    int Redo();
    void SetMaxLength(int n);
    void SetModified(bool modified);
    void SetCheck(BOOL check) override { SetModified(check != FALSE); }
    void ClearUndo();
    void SaveUndoStep();
    void UnescapeSelection();

    // ---- formats and values ------------------------------------------------------
    void SetFormat(int type, int width, int precision, int alignment);
    int SetInputMask(const char* mask);
    void SetTemplateText(const char* templ);
    int NextMaskSlot(int from, bool forward) const;
    void SetIntegerValue(int value, bool redraw);
    void SetNumberValue(double value, bool redraw);
    void SetDateValue(const CDateTime& value, bool dateOnly, bool redraw);
    // Reads the typed text as the box's value; text that cannot be one
    // (RefusesTypedText) stays as typed and the value is left alone.
    void ParseValue();
    // Typed text that the value type cannot hold: a number with more whole
    // digits than a number keeps exactly (or out of the integer range), a
    // date that does not exist or is incomplete. True with the message
    // for the person in *message (when given).
    bool RefusesTypedText(CString* message) const;
    // The refusal said to the person: a message box owned by the box; the
    // focus comes back to the box with its text selected.
    void ShowRefusal(const CString& message);
    // The check of a form before the focus leaves: refused text is said
    // and keeps the focus.
    BOOL CheckValue() override;
    // While the refusal is on the screen.
    bool IsShowingRefusal() const { return m_showingRefusal; }
    // The logical value kept for a LOGICAL box, without touching the text.
    void SetLogicalSlot(bool value) { m_intValue = value ? 1 : 0; }
    // With the flag on, the height fits one line of text and the margins.
    void SetIntegralHeight(bool on)
    {
        m_autoHeight = on;
        if (on)
            AdjustHeight();
    }
    void FindDecimalSeparator();
    // The text of a number (see the number boxes' rule).
    static std::string NumberText(double value, int precision, char separator);
    static CString GetDateMask(const CCTextBox* box);
    static CString GetDateTimeMask(const CCTextBox* box);
    static void PrepareEdgeImages(CCTextBox* box);

    // ---- view ------------------------------------------------------------------
    int CharIndexFromX(int x, int y);
    int XFromCharIndex(int n);
    int TextWidth(const std::string& text, int n);
    virtual int GetTextAreaWidth() { return GetClientSize().cx - 2 * m_marginX; }
    void UpdateView(bool redraw, bool selectionChanged);
    void UpdateCaret();

    // ---- reading -----------------------------------------------------------------
    CString GetText() const { return CString(m_text.c_str()); }
    void GetText(CString& target) const { target = m_text.c_str(); }
    const std::string& Text() const { return m_text; }
    int TextLength() const { return static_cast<int>(m_text.size()); }
    int Caret() const { return m_caret; }
    int SelStart() const { return m_selStart; }
    int SelLength() const { return m_selLength; }
    bool IsModified() const { return m_modified; }
    int IntValue() const { return m_intValue; }
    double NumberValue() const { return m_numberValue; }
    bool LogicalValue() const { return (m_intValue & 0xFF) != 0; }
    const CDateTime& DateValue() const { return m_dateValue; }
    int ScrollOffset() const { return m_scroll; }
    int CaretX() const { return m_caretX; }
    // The string drawn: escapes, or the password character per character.
    std::string DisplayText() const;
    static bool& OverwriteMode();

    // ---- settings (public, as the owners set them) ------------------------------
    bool m_readOnly = false;
    bool m_dragAndDrop = true;
    bool m_softFrame = false;
    int m_cornerImages = 0;
    int m_undoLimit = 10;
    int m_maxLength = -1;
    int m_dateOrder = 0;
    char m_decimalSeparator = ',';
    char m_dateSeparator = '.';
    int m_formatType = kTextBoxText;
    int m_formatWidth = -1;
    int m_formatPrecision = -1;
    CString m_hintText;
    CString m_emptyValueText;
    bool m_hintWithFocus = false;
    int m_marginX = 3;
    int m_marginY = 3;
    bool m_hideSelection = true;
    char m_passwordChar = ' ';
    bool m_templateActive = false;
    bool m_maskDigits = false, m_maskLetters = false, m_maskWordChars = false, m_maskUpper = false, m_maskLower = false,
         m_maskSelectOnFocus = false;
    CString m_template;
    CString m_inputMask;
    int m_tabWidth = 0;
    bool m_autoHeight = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnSetFocus(HWND previous) override;
    void OnKillFocus(HWND next) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMButtonDown(UINT flags, int x, int y) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnFontChanged() override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam) override;
    UINT OnGetDlgCode(LPARAM lParam) override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;
    BOOL HitTest(int x, int y) override;
    virtual BOOL HandleEditKey(WPARAM key);
    virtual void DrawExtras(HDC) {}
    // Items a derived box puts above the editing commands of its context
    // menu (their commands come back as WM_COMMAND).
    virtual void AddContextMenuHead(CGMenuItems&) {}
    virtual void NotifyChange();
    virtual void OnValueSet() {}
    void AdjustHeight();

private:
    struct UndoStep {
        std::string text;
        int caretX, scroll, caret, selLength, selStart;
    };

    bool IsPassword() const { return m_passwordChar != ' ' && m_passwordChar != 0; }
    bool IsNumberSeparator(unsigned char ch) const { return ch == m_decimalSeparator || ch == ',' || ch == '.'; }
    void Notify(int code) { SendCommandToOwner(code); }
    void ClampCaret();
    void UpdateSelection();
    void UpdateSelectMode(bool force, bool selecting, bool ignoreButton);
    // Moves the caret to a character (Shift or the held button extend the
    // selection); true when the selection changed.
    bool PlaceCaret(int index, bool ignoreButton);
    void HandleNavKey(WPARAM key);
    void InsertPlain(unsigned char ch, bool silent, bool overwrite);
    void InsertTemplateChar(unsigned char ch, bool silent);
    void InsertValueChar(unsigned char ch, bool overwrite);
    void ToggleSign();
    void WriteLogical(bool value);
    void RestoreStep(const UndoStep& step);
    bool PassesMaskFilters(unsigned char ch) const;
    void OfferSelection();
    void SelectWordAtCaret();
    void ShowContextMenu(int x, int y);
    void OnContextCommand(int id);
    void DrawTextLine(HDC dc, int height);
    bool ShowsHint() const;
    void SetScrollOffset(int s);

    std::string m_text;
    bool m_showingRefusal = false;
    std::vector<UndoStep> m_undo;
    int m_undoIndex = -1;
    int m_undoState = 0;
    bool m_modified = false;
    RECT m_selRect{};
    int m_intValue = 0;
    double m_numberValue = 0;
    CDateTime m_dateValue;
    int m_caret = 0;
    bool m_selecting = false;
    bool m_lastHomeEndShift = false;
    int m_anchor = 0;
    int m_selStart = 0;
    int m_selLength = 0;
    int m_caretX = 0;
    int m_scroll = 0;
    POINT m_dragStart{};
    bool m_dragPending = false;
    bool m_selectedByJump = false;  // the separator key selected the decimals
};
