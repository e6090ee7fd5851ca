// An NDX index of a dBASE table (the dBASE III format): a header block of
// 512 bytes (root block, block count, key length, keys per block, key type,
// key entry size, unique flag, key expression) and a B-tree of 512-byte
// blocks, each a key count and entries {child block, record number, key};
// a block of the inner levels carries one more child than keys, each key
// being the last key below its child. Keys are kept in memory in order
// while the index is open; the file is written as a balanced tree when
// the index is created and again on Flush and Close when keys changed.
// While attached, the table's appends and rewrites keep the keys current
// (a deletion mark leaves its key in place, as in dBASE).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/dbase/ndxkey.h"

class CDbfFile;

class CNdxIndex {
public:
    CNdxIndex() = default;
    ~CNdxIndex() { Close(false); }
    CNdxIndex(const CNdxIndex&) = delete;
    CNdxIndex& operator=(const CNdxIndex&) = delete;

    // Builds the index of every record of the open table and writes the
    // file (-103 when it exists and overwrite is off). A unique index keeps
    // the first record of each key. Attaches the index to the table.
    int32_t Create(CDbfFile* table, const char* fileName, const char* expression, bool unique, bool overwrite);
    // Reads an index file of the table and attaches it: -104 when it does
    // not open, -117 for a block that is not part of a sound tree, -119 for
    // an expression the table cannot compute with the file's key length.
    int32_t Open(CDbfFile* table, const char* fileName);
    // Writes what changed, detaches from the table and closes; the file is
    // deleted with the flag.
    int32_t Close(bool deleteFile);
    int32_t Flush();
    bool IsOpen() const { return m_table != nullptr; }
    CDbfFile* Table() const { return m_table; }
    const std::string& FileName() const { return m_fileName; }
    const CNdxKeyExpression& Expression() const { return m_expression; }
    bool IsUnique() const { return m_unique; }
    int64_t KeyCount() const { return static_cast<int64_t>(m_keys.size()); }

    // Moves in key order, reading the record into the table's buffer: 0,
    // -100 past the end, -101 before the start.
    int32_t GetFirst();
    int32_t GetLast();
    int32_t GetNext();
    int32_t GetPrev();
    // The first key that begins with the text (character keys) or equals
    // the number (numeric keys; a text is read as a number, or as YYYYMMDD
    // for a date key): -115 with its record read; else -114 positioned on
    // the next greater key, or -100 when there is none.
    int32_t FindKey(const char* text);
    int32_t FindKey(double number);
    // The key at the index's position: its text (character keys) or number.
    std::string CurrentKeyText() const;
    double CurrentKeyNumber() const;

    // Called by the table around its writes. CanStore: -118 when a unique
    // index already holds the record's key under another record and the
    // write brings that key (an append, or a rewrite that changes it).
    int32_t CanStore(const std::string* before, const std::string& record, uint32_t number) const;
    void Added(const std::string& record, uint32_t number);
    void Changed(const std::string& before, const std::string& after, uint32_t number);
    void TableClosing();

private:
    struct Entry {
        std::string key;
        uint32_t record = 0;
    };
    struct Less {
        bool numeric = false;
        bool operator()(const Entry& a, const Entry& b) const;
    };
    using Keys = std::multiset<Entry, Less>;

    // Fills the key set from every record of the table.
    int32_t LoadTableKeys(CDbfFile* table);
    int32_t Write();
    int32_t ReadTree(void* file, uint32_t root, uint32_t blocks);
    int32_t Position(Keys::iterator at);
    void FollowTable();
    void Detach();

    CDbfFile* m_table = nullptr;
    std::string m_fileName;
    CNdxKeyExpression m_expression;
    bool m_unique = false;
    bool m_dirty = false;
    Keys m_keys;
    Keys::iterator m_current = m_keys.end();
};
