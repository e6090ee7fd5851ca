// The editor's document: text, styles, lines, fold levels and undo.
#include "ui/editor/document.h"

#include "ui/editor/scimsg.h"

#include <algorithm>

// An empty document still has one line. The first line start stays 0 and m_levels keeps one entry
// per line start; the edits below rely on both.
CEditDocument::CEditDocument() : m_lineStarts{0}, m_levels{SC_FOLDLEVELBASE} {}

std::string CEditDocument::Range(int start, int end) const
{
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    return m_text.substr(start, end - start);
}

int CEditDocument::LineStart(int line) const
{
    if (line < 0)
        return 0;
    if (line >= LineCount())
        return Length();
    return m_lineStarts[line];
}

int CEditDocument::LineEnd(int line) const
{
    if (line >= LineCount() - 1)
        return Length();
    int end = m_lineStarts[line + 1];
    if (end > 0 && m_text[end - 1] == '\n')
        --end;
    // The test against the line's own start stops a line holding just an LF from looking at the
    // character before it.
    if (end > LineStart(line) && m_text[end - 1] == '\r')
        --end;
    return end;
}

int CEditDocument::LineFromPosition(int pos) const
{
    if (pos <= 0)
        return 0;
    auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return static_cast<int>(it - m_lineStarts.begin()) - 1;
}

int CEditDocument::LineIndentation(int line, int tabWidth) const
{
    // A tab goes on to the next multiple of tabWidth, which must not be 0: at width 4, a space and
    // a tab make column 4, not 5.
    int column = 0;
    for (int pos = LineStart(line), end = LineEnd(line); pos < end; ++pos) {
        if (m_text[pos] == ' ')
            ++column;
        else if (m_text[pos] == '\t')
            column = (column / tabWidth + 1) * tabWidth;
        else
            break;
    }
    return column;
}

int CEditDocument::LineIndentPosition(int line) const
{
    int pos = LineStart(line);
    int end = LineEnd(line);
    while (pos < end && (m_text[pos] == ' ' || m_text[pos] == '\t'))
        ++pos;
    return pos;
}

// Rebuilds the line starts from position from to position to, after the
// text between them changed (the starts past them are already shifted).
void CEditDocument::ReindexLines(int from, int to)
{
    from = std::max(0, from);
    to = std::min(Length(), to);
    // The range leaves out from and takes in to, so the start at 0 is never removed.
    auto first = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), from);
    auto last = std::upper_bound(first, m_lineStarts.end(), to);
    int line = static_cast<int>(first - m_lineStarts.begin());
    int removed = static_cast<int>(last - first);
    m_lineStarts.erase(first, last);
    std::vector<int> found;
    // A CR ends a line only if no LF follows, which is why callers pass a window one character
    // wider than their change. Putting an LF behind the CR of a CR b turns the starts 0, 2 into 0,
    // 3.
    for (int pos = from + 1; pos <= to; ++pos) {
        char before = m_text[pos - 1];
        if (before == '\n' || (before == '\r' && (pos >= Length() || m_text[pos] != '\n')))
            found.push_back(pos);
    }
    m_lineStarts.insert(m_lineStarts.begin() + line, found.begin(), found.end());
    // Fold levels follow the lines: new lines take the level of the line
    // they were split from.
    int delta = static_cast<int>(found.size()) - removed;
    int source = std::max(0, line - 1);
    if (delta > 0)
        m_levels.insert(m_levels.begin() + line, delta, m_levels[source]);
    else if (delta < 0)
        m_levels.erase(m_levels.begin() + line, m_levels.begin() + line - delta);
}

void CEditDocument::RawInsert(int pos, std::string_view text, int flags)
{
    int linesBefore = LineCount();
    m_text.insert(pos, text);
    m_styles.insert(m_styles.begin() + pos, text.size(), 0);
    int n = static_cast<int>(text.size());
    // A line starting exactly at pos keeps its start, since the new text goes in at its beginning.
    for (int& start : m_lineStarts)
        if (start > pos)
            start += n;
    ReindexLines(pos - 1, pos + n + 1);
    m_endStyled = std::min(m_endStyled, pos);
    // Called last, when text, styles and line index agree again; the text pointer goes into m_text
    // and holds only until the next edit.
    if (onChange)
        onChange({flags | SC_MOD_INSERTTEXT, pos, n, LineCount() - linesBefore, m_text.data() + pos});
}

void CEditDocument::RawDelete(int pos, int length, int flags)
{
    int linesBefore = LineCount();
    // Kept for the callback, which gets a pointer that dies when this function returns.
    std::string removed = m_text.substr(pos, length);
    m_text.erase(pos, length);
    m_styles.erase(m_styles.begin() + pos, m_styles.begin() + pos + length);
    // Starts inside the removed text go; later ones move back.
    auto first = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    // A start equal to pos + length goes too, as its line is joined to the one holding pos; the
    // fold levels go along.
    auto last = std::upper_bound(first, m_lineStarts.end(), pos + length);
    int line = static_cast<int>(first - m_lineStarts.begin());
    int gone = static_cast<int>(last - first);
    m_lineStarts.erase(first, last);
    m_levels.erase(m_levels.begin() + line, m_levels.begin() + line + gone);
    for (int& start : m_lineStarts)
        if (start > pos)
            start -= length;
    // The text on both sides of the cut now touches, and a CR and an LF meeting there make one
    // line end instead of two.
    ReindexLines(pos - 1, pos + 1);
    m_endStyled = std::min(m_endStyled, pos);
    if (onChange)
        onChange({flags | SC_MOD_DELETETEXT, pos, length, LineCount() - linesBefore, removed.c_str()});
}

