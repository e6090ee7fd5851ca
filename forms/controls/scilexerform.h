// CSciLexerCtrl: the script and SQL editor of forms (control type
// SCILEXER). Its window is an editing window of the class "Scintilla"
// (ui/editor) set up as the code editor: keyword lists, lexer (55 for the
// language, 56 for SQL), line numbers; it keeps the find, replace,
// completion and help texts its keys give. Its own keys: rectangular
// selection moves, find (Ctrl+F), find next (Ctrl+G, F3), replace next
// (Ctrl+L), replace (Ctrl+H), completion (Ctrl+Space), zoom, key help and
// call tips (F1), Tab indenting, Esc; with the form events
// EVENT_INTERACTIVECHANGE, EVENT_SCIFIND, EVENT_SCIFINDREPLACE,
// EVENT_SCINOTFOUND and EVENT_SCIESC. Comment and uncomment the selected
// lines ("//") in one undo step.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "forms/controls/controlkeys.h"
#include "ui/editor/scimsg.h"
#include "ui/framework/wnd.h"

class CSciLexerCtrl : public CGWnd, public IControlKeys {
    CG_DECLARE_DYNCREATE(CSciLexerCtrl)

public:
    // An editing window unless `editing` is false (then a plain window).
    explicit CSciLexerCtrl(bool editing = true);

    static constexpr DWORD kStyle = 0x52310000;
    // The form events of the editor.
    enum : int {
        kEventInteractiveChange = 24,
        kEventSciFind = 71,
        kEventSciFindReplace = 72,
        kEventSciNotFound = 73,
        kEventSciEsc = 74,
    };

    BOOL ApplyDescription(const char* text, int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

    // The whole text and the selected text; their lengths (0 without a
    // window).
    int GetText(CString* text) const;
    int GetSelectedText(CString* text) const;
    // Selects start..end and, with a text, puts it in the selection's place.
    void SetSelection(int start, int end, const char* replacement = nullptr);
    void CommentLines();
    void UncommentLines();
    void SetLexer(int lexer);
    void ShowLineNumbers(bool on);
    // Sends one keyword list (set 0, 1 or 2).
    void SendKeywords(int set, const CString& words);
    // Searches the text forward from the end of the selection, without
    // regard to case, wrapping once; a match is selected. Not found: the
    // not-found event and false; an empty text: false without an event.
    bool FindText(const char* text);
    // Finds the text and puts the replacement in its place.
    bool FindAndReplace(const char* text, const char* replacement);
    // The same with the find and replace texts.
    bool FindNext();
    bool ReplaceNext();
    // Sends one editor message to the editing window (0 without one).
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return Sci(msg, w, l); }
    // Handles one key down; true: consumed (it does not reach the editor).
    bool TranslateKey(UINT vk);

    CString m_findString;
    CString m_replaceString;
    CString m_autocompleteList;
    CString m_keyWords;
    CString m_concepts;
    CString m_constants;
    CString m_functions;
    CString m_operators;
    CString m_helpText;
    bool m_editing = true;
    bool m_lineNumbers = false;
    int32_t m_imageSet = -1;
    int32_t m_lexer = -1;
    // The text the window held when it was destroyed.
    CString m_closingText;

protected:
    bool ApplyCommonKey(int32_t code, const DescriptionRecord& record) override;
    bool ApplyOwnKey(const ControlKeyCall& call) override;
    int OnCreate(CREATESTRUCTA* cs) override;
    void OnDestroy() override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC dc) override;
    UINT OnGetDlgCode(LPARAM) override { return DLGC_WANTALLKEYS; }

private:
    LRESULT Sci(UINT msg, WPARAM w = 0, LPARAM l = 0) const;
    // The editor's notification: SCN_MODIFIED fires the change event, the
    // rest go to the code editor's handler.
    static bool OnEditorNotify(void* self, SCNotification& scn);
    // Fires an event of this control on its form; true without a form.
    bool Fire(int event, int32_t argument = -1, const char* text = nullptr);

    ControlReadState m_reading;
};
