// Doubly linked list of untyped pointers. Nodes are carved from blocks so
// that adding and removing elements rarely touches the heap. The list never
// owns what the pointers point to.
#pragma once

#include <cstdint>

#include "core/base/object.h"

class CPtrList : public CObject {
    CG_DECLARE_DYNAMIC(CPtrList)

public:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        void* data;
    };
    // A position in the list is its node.
    using POSITION = CNode*;

    // blockSize: nodes per heap block (values below 1 take the usual 10).
    explicit CPtrList(int blockSize = 10);
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;
    ~CPtrList() override;

    // Link a new node holding p at the head or tail; return it.
    POSITION AddHead(void* p);
    POSITION AddTail(void* p);
    // Unlinks the node; the last removal releases every block.
    // A null position is ignored.
    void RemoveAt(POSITION node);
    // First node holding p, searched after `after` (from the head when null).
    POSITION Find(void* p, POSITION after = nullptr) const;
    // Releases every block; the list becomes empty.
    void RemoveAll();

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    POSITION GetHeadPosition() const { return m_head; }
    POSITION GetTailPosition() const { return m_tail; }
    // Data of the head or tail (null when empty).
    void* GetHead() const { return m_head ? m_head->data : nullptr; }
    void* GetTail() const { return m_tail ? m_tail->data : nullptr; }
    // Data at pos; pos moves to the next (or previous) node.
    void* GetNext(POSITION& pos) const;
    void* GetPrev(POSITION& pos) const;
    // Unlink the head or tail node and return its data (null when empty).
    void* RemoveHead();
    void* RemoveTail();

    int GetBlockSize() const { return m_blockSize; }
    // Number of node blocks currently allocated.
    int GetBlockCount() const;

private:
    CNode* NewNode(CNode* prev, CNode* next);
    void FreeNode(CNode* node);

    struct Block {
        Block* prev;  // the nodes follow this link
    };

    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
    int32_t m_count = 0;
    CNode* m_free = nullptr;
    Block* m_blocks = nullptr;
    int32_t m_blockSize;
};