void CEditDocument::Record(bool insert, int pos, std::string text)
{
    // Undo and Redo use the Raw calls, which do not record; this test keeps out edits that an
    // onChange listener makes while they run.
    if (m_inUndo)
        return;
    // A new edit drops the undone actions, so they can no longer be redone.
    m_actions.resize(m_current);
    if (m_savePoint > m_current)
        m_savePoint = -1;  // the saved state can no longer be reached
    // Typed characters share a step while each lands right behind the last: at 10, 11 and 12 they
    // undo together. Typing right after a save opens a new step, so undo can stop at the save
    // point.
    int step;
    if (m_groupDepth > 0) {
        if (m_groupStep == 0)
            m_groupStep = m_nextStep++;
        step = m_groupStep;
    } else if (m_coalesce && insert && text.size() == 1 && !m_actions.empty() && m_actions.back().typed &&
               m_actions.back().position + static_cast<int>(m_actions.back().text.size()) == pos &&
               m_savePoint != m_current) {
        step = m_actions.back().step;
    } else {
        step = m_nextStep++;
    }
    bool typed = m_coalesce && insert && text.size() == 1;
    m_actions.push_back({insert, pos, std::move(text), step, typed});
    m_current = static_cast<int>(m_actions.size());
}

void CEditDocument::EndUndoAction()
{
    // Groups nest; only the outermost end closes the step, and an end without a begin does
    // nothing.
    if (m_groupDepth > 0 && --m_groupDepth == 0)
        m_groupStep = 0;
}

bool CEditDocument::InsertText(int pos, const char* text, int length)
{
    if (m_readOnly || pos < 0 || pos > Length() || !text || length < 0)
        return false;
    if (length == 0)
        return true;
    Record(true, pos, std::string(text, length));
    RawInsert(pos, std::string_view(text, length), SC_PERFORMED_USER);
    return true;
}

bool CEditDocument::DeleteRange(int pos, int length)
{
    if (m_readOnly || pos < 0 || length < 0 || pos + length > Length())
        return false;
    if (length == 0)
        return true;
    // The text has to be copied into the undo list before RawDelete removes it.
    Record(false, pos, m_text.substr(pos, length));
    RawDelete(pos, length, SC_PERFORMED_USER);
    return true;
}

bool CEditDocument::Undo()
{
    if (m_readOnly || !CanUndo())
        return false;
    int step = m_actions[m_current - 1].step;
    int first = m_current - 1;
    while (first > 0 && m_actions[first - 1].step == step)
        --first;
    bool multi = m_current - first > 1;
    m_inUndo = true;
    // Newest first, because each position was recorded against the text as the actions before it
    // had left it.
    for (int i = m_current - 1; i >= first; --i) {
        const Action& a = m_actions[i];
        int flags = SC_PERFORMED_UNDO | (multi ? SC_MULTISTEPUNDOREDO : 0) | (i == first ? SC_LASTSTEPINUNDOREDO : 0);
        if (a.text.find_first_of("\r\n") != std::string::npos)
            flags |= SC_MULTILINEUNDOREDO;
        if (a.insert)
            RawDelete(a.position, static_cast<int>(a.text.size()), flags);
        else
            RawInsert(a.position, a.text, flags);
    }
    m_inUndo = false;
    m_current = first;
    return true;
}

bool CEditDocument::Redo()
{
    if (m_readOnly || !CanRedo())
        return false;
    int step = m_actions[m_current].step;
    int last = m_current;
    while (last + 1 < static_cast<int>(m_actions.size()) && m_actions[last + 1].step == step)
        ++last;
    bool multi = last > m_current;
    m_inUndo = true;
    // Oldest first, for the same reason that makes Undo go backwards.
    for (int i = m_current; i <= last; ++i) {
        const Action& a = m_actions[i];
        int flags = SC_PERFORMED_REDO | (multi ? SC_MULTISTEPUNDOREDO : 0) | (i == last ? SC_LASTSTEPINUNDOREDO : 0);
        if (a.text.find_first_of("\r\n") != std::string::npos)
            flags |= SC_MULTILINEUNDOREDO;
        if (a.insert)
            RawInsert(a.position, a.text, flags);
        else
            RawDelete(a.position, static_cast<int>(a.text.size()), flags);
    }
    m_inUndo = false;
    m_current = last + 1;
    return true;
}

void CEditDocument::EmptyUndoBuffer()
{
    // The save point moves to 0 as well, so the document counts as unmodified afterwards.
    m_actions.clear();
    m_current = 0;
    m_savePoint = 0;
}

void CEditDocument::SetStyling(int length, int style)
{
    int start = std::clamp(m_stylingPos, 0, Length());
    int end = std::clamp(m_stylingPos + length, start, Length());
    std::fill(m_styles.begin() + start, m_styles.begin() + end, static_cast<unsigned char>(style));
    m_stylingPos = end;
    // The mark only grows here; styling text further up again does not take it back.
    m_endStyled = std::max(m_endStyled, end);
}

void CEditDocument::SetStyleRange(int start, int endInclusive, int style)
{
    // Unlike SetStyling, this leaves the styling position and the end mark alone.
    start = std::max(0, start);
    int end = std::min(Length(), endInclusive + 1);
    if (start < end)
        std::fill(m_styles.begin() + start, m_styles.begin() + end, static_cast<unsigned char>(style));
}

int CEditDocument::GetLevel(int line) const
{
    return line >= 0 && line < LineCount() ? m_levels[line] : SC_FOLDLEVELBASE;
}

int CEditDocument::SetLevel(int line, int level)
{
    if (line < 0 || line >= LineCount())
        return SC_FOLDLEVELBASE;
    int previous = m_levels[line];
    m_levels[line] = level;
    return previous;
}
