// CTableNDX: an index file (".ndx") over a local table: a B-tree of keys
// with the table's record numbers, in 512-byte nodes. Node 0 is the header;
// every other node holds a key count and entries of (left child, record
// number, key). An interior key is the greatest key of the subtree on its
// left; keys ascend, equal keys by record number.
//
// A key is a field of the table or an expression over the record. The
// expression language evaluates expressions through CKeyEvaluator;
// CSimpleKeyEvaluator stands in for it with field names, literals and
// arithmetic.
#pragma once

#include <cstdint>
#include <vector>

#include "core/files/file.h"
#include "core/text/cstring.h"

class CTable;
class CRecord;
class CEvalValue;

// Result codes of index operations (the Russian texts: IndexErrorText).
enum : int32_t {
    kNdxNoMoreKeys = -100,
    kNdxNoMemory = -102,
    kNdxFileExists = -103,
    kNdxCannotOpen = -104,
    kNdxWriteError = -105,
    kNdxBadInsertPosition = -109,
    kNdxNotOpen = -111,
    kNdxSeekError = -112,
    kNdxReadError = -113,
    kNdxKeyNotFound = -114,
    kNdxKeyFound = -115,
    kNdxBadKey = -116,
    kNdxNodeMissing = -117,
    kNdxDuplicateKey = -118,
    kNdxBadExpression = -119,
    kNdxBadNodeNumber = -122,
    kNdxNodeFull = -123,
    kNdxNoSeparator = -126,
};

// The text of an index result code; "" for codes it does not know.
const char* IndexErrorText(int code);

// Evaluates a key expression over a record of a table (its current record
// or the image of that record before a write). The expression language
// implements it; false when the expression cannot be evaluated.
class CKeyEvaluator {
public:
    virtual ~CKeyEvaluator() = default;
    virtual bool EvaluateKey(const char* expression, CTable* table, CRecord& record, CEvalValue& result) = 0;
};

// Expressions of field names (case-insensitive), numbers, 'text' or "text"
// literals, + - * / and parentheses. + joins texts; a number and a field
// of a numeric type are numbers.
class CSimpleKeyEvaluator : public CKeyEvaluator {
public:
    bool EvaluateKey(const char* expression, CTable* table, CRecord& record, CEvalValue& result) override;
};

class CTableNDX : public CFile {
    CG_DECLARE_DYNAMIC(CTableNDX)

public:
    static constexpr int32_t kNodeSize = 512;
    static constexpr int32_t kMaxKeyLength = 100;
    static constexpr int32_t kMaxExpression = 488;
    static constexpr int32_t kKeyTypeChar = 0;
    static constexpr int32_t kKeyTypeNumeric = 1;

    // The table is not owned; the evaluator is not owned and may be null.
    explicit CTableNDX(CTable* table, CKeyEvaluator* evaluator = nullptr);
    CTableNDX(const CTableNDX&) = delete;
    CTableNDX& operator=(const CTableNDX&) = delete;
    ~CTableNDX() override;

    // Creates the file (".ndx" is added to a name without a dot), adds a key
    // for every live record and attaches the index to the table. A key
    // length of 0 takes it from the field's value or the expression's result
    // for the current record. 1, or a negative code (the index is then
    // closed and its file removed).
    int Create(const char* name, const char* keyExpression, bool unique, bool overwrite, int keyLength = 0);
    // Opens an existing file, checks its header and attaches it. 1 or a
    // negative code.
    int Open(const char* name);
    // Detaches from the table and closes; deleteFile removes the file. 0.
    int Close(bool deleteFile);
    void Close() override { Close(false); }

    // Traversal; positionTable moves the table to the key's record. 0, or
    // -100 past either end, or an error.
    int GetFirstKey(bool positionTable = true);
    int GetNextKey(bool positionTable = true);
    int GetPrevKey(bool positionTable = true);
    // The last key under a node (0: the root).
    int GetLastKey(int32_t node = 0, bool positionTable = true);

