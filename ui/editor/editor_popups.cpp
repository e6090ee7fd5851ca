// The autocompletion list and the call tip: their state and keys. Both are
// drawn over the text by the painter (editor_paint.cpp).
#include "ui/editor/editor.h"

#include "ui/editor/wordchars.h"

#include <algorithm>
#include <cstring>

namespace {

// An entry's text without its "?N" picture suffix.
std::string EntryWord(const std::string& entry)
{
    // The search runs from the end, so a '?' inside the word survives: "ab?3" gives "ab", while
    // "ab?" and "a?b" come back whole because no pure number follows the mark.
    size_t mark = entry.rfind('?');
    if (mark == std::string::npos || mark + 1 >= entry.size())
        return entry;
    for (size_t n = mark + 1; n < entry.size(); ++n)
        if (entry[n] < '0' || entry[n] > '9')
            return entry;
    return entry.substr(0, mark);
}

constexpr int kAutoCRows = 7;

}  // namespace

void CCodeEditor::AutoCShow(int lenEntered, const char* list)
{
    m_autoc.items.clear();
    for (const char* p = list ? list : ""; *p;) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        if (p > start)
            m_autoc.items.emplace_back(start, p - start);
    }
    if (m_autoc.items.empty()) {
        AutoCCancel();
        return;
    }
    // The start is where the typed part of the word begins: with the caret at 10 and 3 characters
    // entered it is 7. Negative counts are taken as 0.
    m_autoc.startPos = std::max(0, m_caret - std::max(0, lenEntered));
    m_autoc.active = true;
    m_autoc.selected = 0;
    m_autoc.top = 0;
    AutoCFilter();
    // The filter may just have closed the list, so the active flag is tested again. The count is
    // of the items in the list, not of those that match.
    if (m_autoc.active && m_autocChooseSingle && m_autoc.items.size() == 1)
        AutoCComplete();
    Redraw();
}

void CCodeEditor::AutoCFilter()
{
    if (!m_autoc.active)
        return;
    std::string typed = m_doc.Range(m_autoc.startPos, m_caret);
    for (size_t n = 0; n < m_autoc.items.size(); ++n) {
        std::string word = EntryWord(m_autoc.items[n]);
        // compare() shortens its range to the word's length, so a word shorter than the typed text
        // simply does not match.
        bool match = m_autocIgnoreCase ? StartsWithNoCase(word, typed) : word.compare(0, typed.size(), typed) == 0;
        if (match) {
            m_autoc.selected = static_cast<int>(n);
            // Scrolls no further than needed: with top 0 and entry 9 selected, top becomes 9 - 7 +
            // 1 = 3 and the entry is the last visible row.
            m_autoc.top = std::clamp(m_autoc.top, std::max(0, m_autoc.selected - kAutoCRows + 1), m_autoc.selected);
            Redraw();
            return;
        }
    }
    // Nothing starts with what was typed: the list goes away.
    AutoCCancel();
}

void CCodeEditor::AutoCCancel()
{
    if (!m_autoc.active)
        return;
    m_autoc.active = false;
    m_autoc.items.clear();
    Redraw();
}

void CCodeEditor::AutoCComplete()
{
    if (!m_autoc.active || m_autoc.selected < 0 || m_autoc.selected >= static_cast<int>(m_autoc.items.size()))
        return;
    // The word is copied out first, since clearing the items destroys the entry it comes from.
    std::string word = EntryWord(m_autoc.items[m_autoc.selected]);
    int start = m_autoc.startPos;
    m_autoc.active = false;
    m_autoc.items.clear();
    m_doc.BeginUndoAction();
    m_doc.DeleteRange(start, std::max(0, m_caret - start));
    m_doc.InsertText(start, word.data(), static_cast<int>(word.size()));
    m_doc.EndUndoAction();
    SetSelection(start + static_cast<int>(word.size()), start + static_cast<int>(word.size()));
}

// Needs a list with at least one item, because clamping to 0..count - 1 is undefined for an empty
// one. The result tells whether the key was used up; the caret keys close the list but return
// false.
bool CCodeEditor::AutoCKey(int vk)
{
    int count = static_cast<int>(m_autoc.items.size());
    auto select = [&](int n) {
        m_autoc.selected = std::clamp(n, 0, count - 1);
        m_autoc.top = std::clamp(m_autoc.top, std::max(0, m_autoc.selected - kAutoCRows + 1), m_autoc.selected);
        Redraw();
        return true;
    };
    switch (vk) {
    case VK_UP: return select(m_autoc.selected - 1);
    case VK_DOWN: return select(m_autoc.selected + 1);
    case VK_PRIOR: return select(m_autoc.selected - kAutoCRows);
    case VK_NEXT: return select(m_autoc.selected + kAutoCRows);
    case VK_RETURN:
    case VK_TAB: AutoCComplete(); return true;
    case VK_ESCAPE: AutoCCancel(); return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END: AutoCCancel(); return false;
    default: return false;
    }
}

void CCodeEditor::CallTipShow(int pos, const char* text)
{
    m_callTip.active = text != nullptr;
    m_callTip.position = std::clamp(pos, 0, m_doc.Length());
    m_callTip.text = text ? text : "";
    // Each new tip starts without a highlight, so a caller must set the highlighted range after
    // showing the tip.
    m_callTip.hltStart = m_callTip.hltEnd = 0;
    Redraw();
}

void CCodeEditor::CallTipCancel()
{
    if (!m_callTip.active)
        return;
    m_callTip.active = false;
    Redraw();
}
