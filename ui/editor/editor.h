// CCodeEditor: the code-editing component behind the window class
// "Scintilla". It keeps a CEditDocument with its lexer, the selection, the
// styles, margins and fold markers, brace highlighting, the call tip and the
// autocompletion list, answers the SCI_* messages the code editor sends
// (scimsg.h), paints itself through GDI on cairo and tells its parent what
// happens with WM_NOTIFY (SCN_*).
//
// Messages outside that subset answer 0 and change nothing.
#pragma once

#include "ui/editor/document.h"
#include "ui/editor/lexer.h"
#include "ui/editor/scimsg.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// Registers the window classes "Scintilla" and "SCINTILLA_A" (once); false
// when that fails. A library that registered them takes them away before
// it is unloaded.
bool RegisterEditorClass();
void UnregisterEditorClass();

class CCodeEditor;
// The component of an editor window; null for another window.
CCodeEditor* EditorFromWindow(HWND hwnd);

class CCodeEditor {
public:
    struct Style {
        COLORREF fore = RGB(0, 0, 0);
        COLORREF back = RGB(255, 255, 255);
        bool bold = false;
        bool italic = false;
        int size = 9;
        std::string font = "Courier New";
    };
    struct Margin {
        int type = SC_MARGIN_SYMBOL;
        int width = 0;
        uint32_t mask = 0;
        bool sensitive = false;
        int cursor = SC_CURSORNORMAL;
    };
    struct Marker {
        int symbol = SC_MARK_CIRCLE;
        COLORREF fore = RGB(0, 0, 0);
        COLORREF back = RGB(255, 255, 255);
    };

    explicit CCodeEditor(HWND hwnd = nullptr);
    ~CCodeEditor();