    // Seeks the first key not below `key`, compared over `length` bytes (a
    // shorter text matches the keys it begins): -115 found, -114 a greater
    // key, -100 none left, or an error. The position is that entry.
    int FindKey(const void* key, int length, bool positionTable = true);
    int FindKeyDouble(double value);
    int FindKeyText(const char* text);

    // The key of the table's current record (8 bytes for a numeric index,
    // else key length + 1 bytes). 0 or a code.
    int GetCurrentKey(void* out);

    // Upkeep by the table's writes.
    // Builds the key of the current record, or of the image before the
    // write, into the key or the previous-key buffer.
    int BuildKey(bool forPreviousImage);
    void SaveKeys();
    void RestoreKeys();
    bool KeyChanged() const;
    // -115 when the key buffer's key is in the index.
    int FindCurrentKey();
    int DeleteKey(int32_t recordNumber, bool usePreviousKey);
    // Adds the key buffer's key for a record; -118 when a unique index has it.
    int AddKey(int32_t recordNumber);
    // Puts a key into the key buffer (zero-filled, cut to the key length).
    void SetKey(const void* key, int length);

    // Compares a with b over the key length (character keys: over the
    // shorter of it and `length`): 0 equal, 1 a greater, 2 a smaller, -1
    // when either key is missing.
    int CompareKeys(const void* a, const void* b, int length) const;

    // Page nodes held in memory: zeroed when handed out; entry n of the page
    // starts at 4 + n * (key length + 8).
    struct MemNode {
        MemNode* next;
        int32_t count;  // keys of the page
        uint8_t page[4096];
    };
    // The first node of the free list (a reuse) or a new one (an
    // allocation), zeroed; null when memory runs out.
    MemNode* AllocNode();
    // Appends the chain to the free list and returns its last node; with
    // free, releases every node of the chain instead and returns null.
    MemNode* FreeNodeChain(MemNode* first, bool free);
    // The child page number of entry n, 0 for no node or n outside the keys.
    int32_t GetNodeChild(int n, const MemNode* node) const;
    int32_t GetNodeReuses() const { return m_nodeReuses; }
    int32_t GetNodeAllocations() const { return m_nodeAllocations; }

    bool IsIndexOpen() const { return m_open; }
    int32_t GetRoot() const { return m_root; }
    int32_t GetNodesUsed() const { return m_nodesUsed; }
    int32_t GetKeyCounter() const { return m_keyCounter; }
    int32_t GetKeyLength() const { return m_keyLength; }
    int32_t GetKeysPerNode() const { return m_keysPerNode; }
    int32_t GetEntrySize() const { return m_entrySize; }
    int32_t GetKeyType() const { return m_keyType; }
    bool IsUnique() const { return m_unique; }
    bool IsNumeric() const { return m_keyType == kKeyTypeNumeric; }
    int32_t GetKeyFieldIndex() const { return m_keyField; }
    int32_t GetRecordNumber() const { return m_recNo; }
    const CString& GetExpression() const { return m_expression; }
    const uint8_t* GetKeyBuffer() const { return m_key.data(); }
    const uint8_t* GetPreviousKeyBuffer() const { return m_prevKey.data(); }
    CTable* GetTable() const { return m_table; }
    void SetEvaluator(CKeyEvaluator* evaluator) { m_evaluator = evaluator; }

    // The key and record number of the current entry (false without one).
    bool GetCurrentEntry(CString* key, int32_t* recordNumber) const;

private:
    MemNode* m_freeNodes = nullptr;
    int32_t m_nodeReuses = 0;
    int32_t m_nodeAllocations = 0;

    struct Node {
        int32_t number = 0;
        int32_t count = 0;
        int32_t pos = 0;  // position of the entry or child in use
        // The stored 512 bytes and room for one more entry while entries
        // are shifted (only the first 512 bytes are written).
        uint8_t data[kNodeSize + 8 + kMaxKeyLength + 4] = {};
    };

