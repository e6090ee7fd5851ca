// Folding: fold headers and their children, contracted folds, hidden lines
// and the mapping between document lines and the lines on the screen.
#include "ui/editor/editor.h"

#include <algorithm>

namespace {

// Strips the header and white flags from a level word, so that what remains can be compared as
// depth.
int LevelNumber(int level)
{
    return level & SC_FOLDLEVELNUMBERMASK;
}

}  // namespace

// Both arrays change size together, so testing m_hidden alone is enough. Entries added by growth
// start as shown and expanded.
void CCodeEditor::SyncLineFlags()
{
    size_t lines = m_doc.LineCount();
    if (m_hidden.size() != lines) {
        m_hidden.resize(lines, 0);
        m_contracted.resize(lines, 0);
    }
}

int CCodeEditor::LastChild(int line, int level)
{
    if (line < 0 || line >= m_doc.LineCount())
        return line;
    EnsureStyled(m_doc.LineStart(line + 1));
    int own = level < 0 ? LevelNumber(m_doc.GetLevel(line)) : LevelNumber(level);
    int last = line;
    for (int l = line + 1; l < m_doc.LineCount(); ++l) {
        // Levels come from styling, so it must run ahead of the walk; the extra 4096 saves a call
        // per line.
        if (l + 1 < m_doc.LineCount() && m_doc.LineStart(l + 1) > m_doc.EndStyled())
            EnsureStyled(m_doc.LineStart(l + 1) + 4096);
        // Blank lines belong to the fold whatever their level; a header
        // the lexer marks white (the line above a "{" line) holds text.
        int lv = m_doc.GetLevel(l);
        const bool blank = (lv & SC_FOLDLEVELWHITEFLAG) && !(lv & SC_FOLDLEVELHEADERFLAG);
        if (!blank && LevelNumber(lv) <= own)
            break;
        last = l;
    }
    return last;
}

// The parent is the nearest header above with a strictly lower number, so sibling headers are
// passed over; -1 means there is none.
int CCodeEditor::FoldParent(int line)
{
    if (line <= 0 || line >= m_doc.LineCount())
        return -1;
    EnsureStyled(m_doc.LineStart(line + 1));
    int own = LevelNumber(m_doc.GetLevel(line));
    for (int l = line - 1; l >= 0; --l) {
        int lv = m_doc.GetLevel(l);
        if ((lv & SC_FOLDLEVELHEADERFLAG) && LevelNumber(lv) < own)
            return l;
    }
    return -1;
}

void CCodeEditor::ShowLines(int first, int last, bool show)
{
    SyncLineFlags();
    first = std::max(0, first);
    last = std::min(last, m_doc.LineCount() - 1);
    for (int l = first; l <= last; ++l)
        m_hidden[l] = show ? 0 : 1;
    UpdateScrollBars();
    Redraw();
}

void CCodeEditor::ToggleFold(int line)
{
    SyncLineFlags();
    if (line < 0 || line >= m_doc.LineCount())
        return;
    EnsureStyled(m_doc.LineStart(line + 1));
    if (!(m_doc.GetLevel(line) & SC_FOLDLEVELHEADERFLAG))
        return;
    int last = LastChild(line);
    if (!m_contracted[line]) {
        m_contracted[line] = 1;
        for (int l = line + 1; l <= last; ++l)
            m_hidden[l] = 1;
        // A caret inside the lines just hidden moves to the end of the header, and the selection
        // collapses with it.
        int caretLine = m_doc.LineFromPosition(m_caret);
        if (caretLine > line && caretLine <= last) {
            int pos = m_doc.LineEnd(line);
            m_caret = m_anchor = pos;
        }
    } else {
        m_contracted[line] = 0;
        // Children of folds that stay shut stay hidden.
        for (int l = line + 1; l <= last; ++l) {
            m_hidden[l] = 0;
            if (m_contracted[l] && (m_doc.GetLevel(l) & SC_FOLDLEVELHEADERFLAG)) {
                int inner = LastChild(l);
                for (int k = l + 1; k <= inner; ++k)
                    m_hidden[k] = 1;
                l = inner;
            }
        }
    }
    // Folding changes the number of display lines, so the top line is clamped afresh.
    SetTopLine(m_topLine);
    UpdateScrollBars();
    Redraw();
}

void CCodeEditor::EnsureLineVisible(int line)
{
    SyncLineFlags();
    if (line < 0 || line >= m_doc.LineCount() || !m_hidden[line])
        return;
    for (int parent = FoldParent(line); parent >= 0; parent = FoldParent(parent))
        if (m_contracted[parent])
            ToggleFold(parent);
    // ShowLines can hide a line without any contracted parent, so the flag is also cleared
    // directly.
    m_hidden[line] = 0;
}

int CCodeEditor::DisplayLineCount() const
{
    int count = m_doc.LineCount();
    for (size_t l = 0; l < m_hidden.size() && l < static_cast<size_t>(m_doc.LineCount()); ++l)
        count -= m_hidden[l];
    return count;
}

int CCodeEditor::DocLineFromDisplay(int display) const
{
    int line = 0;
    for (int shown = -1; line < m_doc.LineCount(); ++line) {
        if (!LineVisible(line))
            continue;
        if (++shown == display)
            return line;
    }
    return m_doc.LineCount() - 1;
}

int CCodeEditor::DisplayFromDocLine(int line) const
{
    int display = line;
    for (int l = 0; l < line && l < static_cast<int>(m_hidden.size()); ++l)
        display -= m_hidden[l];
    return display;
}
