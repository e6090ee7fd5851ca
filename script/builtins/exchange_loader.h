// Loading of exchange data into the database (LOADDATA): each top-level
// object the data reader completes is written at once in a transaction of
// its own: its row is found by its identification condition, deleted and
// inserted again or updated, its child tables written against it, and the
// actions of its fields and of the object run. Any failure rolls the
// object back; objects written before stay.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "script/builtins/exchange_format.h"

class CDatabase;
class CEvaluate;

class CExchangeLoader : public CExchangeUploader {
public:
    CExchangeLoader(CEvaluate& evaluator, CDatabase* database) : m_evaluator(evaluator), m_database(database) {}

    bool UploadObject(CExchangeDataNode& node, CString& error) override;

    // The SQL literal of a data node by its description's value type.
    static CString SqlValueText(const CExchangeDataNode& node);

private:
    bool UploadChildTable(CExchangeDataNode& parent, CExchangeDataNode& node, int32_t parentIdentity, CString& error);
    bool WriteObject(CExchangeDataNode& node, CString& error);
    // CompleteChildren, the result fields, the column types, the defaults,
    // expressions and value checks, and the row's own check.
    bool PrepareRow(CExchangeDataNode& node, CString& error);
    void ApplyResultFields(CExchangeDataNode& node);
    bool ResolveColumnTypes(CExchangeDataNode& node, CString& error);
    void FillFields(CExchangeDataNode& node);
    void SetFieldVariable(const CExchangeDataNode& node);
    // Runs the actions of the data fields, then the row's own.
    void RunActions(CExchangeDataNode& node);
    bool OpenRowContext(const CExchangeDescNode& description, const CString& table, int32_t identity, CString& error);

    // Statements: false with the error text, a blank and the statement.
    bool Execute(const CString& sql, CString& error);
    // The first column of the first row as an integer (0 without a row);
    // with a column name, that column when the result has it.
    bool QueryInt(const CString& sql, const char* column, int32_t& out, CString& error);

    CEvaluate& m_evaluator;
    CDatabase* m_database;
};
