/*
 * Turns rows of escaped values into INSERT statements and sends them in batches to the bound
 * database. Add collects rows until a limit is reached, Flush sends and empties the batch, and
 * Finish must come last to send the remainder. A failed batch is repeated row by row to find the
 * failing one.
 */
#include "calvex/hostsql.h"

#include <cstring>

#include "core/text/charclass.h"

namespace {

constexpr size_t kBatchRows = 500;
constexpr size_t kBatchBytes = 1 << 20;

}  // namespace

bool IsHostTableName(const char* name)
{
    if (!name || !*name || std::strlen(name) > 100)
        return false;
    // A dotted name such as dbo.t fails here, whatever IsNameChar says of the dot.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (!IsNameChar(*p) || *p == '.' || *p == '@' || *p == '#')
            return false;
    return true;
}

CHostInsertBatch::CHostInsertBatch(const CString& table, const CString& fieldList)
    : m_head("INSERT INTO " + table + " (" + fieldList + ") VALUES ")
{}

bool CHostInsertBatch::Add(const std::vector<CString>& values)
{
    CString row = "(";
    for (size_t j = 0; j < values.size(); ++j) {
        row += j ? ", '" : "'";
        row += values[j];
        row += "'";
    }
    row += ")";
    m_bytes += static_cast<size_t>(row.GetLength());
    m_rows.push_back(std::move(row));
    // The 500th row, or the one that brings the rows' text to 1048576 bytes, sends the batch, so
    // false can concern an earlier row.
    return m_rows.size() < kBatchRows && m_bytes < kBatchBytes ? true : Flush();
}

bool CHostInsertBatch::Finish()
{
    return m_rows.empty() || Flush();
}

CString CHostInsertBatch::RowStatement(size_t row) const
{
    return m_head + m_rows[row];
}

bool CHostInsertBatch::Flush()
{
    bool ok = true;
    if (m_rows.size() == 1) {
        ok = CalvexRunStatement(RowStatement(0), false);
        if (!ok)
            m_failed = RowStatement(0);
    } else {
        CString all = m_head;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (i)
                all += ", ";
            all += m_rows[i];
        }
        if (!CalvexRunStatement(all, false)) {
            // If every row passes alone, ok stays true and the batch counts as sent.
            for (size_t i = 0; i < m_rows.size() && ok; ++i) {
                ok = CalvexRunStatement(RowStatement(i), false);
                if (!ok)
                    m_failed = RowStatement(i);
            }
        }
    }
    m_rows.clear();
    m_bytes = 0;
    return ok;
}
