// The databases a script opens beside the evaluator's main database
// (OPENCONNECTION and the like): numbered in the order they were opened,
// the numbers valid while the evaluator lives (breaking one empties its
// slot, never reused); the number that is current and the one a broken
// current number falls back to; QUERY's record set; and the data
// connection of branch queries. The evaluator's operations that also need
// its main database live in named_connections.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CDatabase;
class CRecordset;
class CDataConnection;

class CEvalConnectionList {
public:
    struct Slot {
        std::unique_ptr<CDatabase> database;  // null for a broken slot
        int32_t id = 0;
    };
    using Slots = std::vector<Slot>;

    CEvalConnectionList();
    ~CEvalConnectionList();  // QUERY's record set first, then the databases
    CEvalConnectionList(const CEvalConnectionList&) = delete;
    CEvalConnectionList& operator=(const CEvalConnectionList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(m_slots.size()); }
    // The open database of a number; null for a broken slot or a number
    // outside the list.
    CDatabase* At(int32_t number) const
    {
        return number >= 0 && number < Count() ? m_slots[static_cast<size_t>(number)].database.get() : nullptr;
    }
    int32_t IdAt(int32_t number) const { return At(number) ? m_slots[static_cast<size_t>(number)].id : 0; }
    // Appends an open database (owned from now on) with a new id; its number.
    int32_t Add(std::unique_ptr<CDatabase> database);
    // A new id (the main database's takes one too).
    int32_t NewId() { return ++m_lastId; }
    // Makes the number current (one outside the list: -1, the main
    // database); the previous current number.
    int32_t Select(int32_t number);
    // Deletes the number's database (QUERY's record set first when it reads
    // it) and empties its slot; breaking the current number selects the
    // fallback number.
    void Break(int32_t number);
    // Breaks every connection and empties the list.
    void DropAll();
    // Exchanges the connections with a saved list (the current and
    // fallback numbers stay).
    void Swap(Slots& saved) { m_slots.swap(saved); }

    // QUERY's record set over the database: the one kept when it reads that
    // database (closed for the next statement), else a new one; null when
    // memory fails.
    CRecordset* QueryRecordset(CDatabase* database);
    // The record set of the last QUERY, or null.
    CRecordset* LastQuery() const { return m_query.get(); }

    int32_t current = -1;   // current connection number (-1: the main database)
    int32_t fallback = -1;  // selected when the current one breaks
    // The evaluator's data connection for branch queries; not owned.
    CDataConnection* dataConnection = nullptr;
    // The main database's id and the database it was given for.
    int32_t mainId = 0;
    const CDatabase* mainIdDatabase = nullptr;

private:
    Slots m_slots;
    int32_t m_lastId = 0;
    std::unique_ptr<CRecordset> m_query;
};
