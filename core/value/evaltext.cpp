// Texts of string values, kept per thread once their last value lets go of
// them, so that the next string made reuses the object and its buffer.
#include "core/value/evaltext.h"

#include <cstring>

namespace {

// Texts kept for reuse: small ones only.
constexpr int kSpareCount = 64;
constexpr int kSpareCapacity = 1024;

// Set when the thread's store is gone (at thread exit): texts given back
// later are deleted.
thread_local bool t_sparesGone = false;

struct CSpareTexts {
    CEvalText* items[kSpareCount];
    int count = 0;

    ~CSpareTexts()
    {
        t_sparesGone = true;
        while (count > 0)
            delete items[--count];
    }
};

thread_local CSpareTexts t_spares;

}  // namespace

CEvalText* CEvalText::Make()
{
    if (!t_sparesGone && t_spares.count > 0) {
        CEvalText* text = t_spares.items[--t_spares.count];
        text->m_refs.store(1, std::memory_order_relaxed);
        return text;
    }
    return new CEvalText();
}

CEvalText* CEvalText::Make(const char* bytes, int n)
{
    CEvalText* text = Make();
    text->AssignBytes(bytes, n);
    return text;
}

void CEvalText::Recycle(CEvalText* text)
{
    if (t_sparesGone || text->m_pinned || text->IsFixedLength() || text->GetCapacity() > kSpareCapacity ||
        t_spares.count >= kSpareCount) {
        delete text;
        return;
    }
    text->Clear();
    text->m_blockShift = 5;
    text->m_growthPercent = 0;
    t_spares.items[t_spares.count++] = text;
}
