// Page nodes of an NDX index held in memory, with a free list for reuse.
#include <cstring>

#include "core/tables/tablendx.h"
#include "platform/kernel/trynew.h"

CTableNDX::MemNode* CTableNDX::AllocNode()
{
    MemNode* node = m_freeNodes;
    if (node) {
        m_freeNodes = node->next;
        ++m_nodeReuses;
    } else {
        node = TryNew<MemNode>();
        if (!node)
            return nullptr;
        ++m_nodeAllocations;
    }
    std::memset(node, 0, sizeof(MemNode));
    return node;
}

CTableNDX::MemNode* CTableNDX::FreeNodeChain(MemNode* first, bool free)
{
    if (free) {
        // Nothing of a released chain may be handed back: null.
        for (MemNode* node = first; node;) {
            MemNode* next = node->next;
            if (node == m_freeNodes)  // the free list itself is being released
                m_freeNodes = nullptr;
            delete node;
            node = next;
        }
        return nullptr;
    }
    MemNode* last = nullptr;
    if (!first)
        return nullptr;
    MemNode** end = &m_freeNodes;
    while (*end)
        end = &(*end)->next;
    *end = first;
    for (last = first; last->next; last = last->next) {
    }
    return last;
}

int32_t CTableNDX::GetNodeChild(int n, const MemNode* node) const
{
    if (!node || n < 0 || n >= node->count)
        return 0;
    size_t at = 4 + static_cast<size_t>(n) * static_cast<size_t>(m_keyLength + 8);
    if (at + 4 > sizeof node->page)
        return 0;
    int32_t child;
    std::memcpy(&child, node->page + at, 4);
    return child;
}