    // Nodes and the header.
    int ReadNode(int32_t number, Node& node);
    int WriteNode(Node& node);
    int WriteHeader();
    int WriteHeaderCounts();
    int CheckHeader(const uint8_t* header, int32_t fileLength);
    // Positioned reads and writes of the file; nodes read once are kept
    // (every write goes to the file at once and to the kept copy).
    bool ReadAt(int64_t offset, void* buffer, uint32_t n);
    bool WriteAt(int64_t offset, const void* buffer, uint32_t n);
    uint8_t* Entry(Node& node, int i) const { return node.data + 4 + i * m_stride; }
    const uint8_t* Entry(const Node& node, int i) const { return node.data + 4 + i * m_stride; }
    static int32_t ChildOf(const uint8_t* entry);
    static int32_t RecordOf(const uint8_t* entry);
    static bool IsLeaf(const Node& node);
    int32_t NewNodeNumber() { return m_nodesUsed++; }

    // Search: the chain from the root to a leaf at the first entry not below
    // the key (and, with a record number, not below the pair).
    int Descend(const uint8_t* key, int length, bool withRecord, int32_t recordNumber);
    int DescendEdge(int32_t from, bool last);
    int CompareEntry(const uint8_t* key, int length, bool withRecord, int32_t recordNumber, const uint8_t* entry) const;
    int Step(int direction);
    // Notes the current entry's record and moves the table there (walking:
    // a step of a walk in key order, read through the table's block cache).
    int Finish(int code, bool positionTable, bool walking = false);

    // Changes of the tree.
    int InsertEntry(const uint8_t* entry);
    int RemoveAt(size_t level);
    int RemoveChild(size_t level, int p);
    int UpdateSeparator(size_t level, const uint8_t* entry);
    void PutEntry(Node& node, int i, int32_t child, int32_t record, const uint8_t* key);
    void ShiftRight(Node& node, int i, int slots);
    void ShiftLeft(Node& node, int i, int slots);

    int BuildKeyInto(CRecord& record, uint8_t* out);
    int KeyLengthFromRecord(CRecord& record, bool* numeric);
    CString MakeFileName(const char* name) const;
    void ResetState();
    int Fail(int code);

    CTable* m_table;
    CKeyEvaluator* m_evaluator;
    CString m_expression;
    int32_t m_root = 0;
    int32_t m_nodesUsed = 0;
    int32_t m_keyCounter = 0;
    int32_t m_keyLength = 0;
    int32_t m_keysPerNode = 0;
    int32_t m_keyType = 0;
    int32_t m_entrySize = 0;
    int32_t m_stride = 0;  // bytes from one entry to the next: key length + 8
    bool m_unique = false;
    int32_t m_nodeSize = kNodeSize;
    int32_t m_keyField = -1;
    int32_t m_recNo = 0;
    bool m_open = false;
    bool m_attached = false;
    std::vector<Node> m_chain;  // root first; the last one is the current leaf
    std::vector<uint8_t> m_key, m_prevKey, m_savedKey, m_savedPrevKey;
    std::vector<uint8_t> m_cache;  // node k at k * 512
    std::vector<bool> m_cached;    // which nodes m_cache holds
    // Create: the keys of the table's live records, sorted and loaded
    // bottom-up (one by one when a numeric key is NaN). 0 or a code.
    int AddTableKeys();
    std::vector<uint32_t> SortedOrder(const uint8_t* entries, size_t n, size_t stride) const;
    int BulkLoad(const std::vector<uint8_t>& entries, const std::vector<uint32_t>& order);
    // While keys are added one by one during Create, nodes are written once
    // at the end (the file is not attached or seen before then).
    bool m_deferWrites = false;
    std::vector<bool> m_dirty;
    int FlushDeferred();
};