    // The component's message entry: every SCI_* message lands here.
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The window's message entry (input, painting, timers); SCI_* go to Send.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The edit-control messages (EM_*, WM_SETTEXT, WM_GETTEXT, the
    // clipboard) on the component's own operations; false for another
    // message (editor_editmsg.cpp).
    bool EditMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The key commands (SCI_LINEDOWN .. SCI_CHARRIGHTRECTEXTEND, SCI_TAB,
    // SCI_BACKTAB, SCI_CANCEL, the undo groups); false for another message
    // (editor_keycmd.cpp).
    bool KeyCommand(UINT msg);
    // Sees every notification before the parent does; true keeps it from
    // the parent. The control that hosts the window sets it.
    using NotifyHook = bool (*)(void* context, SCNotification& scn);
    void SetNotifyHook(NotifyHook hook, void* context)
    {
        m_notifyHook = hook;
        m_notifyContext = context;
    }
    // A window of the class "SCINTILLA_A" (the edit box): message 2520
    // measures the word run around a position instead of the dotted word
    // before it, as 2521 does after it.
    void SetEditBoxWords(bool on) { m_editBoxWords = on; }

    CEditDocument& Document() { return m_doc; }
    HWND Handle() const { return m_hwnd; }

    // Styles the document up to pos (at least), from the first line whose
    // styles are out of date. Counts the characters the lexer styled.
    void EnsureStyled(int pos);
    int64_t StyledCharacterCount() const { return m_styledCount; }

    // ---- state the painting and the tests read ------------------------------
    int CurrentPos() const { return m_caret; }
    int Anchor() const { return m_anchor; }
    const Style& StyleOf(int style) const { return m_styles[style & 0xFF]; }
    // Points added to every style's size (SCI_ZOOMIN, SCI_ZOOMOUT).
    int Zoom() const { return m_zoom; }
    const Margin& MarginOf(int n) const { return m_margins[n]; }
    const Marker& MarkerOf(int n) const { return m_markers[n & 31]; }
    bool CallTipActive() const { return m_callTip.active; }
    const std::string& CallTipText() const { return m_callTip.text; }
    int CallTipHighlightStart() const { return m_callTip.hltStart; }
    int CallTipHighlightEnd() const { return m_callTip.hltEnd; }
    bool AutoCompleteActive() const { return m_autoc.active; }
    const std::vector<std::string>& AutoCompleteItems() const { return m_autoc.items; }
    int AutoCompleteSelection() const { return m_autoc.selected; }
    int BraceHighlightA() const { return m_braces[0]; }
    int BraceHighlightB() const { return m_braces[1]; }
    int BraceHighlightStyle() const { return m_braceStyle; }
    int FirstVisibleLine() const { return m_topLine; }
    bool LineVisible(int line) const
    {
        return line < 0 || line >= static_cast<int>(m_hidden.size()) || !m_hidden[line];
    }
    bool FoldExpanded(int line) const
    {
        return line < 0 || line >= static_cast<int>(m_contracted.size()) || !m_contracted[line];
    }
    // Where a position is drawn in the client area (its left top) and which
    // position is nearest to a client point.
    POINT PointFromPosition(int pos);
    int PositionFromPoint(int x, int y);
    int LineHeight();
    int TextLeft() const;

private:
    friend struct CEditorPainter;
    struct CallTip {
        bool active = false;
        int position = 0;
        std::string text;
        int hltStart = 0;
        int hltEnd = 0;
        COLORREF fore = RGB(128, 128, 128);
        COLORREF back = RGB(255, 255, 255);
        COLORREF foreHlt = RGB(0, 0, 128);
        bool useStyle = false;
        int tabWidth = 0;
    };
    struct AutoComplete {
        bool active = false;
        int startPos = 0;  // where the completed word starts
        std::vector<std::string> items;
        int selected = 0;
        int top = 0;
    };

    // editing (editor_edit.cpp)
    void SetSelection(int caret, int anchor, bool scroll = true);
    void ReplaceSelection(const char* text, int length);
    // Replaces the target range; answers the length put in.
    int ReplaceTarget(const char* text, int length);
    void InsertChar(char ch);
    void NewLine();
    void DeleteBack();
    void DeleteForward();
    bool KeyDown(int vk);
    void Copy();
    void Cut();
    void Paste();
    int BraceMatch(int pos);
    int FindText(int flags, Sci_TextToFind* ft);
    int WordStart(int pos, bool onlyWordChars) const;
    int WordEnd(int pos, bool onlyWordChars) const;
    int DottedWordBefore(int pos, char* buffer) const;
    void SetLineIndentation(int line, int indent);
    int GetTextRange(Sci_TextRange* range);
    // The edit box's word runs (messages 2520 and 2521), editor_editmsg.cpp.
    int WordRun(int pos, bool after, char* buffer) const;
    bool CueBannerShown() const;
    int MovePosition(int pos, int lines);

    // folding (editor_fold.cpp)
    void ToggleFold(int line);
    int LastChild(int line, int level = -1);
    int FoldParent(int line);
    void ShowLines(int first, int last, bool show);
    void EnsureLineVisible(int line);
    void SyncLineFlags();
    int DisplayLineCount() const;
    int DocLineFromDisplay(int display) const;
    int DisplayFromDocLine(int line) const;

    // popups (editor_popups.cpp)
    void AutoCShow(int lenEntered, const char* list);
    void AutoCCancel();
    void AutoCComplete();
    void AutoCFilter();
    bool AutoCKey(int vk);
    void CallTipShow(int pos, const char* text);
    void CallTipCancel();

    // window (editor_wnd.cpp and editor_paint.cpp)
    void Notify(SCNotification& scn, UINT code);
    void NotifyChar(char ch);
    void Paint();
    void Redraw();
    void ScrollCaret();
    void SetTopLine(int line);
    void SetXOffset(int x);
    void UpdateScrollBars();
    int LinesOnScreen();
    void MouseDown(int x, int y, bool shift, bool doubleClick);
    void MouseMove(int x, int y, bool buttonDown);
    void DwellEnd();
    void OnDocumentChange(const CEditDocument::Change& change);
    int CharWidth();

    HWND m_hwnd;
    CEditDocument m_doc;
    int m_caret = 0;
    int m_anchor = 0;
    std::array<Style, 256> m_styles{};
    std::array<Margin, 5> m_margins{};
    std::array<Marker, 32> m_markers{};
    std::map<std::string, std::string> m_properties;
    std::array<CWordList, kKeywordListCount> m_keywords{};
    const LexerModule* m_lexer = nullptr;
    int m_lexerNumber = 0;
    int64_t m_styledCount = 0;
    int m_modEventMask = 0x7FFFFF;
    int m_tabWidth = 8;
    int m_zoom = 0;
    int m_targetStart = 0, m_targetEnd = 0;
    int m_styleBits = 5;
    int m_foldFlags = 0;
    int m_automaticFold = 0;
    int m_dwellTime = SC_TIME_FOREVER;
    bool m_dwelling = false;
    POINT m_mouse{-1, -1};
    int m_braces[2] = {-1, -1};
    int m_braceStyle = STYLE_BRACELIGHT;
    CallTip m_callTip;
    AutoComplete m_autoc;
    bool m_autocIgnoreCase = false;
    bool m_autocChooseSingle = false;
    std::string m_autocFillUps;
    int m_imageStrip = 0;
    std::vector<char> m_hidden;      // per line: hidden by a contracted fold
    std::vector<char> m_contracted;  // per line: a header whose fold is shut
    int m_topLine = 0;               // the first display line shown
    int m_xOffset = 0;
    bool m_selecting = false;
    bool m_hasFocus = false;
    int m_stylingPos = 0;
    int m_lineHeight = 0;
    int m_charWidth = 0;
    // The edit-control settings (editor_editmsg.cpp).
    bool m_editBoxWords = false;
    NotifyHook m_notifyHook = nullptr;
    void* m_notifyContext = nullptr;
    bool m_hScrollBar = true;
    int m_textLimit = 0x7FFFFFFE;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    std::string m_cueBanner;
    bool m_cueBannerFocused = false;
};
