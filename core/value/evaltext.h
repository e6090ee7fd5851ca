// CEvalText: the text of a string value, shared by the values that copy it.
//
// Copying a string value takes a reference to its text instead of copying
// the characters; a value about to change a text that other values hold
// first makes its own copy (copy on write). A text bound to a table or
// cursor field is pinned: the binding writes into it in place, so copies of
// the value always copy its characters. Fixed-length texts and texts read
// from a start offset are never shared either.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/text/cstring.h"

class CEvalText : public CString {
public:
    CEvalText() = default;
    CEvalText(const CEvalText&) = delete;
    CEvalText& operator=(const CEvalText&) = delete;

    // A new empty text with one reference: one that a value of this thread
    // gave back (its buffer kept), else a new one.
    static CEvalText* Make();
    // A new text holding n bytes (NULs included).
    static CEvalText* Make(const char* bytes, int n);
    // A new text holding what the copy of a CString holds: its bytes from
    // the start of its buffer.
    static CEvalText* Make(const CString& text) { return Make(text.GetData(), text.GetLength()); }

    // Every string payload of a value is a CEvalText.
    static CEvalText* Of(CString* text) { return static_cast<CEvalText*>(text); }
    static const CEvalText* Of(const CString* text) { return static_cast<const CEvalText*>(text); }

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Gives a reference back; after the last one the text is kept for the
    // next Make of this thread, or deleted.
    void Release()
    {
        // The only holder: nobody else can take a reference any more, so
        // the locked decrement is not needed (most temporaries end here).
        if (m_refs.load(std::memory_order_acquire) == 1 || m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Recycle(this);
    }
    bool IsShared() const { return m_refs.load(std::memory_order_acquire) > 1; }
    // Whether a copy of its value may take a reference instead of a copy.
    bool IsShareable() const { return !m_pinned && !IsFixedLength() && GetStartOffset() == 0; }

    bool m_pinned = false;

private:
    static void Recycle(CEvalText* text);

    std::atomic<int32_t> m_refs{1};
};
