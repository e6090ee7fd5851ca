// The process-wide map from window handles to window objects. Pairs are
// kept twice, sorted by handle and sorted by object, and found by
// bisection: the window procedure looks an object up for every message.
// While the map does not exist (before its construction and after its
// destruction at the end of the process) lookups answer nothing and
// changes do nothing. A lock guards it: a window object whose deletion
// waits for a worker (a report view whose run still goes) leaves the map
// on that worker's thread.
#pragma once

#include "platform/window/winuser.h"

#include <mutex>
#include <vector>

class CGWnd;

class CGWndMap {
public:
    CGWndMap();
    ~CGWndMap();
    CGWndMap(const CGWndMap&) = delete;
    CGWndMap& operator=(const CGWndMap&) = delete;

    // The process's map; null while it does not exist.
    static CGWndMap* Get();

    // Enters the pair. When both the handle and the object are in the map
    // already nothing changes; otherwise an old pair of either is removed
    // first.
    void Insert(HWND hWnd, CGWnd* wnd);
    void RemoveHandle(HWND hWnd);
    void RemoveObject(const CGWnd* wnd);
    CGWnd* Lookup(HWND hWnd) const;
    HWND LookupObject(const CGWnd* wnd) const;
    int Count() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return static_cast<int>(m_byHandle.size());
    }

private:
    struct Pair {
        HWND hWnd;
        CGWnd* wnd;
    };
    // Grows the capacity in steps of 100 pairs.
    void Reserve(size_t count);
    size_t HandleIndex(HWND hWnd) const;
    size_t ObjectIndex(const CGWnd* wnd) const;

    std::vector<Pair> m_byHandle;
    std::vector<Pair> m_byObject;
    mutable std::recursive_mutex m_lock;
};
