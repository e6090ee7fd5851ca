// Row blocks of a record set that reads its rows into value holders: the
// columns are bound to arrays of many rows, one SQLFetchScroll fills them,
// and each Move copies the next row into the holders. Every value comes
// back as the one-value-at-a-time reading gives it: NULLs as empty holders,
// texts and binaries longer than their element read whole with SQLGetData
// (on the row positioned with SQLSetPos when the block has several rows);
// a failed read of one value leaves it as that reading would, a row that
// cannot be positioned ends the rows with the driver's error.
#include <algorithm>
#include <cstring>

#include "core/odbc/database.h"
#include "core/odbc/odbcdiag.h"
#include "core/odbc/recordset.h"
#include "core/odbc/rowblock.h"

bool CRecordset::StartBlocks()
{
    m_block.reset();
    if (!m_db || !m_db->m_rowBlocks || !m_hstmt || m_openType != kOpenForwardOnly || (m_options & kRsExtendedFetch) ||
        m_columnCount <= 0 || static_cast<int32_t>(m_holders.size()) != m_columnCount)
        return false;
    auto block = std::make_unique<CRowBlock>();
    block->columns.resize(static_cast<size_t>(m_columnCount));
    bool hasLong = false;  // a value may be longer than its element
    int64_t rowBytes = 0;
    for (int i = 0; i < m_columnCount; ++i) {
        const CValueHolder& h = m_holders[static_cast<size_t>(i)];
        RowBlockColumn& c = block->columns[static_cast<size_t>(i)];
        if (!h.data)
            return false;
        c.kind = h.kind;
        c.cType = h.cType;
        const int32_t size = m_columns[static_cast<size_t>(i)].columnSize;
        if (h.kind == kTargetString) {
            if (h.cType != SQL_C_CHAR)
                return false;
            c.piece = FirstValuePiece(size, m_chunkSize);
            c.width = c.piece + 1;
            hasLong = true;
        } else if (h.kind == kTargetBinary) {
            if (h.cType != SQL_C_BINARY)
                return false;
            c.piece = c.width = FirstValuePiece(size, m_chunkSize);
            hasLong = true;
        } else if (h.cType == SQL_C_CHAR || h.cType == SQL_C_BINARY) {
            // A caller's fixed buffer: cut as the driver cuts it.
            if (h.size <= 0)
                return false;
            c.width = h.size;
        } else {
            // Column-wise arrays of fixed types have the type's own stride.
            if (CTypeFixedSize(h.cType) == 0 || CTypeFixedSize(h.cType) != h.size)
                return false;
            c.width = h.size;
        }
        rowBytes += c.width + static_cast<int64_t>(sizeof(SQLLEN));
    }
    const DWORD extensions = m_db->GetDataExtensions();
    if (hasLong && !(extensions & SQL_GD_BOUND))
        return false;  // a cut value could not be read again
    int64_t rows =
        std::clamp<int64_t>(CRowBlock::kTargetBytes / std::max<int64_t>(rowBytes, 1), 1, CRowBlock::kMaxRows);
    if (hasLong && !(extensions & SQL_GD_BLOCK))
        rows = 1;  // SQLGetData only on a rowset of one row
    block->rows = static_cast<int32_t>(rows);
    block->positioned = rows > 1;
    block->status.assign(static_cast<size_t>(rows), SQL_ROW_NOROW);

    auto undo = [this] {
        SQLFreeStmt(m_hstmt, SQL_UNBIND);
        SQLSetStmtAttr(m_hstmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(m_hstmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_hstmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        return false;
    };
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(m_hstmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(m_hstmt, SQL_ATTR_ROW_STATUS_PTR, block->status.data(), 0)) ||
        !SQL_SUCCEEDED(SQLSetStmtAttr(m_hstmt, SQL_ATTR_ROWS_FETCHED_PTR, &block->fetched, 0)))
        return undo();
    for (int i = 0; i < m_columnCount; ++i) {
        RowBlockColumn& c = block->columns[static_cast<size_t>(i)];
        c.data.assign(static_cast<size_t>(c.width) * static_cast<size_t>(rows), 0);
        c.indicators.assign(static_cast<size_t>(rows), SQL_NULL_DATA);
        if (!SQL_SUCCEEDED(SQLBindCol(m_hstmt, static_cast<SQLUSMALLINT>(i + 1), static_cast<SQLSMALLINT>(c.cType),
                                      c.data.data(), c.width, c.indicators.data())))
            return undo();
    }
    m_block = std::move(block);
    return true;
}

bool CRecordset::OnlyTruncations()
{
    OdbcDiagRecord record;
    bool any = false;
    for (SQLSMALLINT i = 1; ReadDiagRecord(SQL_HANDLE_STMT, m_hstmt, i, &record); ++i) {
        if (std::strcmp(record.state, "01004") != 0)
            return false;
        any = true;
    }
    return any;
}

SQLRETURN CRecordset::FetchBlock()
{
    CRowBlock& b = *m_block;
    b.fetched = 0;
    b.current = 0;
    b.failRow = -1;
    SQLRETURN rc;
    do
        rc = SQLFetchScroll(m_hstmt, SQL_FETCH_NEXT, 0);
    while (rc == SQL_STILL_EXECUTING);
    if (rc == SQL_NO_DATA)
        return rc;
    if (b.fetched == 0)
        b.fetched = 1;  // a driver that leaves the count unset has filled the first row
    if (rc == SQL_SUCCESS)
        return rc;
    // Values cut to their element are read again whole when their row comes.
    if (rc == SQL_SUCCESS_WITH_INFO && OnlyTruncations())
        return SQL_SUCCESS;
    if (Check(rc))
        return SQL_SUCCESS;  // general warnings only
    // The rows before the first one in trouble come through; the failure
    // shows when the record set reaches that row.
    b.failCode = rc;
    b.failText = m_error;
    b.failRow = 0;
    if (rc == SQL_SUCCESS_WITH_INFO) {
        const int32_t n = static_cast<int32_t>(std::min<SQLULEN>(b.fetched, static_cast<SQLULEN>(b.rows)));
        int32_t warned = -1;
        for (int32_t r = 0; r < n; ++r) {
            const SQLUSMALLINT s = b.status[static_cast<size_t>(r)];
            if (s == SQL_ROW_ERROR) {
                b.failRow = r;
                warned = -1;
                break;
            }
            if (s == SQL_ROW_SUCCESS_WITH_INFO && warned < 0)
                warned = r;
        }
        if (warned >= 0)
            b.failRow = warned;
    }
    if (b.fetched <= static_cast<SQLULEN>(b.failRow))
        b.fetched = static_cast<SQLULEN>(b.failRow) + 1;
    return SQL_SUCCESS;
}

bool CRecordset::DeliverBlockRow(int32_t row)
{
    CRowBlock& b = *m_block;
    bool positioned = !b.positioned;
    auto position = [&] {
        if (positioned)
            return true;
        positioned = Check(SQLSetPos(m_hstmt, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE));
        return positioned;
    };
    for (int i = 0; i < m_columnCount; ++i) {
        const RowBlockColumn& c = b.columns[static_cast<size_t>(i)];
        CValueHolder& h = m_holders[static_cast<size_t>(i)];
        const SQLLEN ind = c.indicators[static_cast<size_t>(row)];
        const uint8_t* element = c.data.data() + static_cast<size_t>(row) * static_cast<size_t>(c.width);
        if (c.kind == kTargetString) {
            CString& out = *static_cast<CString*>(h.data);
            out.ResetStart();
            if (ind == SQL_NULL_DATA) {
                h.indicator = ind;
                out.Clear();
            } else if (ind >= 0 && ind <= c.piece) {
                h.indicator = ind;
                char* text = out.GetBufferSetLength(static_cast<int>(ind));
                if (text)
                    std::memcpy(text, element, static_cast<size_t>(ind));
                out.ReleaseBuffer(static_cast<int>(ind));
            } else if (position()) {
                ReadText(i, out, &h.indicator);
            } else {
                return false;
            }
        } else if (c.kind == kTargetBinary) {
            CBinary& out = *static_cast<CBinary*>(h.data);
            if (ind == SQL_NULL_DATA) {
                h.indicator = ind;
                out.ReleaseBuffer(0);
            } else if (ind >= 0 && ind <= c.piece) {
                h.indicator = ind;
                out.Assign(element, static_cast<int>(ind));
            } else if (position()) {
                ReadBinary(i, out, &h.indicator);
            } else {
                return false;
            }
        } else {
            h.indicator = ind;
            if (ind == SQL_NULL_DATA)
                std::memset(h.data, 0, static_cast<size_t>(h.size));
            else
                std::memcpy(h.data, element, static_cast<size_t>(c.width));
        }
    }
    return true;
}

void CRecordset::MoveInBlock(int32_t n, int16_t type)
{
    CRowBlock& b = *m_block;
    SQLRETURN rc = SQL_SUCCESS;
    ++b.current;
    if (b.current >= static_cast<int32_t>(b.fetched))
        rc = FetchBlock();
    bool ok = true;
    const bool withData = rc != SQL_NO_DATA;
    if (!withData) {
        ok = Check(rc);
    } else if (b.current == b.failRow) {
        m_error = b.failText;
        m_lastReturn = b.failCode;
        ok = m_lastOk = false;
    } else {
        m_lastReturn = SQL_SUCCESS;
        ok = m_lastOk = DeliverBlockRow(b.current);
    }
    m_fetched = withData ? 1 : 0;
    UpdatePosition(type, n, withData);
    if (withData)
        m_bof = m_eof = !ok;
}
