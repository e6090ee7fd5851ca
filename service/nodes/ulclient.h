// CTRMKULClient: loads one received node file into the database: deletions
// first as they come, every row replaced or inserted with the triggers
// switched off, one transaction per row (a table sent whole: one for the
// table, its old rows deleted in it), child rows linked to the new
// identities of their parents; then records up to when this node holds the
// sender's data. Runs on its caller's thread and connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

class CDatabase;
class CRMKDataReader;
class JsonVariableStore;
struct TableFieldDescriptor;

// The new identities of the rows being loaded, one level per table (at most
// 10), numbered in the order the tables were first registered.
class CRMKIdentityMap {
public:
    static constexpr int kLevels = 10;
    void Register(const char* table);
    void SetRid(const char* table, const char* rid);
    void SetIdentity(const char* table, int32_t identity);
    void Reset() { m_count = 0; }
    int GetCount() const { return m_count; }
    // Level 1 is the first registered table; 0 when there is no such level.
    int32_t GetIdentity(int level) const { return level >= 1 && level <= m_count ? m_levels[level - 1].identity : 0; }

private:
    int Find(const char* table) const;
    struct Level {
        CString table;
        CString rid;
        int32_t identity = 0;
    };
    Level m_levels[kLevels];
    int m_count = 0;
};

struct CRMKLoadRecord {
    CDatabase* database = nullptr;
    CString ownCode;
    CString path;
    CString logFileName;
};

class CTRMKULClient {
public:
    explicit CTRMKULClient(const CRMKLoadRecord& record);
    virtual ~CTRMKULClient() = default;

    bool Load();
    bool HasError() const { return m_error; }
    // The server's stop request: the load ends before its next step.
    void RequestStop() { m_error = true; }
    const CString& GetErrorText() const { return m_errorText; }
    const CString& GetSender() const { return m_sender; }
    const CDateTime& GetFirstDate() const { return m_first; }
    const CDateTime& GetSecondDate() const { return m_second; }

    // Runs sql; with a table name as a query whose column ident gives the
    // table's new identity. Statements held back for the next round trip go
    // first; commitAfter (the row's end) goes last in the same round trip.
    bool ExecuteLoadStatement(const char* table, const CString& sql, const char* commitAfter = nullptr);
    bool ClearTable(const char* table);
    bool LoadTableRows(CRMKDataReader& reader);
    bool ApplyDeletions(CRMKDataReader& reader);
    bool LoadRow(const char* table, const JsonVariableStore& row, bool deleteFirst);
    bool BuildRowStatements(const char* table, const JsonVariableStore& row, CString& insert, CString& remove);
    // The column list, value list and converted rid of a row; false when the
    // table has no layout or a value cannot be written (then with the error).
    bool BuildRowParts(const char* table, const JsonVariableStore& row, CString& columns, CString& values,
                       CString& rid);
    // False (with the error text) for a value that cannot be written: a
    // number column holding no number.
    bool ConvertValue(const char* table, const TableFieldDescriptor& field, const char* value, CString& sql);
    bool SetExchangeDateIn(const CDateTime& date, const char* column = "exchangedate_in");

private:
    CString InsertStatement(const char* table, const CString& columns, const CString& values) const;
    // Childless rows of a table sent whole wait in a group and are written
    // by one INSERT in one transaction; a group that fails is written again
    // row by row, so that what stays and what is reported is as if each row
    // had gone alone.
    bool GroupRow(const char* table, const JsonVariableStore& row);
    bool FlushRowGroup();
    void LogError(const char* text);
    void LogMessage(const char* text);
    bool Fail(const CString& text);

    CDatabase* m_database;
    bool m_error = true;
    CString m_path;
    CString m_sender;
    CString m_ownCode;
    CString m_logFileName;
    CDateTime m_first;
    CDateTime m_second;
    CString m_errorText;
    CRMKIdentityMap m_identities;
    // The server takes a row's statements as one batch (one round trip):
    // the row's start and its DELETE wait in m_pending for its INSERT.
    bool m_batch = false;
    bool m_pendingBegin = false;
    CString m_pending;
    // The row's end travels with its INSERT: set while a row has no children
    // and deletes nothing first (an INSERT without identity then leaves
    // nothing to roll back).
    const char* m_commitWithInsert = nullptr;
    bool m_committed = false;
    // A table sent whole: its DELETE and every row of it are one
    // transaction, opened by ClearTable and committed by LoadTableRows.
    bool m_tableTransaction = false;
    CString m_groupTable;
    CString m_groupColumns;
    CString m_groupValues;
    std::vector<CString> m_group;  // each row's own INSERT
};
