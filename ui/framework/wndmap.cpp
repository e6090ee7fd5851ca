/*
 * Pairs a handle with at most one object, and an object with at most one handle, by editing two
 * sorted vectors together. Insert clears old pairs through RemoveHandle and RemoveObject, then
 * puts the new pair where the bisection helpers point. Those helpers take no lock, so they must be
 * called with it held; the lock is recursive because Insert calls methods that take it again.
 */
#include "ui/framework/wndmap.h"

#include <algorithm>
#include <functional>

namespace {

// Null before any constructor runs, so Get can already be called while other static objects are
// being built.
CGWndMap* g_map = nullptr;
CGWndMap g_theMap;

}  // namespace

CGWndMap::CGWndMap()
{
    // The first map constructed becomes the process's map; a later one does not replace it, and
    // its destructor leaves the pointer alone.
    if (!g_map)
        g_map = this;
}

CGWndMap::~CGWndMap()
{
    if (g_map == this)
        g_map = nullptr;
}

CGWndMap* CGWndMap::Get()
{
    return g_map;
}

void CGWndMap::Reserve(size_t count)
{
    if (count > m_byHandle.capacity()) {
        // Rounds up to a full hundred: 1 gives 100, 101 gives 200.
        size_t grown = (count + 99) / 100 * 100;
        m_byHandle.reserve(grown);
        m_byObject.reserve(grown);
    }
}

// Index of the first pair not below the key (bisection).
size_t CGWndMap::HandleIndex(HWND hWnd) const
{
    // std::less orders unrelated pointers reliably, which a plain < does not promise. The result
    // equals the size when no pair qualifies, so callers check the bound before they compare the
    // key.
    auto it = std::lower_bound(m_byHandle.begin(), m_byHandle.end(), hWnd,
                               [](const Pair& p, HWND h) { return std::less<HWND>()(p.hWnd, h); });
    return static_cast<size_t>(it - m_byHandle.begin());
}

size_t CGWndMap::ObjectIndex(const CGWnd* wnd) const
{
    auto it = std::lower_bound(m_byObject.begin(), m_byObject.end(), wnd,
                               [](const Pair& p, const CGWnd* w) { return std::less<const CGWnd*>()(p.wnd, w); });
    return static_cast<size_t>(it - m_byObject.begin());
}

void CGWndMap::Insert(HWND hWnd, CGWnd* wnd)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!hWnd || !wnd)
        return;
    bool handleFound = Lookup(hWnd) != nullptr;
    bool objectFound = LookupObject(wnd) != nullptr;
    if (handleFound && objectFound)
        return;
    if (objectFound)
        RemoveObject(wnd);
    if (handleFound)
        RemoveHandle(hWnd);
    Reserve(m_byHandle.size() + 1);
    // The positions are computed only now because the removals above shift the elements.
    m_byHandle.insert(m_byHandle.begin() + static_cast<std::ptrdiff_t>(HandleIndex(hWnd)), Pair{hWnd, wnd});
    m_byObject.insert(m_byObject.begin() + static_cast<std::ptrdiff_t>(ObjectIndex(wnd)), Pair{hWnd, wnd});
}

void CGWndMap::RemoveHandle(HWND hWnd)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    size_t i = HandleIndex(hWnd);
    if (i >= m_byHandle.size() || m_byHandle[i].hWnd != hWnd)
        return;
    // Taken out before the erase, which moves another pair into this slot or leaves it past the
    // end.
    CGWnd* wnd = m_byHandle[i].wnd;
    m_byHandle.erase(m_byHandle.begin() + static_cast<std::ptrdiff_t>(i));
    size_t j = ObjectIndex(wnd);
    if (j < m_byObject.size() && m_byObject[j].wnd == wnd)
        m_byObject.erase(m_byObject.begin() + static_cast<std::ptrdiff_t>(j));
}

void CGWndMap::RemoveObject(const CGWnd* wnd)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    size_t j = ObjectIndex(wnd);
    if (j >= m_byObject.size() || m_byObject[j].wnd != wnd)
        return;
    HWND hWnd = m_byObject[j].hWnd;
    m_byObject.erase(m_byObject.begin() + static_cast<std::ptrdiff_t>(j));
    size_t i = HandleIndex(hWnd);
    if (i < m_byHandle.size() && m_byHandle[i].hWnd == hWnd)
        m_byHandle.erase(m_byHandle.begin() + static_cast<std::ptrdiff_t>(i));
}

CGWnd* CGWndMap::Lookup(HWND hWnd) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    size_t i = HandleIndex(hWnd);
    return i < m_byHandle.size() && m_byHandle[i].hWnd == hWnd ? m_byHandle[i].wnd : nullptr;
}

HWND CGWndMap::LookupObject(const CGWnd* wnd) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    size_t j = ObjectIndex(wnd);
    return j < m_byObject.size() && m_byObject[j].wnd == wnd ? m_byObject[j].hWnd : nullptr;
}
