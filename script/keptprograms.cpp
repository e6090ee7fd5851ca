/*
 * A least-recently-used cache: a list owns the programs in order of use, and a hash index finds
 * them by text.
 */
#include "script/keptprograms.h"

#include "script/tokens.h"

CKeptPrograms::CKeptPrograms() = default;

CKeptPrograms::~CKeptPrograms() = default;

CKeptPrograms::Kept* CKeptPrograms::Find(std::string_view text)
{
    const auto found = m_index.find(text);
    if (found == m_index.end())
        return nullptr;
    // Splicing moves the node without invalidating its iterator, so the index stays right.
    if (found->second != m_order.begin())
        m_order.splice(m_order.begin(), m_order, found->second);
    return &*found->second;
}

// Call after Find returned null. If all kept programs are running, the store grows past kCapacity.
CKeptPrograms::Kept& CKeptPrograms::Add(std::string_view text, std::unique_ptr<CEvalProgram> program)
{
    // A program that is running (the text runs inside itself) stays.
    for (auto it = m_order.end(); m_order.size() >= kCapacity && it != m_order.begin();) {
        --it;
        if (it->program->m_activeRuns > 0)
            continue;
        // Goes before the list node, whose text the key views.
        m_index.erase(std::string_view(it->text));
        it = m_order.erase(it);
    }
    m_order.push_front(Kept{std::string(text), std::move(program)});
    m_index[std::string_view(m_order.front().text)] = m_order.begin();
    return m_order.front();
}
