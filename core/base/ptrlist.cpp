/*
 * Links, unlinks and walks list nodes taken from a free list. NewNode refills that free list a
 * block at a time, and FreeNode puts unlinked nodes back on it, so the next insertion reuses the
 * latest one. Blocks go back to the heap only together, in RemoveAll, which also runs when the
 * last element leaves.
 */
#include "core/base/ptrlist.h"

#include <new>

CG_IMPLEMENT_DYNAMIC(CPtrList, CObject)

CPtrList::CPtrList(int blockSize) : m_blockSize(blockSize > 0 ? blockSize : 10) {}

CPtrList::~CPtrList()
{
    RemoveAll();
}

CPtrList::CNode* CPtrList::NewNode(CNode* prev, CNode* next)
{
    if (!m_free) {
        // One heap block: a link to the previous block, then the nodes.
        size_t bytes = sizeof(CNode) + sizeof(CNode) * static_cast<size_t>(m_blockSize);
        char* raw = static_cast<char*>(::operator new(bytes));
        Block* block = reinterpret_cast<Block*>(raw);
        block->prev = m_blocks;
        m_blocks = block;
        // Nodes start one node-size in so that they stay aligned; pushed in
        // reverse so that they are handed out in address order.
        CNode* nodes = reinterpret_cast<CNode*>(raw + sizeof(CNode));
        for (int i = m_blockSize - 1; i >= 0; --i) {
            nodes[i].pNext = m_free;
            m_free = &nodes[i];
        }
    }
    CNode* node = m_free;
    m_free = node->pNext;
    node->pPrev = prev;
    node->pNext = next;
    node->data = nullptr;
    ++m_count;
    return node;
}

// The node must already be unlinked. Freeing the last element deletes the blocks and this node
// with them, so nothing may read it afterwards.
void CPtrList::FreeNode(CNode* node)
{
    node->pNext = m_free;
    m_free = node;
    if (--m_count == 0)
        RemoveAll();
}

CPtrList::POSITION CPtrList::AddHead(void* p)
{
    CNode* node = NewNode(nullptr, m_head);
    node->data = p;
    if (m_head)
        m_head->pPrev = node;
    else
        m_tail = node;
    m_head = node;
    return node;
}

CPtrList::POSITION CPtrList::AddTail(void* p)
{
    CNode* node = NewNode(m_tail, nullptr);
    node->data = p;
    if (m_tail)
        m_tail->pNext = node;
    else
        m_head = node;
    m_tail = node;
    return node;
}

void CPtrList::RemoveAt(POSITION node)
{
    if (!node || m_count == 0)
        return;
    // For a single node both this test and the tail test hold, and head and tail both become null.
    if (node == m_head)
        m_head = node->pNext;
    else
        node->pPrev->pNext = node->pNext;
    if (node == m_tail)
        m_tail = node->pPrev;
    else
        node->pNext->pPrev = node->pPrev;
    FreeNode(node);
}

CPtrList::POSITION CPtrList::Find(void* p, POSITION after) const
{
    // Passing the previous hit as after steps on to the next duplicate.
    for (CNode* node = after ? after->pNext : m_head; node; node = node->pNext) {
        if (node->data == p)
            return node;
    }
    return nullptr;
}

void CPtrList::RemoveAll()
{
    while (m_blocks) {
        // Read before the delete, because the link lies inside the block.
        Block* prev = m_blocks->prev;
        ::operator delete(m_blocks);
        m_blocks = prev;
    }
    m_head = m_tail = nullptr;
    m_free = nullptr;
    m_count = 0;
}

void* CPtrList::GetNext(POSITION& pos) const
{
    if (!pos)
        return nullptr;
    void* data = pos->data;
    // Moves on before returning, so the caller may remove the element just returned and continue
    // the walk.
    pos = pos->pNext;
    return data;
}

void* CPtrList::GetPrev(POSITION& pos) const
{
    if (!pos)
        return nullptr;
    void* data = pos->data;
    pos = pos->pPrev;
    return data;
}

void* CPtrList::RemoveHead()
{
    if (!m_head)
        return nullptr;
    // Taken first, because RemoveAt releases the node's memory when it was the last one.
    void* data = m_head->data;
    RemoveAt(m_head);
    return data;
}

void* CPtrList::RemoveTail()
{
    if (!m_tail)
        return nullptr;
    void* data = m_tail->data;
    RemoveAt(m_tail);
    return data;
}

int CPtrList::GetBlockCount() const
{
    int n = 0;
    for (Block* b = m_blocks; b; b = b->prev)
        ++n;
    return n;
}
