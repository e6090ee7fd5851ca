// CEditDocument: the text of the code editor, code page 1251 bytes with one
// style byte per character and one fold level per line, the line index, and
// the undo list. Lines end at LF, at CR LF, or at a CR not followed by LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CEditDocument {
public:
    // One change, as the editor reports it (SC_MOD_* flags).
    struct Change {
        int flags;
        int position;
        int length;
        int linesAdded;
        const char* text;
    };

    CEditDocument();

    int Length() const { return static_cast<int>(m_text.size()); }
    const std::string& Text() const { return m_text; }
    // The byte at a position; 0 outside the text.
    char CharAt(int pos) const { return pos >= 0 && pos < Length() ? m_text[pos] : '\0'; }
    unsigned char StyleAt(int pos) const { return pos >= 0 && pos < Length() ? m_styles[pos] : 0; }
    std::string Range(int start, int end) const;

    int LineCount() const { return static_cast<int>(m_lineStarts.size()); }
    // The first position of a line (the length for a line past the end).
    int LineStart(int line) const;
    // The position of the line's end characters (or the text's end).
    int LineEnd(int line) const;
    int LineFromPosition(int pos) const;
    // Leading blanks and tabs of a line, as columns.
    int LineIndentation(int line, int tabWidth) const;
    int LineIndentPosition(int line) const;

    // Editing; false for a position outside the text or a read-only document.
    bool InsertText(int pos, const char* text, int length);
    bool DeleteRange(int pos, int length);
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }

    // Undo: actions between BeginUndoAction and EndUndoAction form one step;
    // single typed characters next to each other join the step before them.
    void BeginUndoAction() { ++m_groupDepth; }
    void EndUndoAction();
    void SetCoalesceTyping(bool on) { m_coalesce = on; }
    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_current > 0; }
    bool CanRedo() const { return m_current < static_cast<int>(m_actions.size()); }
    void EmptyUndoBuffer();
    void SetSavePoint() { m_savePoint = m_current; }
    // Modified until the next save point, whatever undo does.
    void MarkModified() { m_savePoint = -1; }
    bool IsModified() const { return m_savePoint != m_current; }

    // Styles: what the lexer set so far ends at EndStyled; any change moves
    // it back to the change's position.
    int EndStyled() const { return m_endStyled; }
    void StartStyling(int pos) { m_stylingPos = pos; }
    // Sets the styles of the next length characters and moves on.
    void SetStyling(int length, int style);
    void SetStyleRange(int start, int endInclusive, int style);
    void SetEndStyled(int pos) { m_endStyled = pos; }

    int GetLevel(int line) const;
    // Returns the previous level.
    int SetLevel(int line, int level);

    std::function<void(const Change&)> onChange;

private:
    struct Action {
        bool insert;
        int position;
        std::string text;
        int step;  // actions of one undo step share the number
        bool typed;
    };
    void Record(bool insert, int pos, std::string text);
    void RawInsert(int pos, std::string_view text, int flags);
    void RawDelete(int pos, int length, int flags);
    void ReindexLines(int from, int to);

    std::string m_text;
    std::vector<unsigned char> m_styles;
    std::vector<int> m_lineStarts;
    std::vector<int> m_levels;
    std::vector<Action> m_actions;
    int m_current = 0;  // actions before this index are done
    int m_savePoint = 0;
    int m_nextStep = 1;
    int m_groupDepth = 0;
    int m_groupStep = 0;
    bool m_coalesce = false;
    bool m_readOnly = false;
    bool m_inUndo = false;
    int m_endStyled = 0;
    int m_stylingPos = 0;
};
