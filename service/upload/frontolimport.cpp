// The Frontol import of a pass: the save step (frontol__tranzt) and the
// stage step (the worker's staging table) of each transaction.
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "service/host/scriptrun.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/frontoltrans.h"

namespace {

CString Int(int32_t n)
{
    return IntToString(n);
}

}  // namespace

// A false answer comes from a failed save or goods lookup. A blank line is a success that touches
// none of the outputs. The date-time goes to last as soon as the line is parsed, whereas lastCount
// moves only after a copy is really saved.
bool CEQProcessKKM::ImportFrontolLine(const char* line, bool* found, CDateTime* last, int32_t* lastCount)
{
    if (IsBlankText(line))
        return true;
    FrontolTransaction t;
    ParseFrontolLine(line, &t);
    *last = t.dateTime;
    // With saving off this stays 0, and the staged row then carries identity 0 because it has no
    // saved copy.
    int32_t ident = 0;
    if (!m_entry.noSaveTrans) {
        bool skip = false;
        if (!SaveTransaction(t, &ident, &skip))
            return false;
        if (skip)
            return true;
        *lastCount = t.tranzCount;
    }
    return StageTransaction(t, ident, found);
}

// Starts at the table's current record, so the caller positions it first. The method calls itself
// for a shift close with stagingOnly set; that inner pass leaves each row before the save and the
// shift query, so the nesting ends there.
bool CEQProcessKKM::ImportFrontolTable(CTable& table, bool stagingOnly, bool* found, CDateTime* last,
                                       int32_t* lastCount)
{
    const FrontolColumns columns(table);
    const int count = table.GetRecCount();
    for (int row = table.GetRecNo(); row < count && row >= 0; row = table.Skip(1)) {
        if (IsStopRequested())
            return false;
        if (table.IsDeleted())
            continue;
        FrontolTransaction t;
        columns.Read(table, &t);
        *last = t.dateTime;
        if (stagingOnly) {
            // The row was read from frontol__tranzt, so the staged line keeps the identity of that
            // saved copy.
            if (!StageTransaction(t, t.identityColumn, found))
                return false;
            continue;
        }
        int32_t ident = 0;
        bool skip = false;
        if (!SaveTransaction(t, &ident, &skip))
            return false;
        if (skip)
            continue;
        *lastCount = t.tranzCount;
        // Other types are only saved here. Their staging waits until a 61 or 63 reads them back
        // from frontol__tranzt.
        if (t.tranzType != 61 && t.tranzType != 63)
            continue;
        // A shift close: the fiscal register's unposted transactions become
        // staged lines, in the order they were made.
        LogMessage("Найдена транзакция закрытия смены");
        // The SELECT and the later DELETE share this condition. It names no shift number, so
        // unposted rows of earlier shifts on the same fiscal register are taken as well.
        const CString where = "WHERE code= '' AND ic= 0 AND equipment = '" + SqlEscapeText(m_entry.code) +
                              "' AND\t\t\tecrNumber= " + Int(t.ecrNumber);
        // The order matters to the staging: a payment or cancellation changes rows already in the
        // staging table, so its goods lines must come first. Rows with equal TranzCount follow
        // their identities.
        const CString sql =
            "SELECT TranzCount, TranzDate, TranzTime, TranzHour, TranzType, POSNumber, ChequeNumber, Seller, "
            "WareCode, WareMark, AspectScheme, AspectValue1, AspectValue2, AspectValue3, AspectValue4, AspectValue5, "
            "Price, Quantity, Summ, PriceWD, SummWD, ChequeType, IsRet, ECRSession, Info, InfoStr, Currency, "
            "TranzCountRef, PrnOnECR, ECRNumber, PosID, PosNumb, Education, SummDiscPos, SummDiscRec, manager, "
            "CommentCode, DockIndCode, Restored, Saved, documentID, factor, countfills, countprints, orderpos, "
            "document_aschem, document_avalue1, document_avalue2, document_avalue3, document_avalue4, "
            "document_avalue5, document_state, document_isfiscal, document_client, barcode, identity_column\t"
            "FROM frontol__tranzt\t" +
            where + "\tORDER BY TranzCount, identity_column";
        CTable unposted;
        if (!unposted.CreateFromQuery(sql, m_database, nullptr, true))
            return LogError(unposted.GetErrorText() + " " + unposted.GetSqlText());
        const int rows = unposted.GetRecCount();
        LogMessage("Выбраны данные для формирования документов. " + Int(rows));
        unposted.GoTop();
        // The inner pass moves last and found but not lastCount, which keeps the number of the
        // shift close.
        if (!ImportFrontolTable(unposted, true, found, last, lastCount))
            return false;
        // Runs only after the inner pass has succeeded; a failure above leaves the saved rows in
        // place.
        if (m_entry.noSaveTrans)
            ExecuteLogged("DELETE FROM frontol__tranzt\t" + where);
        // Depends on the rows read, not on found, so a shift holding only payments sets it too.
        if (rows >= 1)
            m_staged = true;
    }
    return true;
}

bool CEQProcessKKM::SaveTransaction(const FrontolTransaction& t, int32_t* ident, bool* skip)
{
    *ident = 0;
    *skip = false;
    const CString code = SqlEscapeText(m_entry.code);
    const CString dateTime = t.DateTimeText();
    // Number 0 does not identify a transaction: such a line is inserted without looking for or
    // replacing an earlier copy.
    if (t.tranzCount != 0) {
        const CString key = "WHERE equipment= '" + code + "' AND\ttranzcount= " + Int(t.tranzCount) +
                            " AND\ttranztime= '" + dateTime + "'";
        // A copy that the posting has made into a document stays; the
        // transaction is not saved or staged again.
        CString posted;
        // COUNT(*) gives a row even when nothing matches, so a missing copy reads as 0 and not as
        // a failed query.
        if (!QueryText("SELECT COUNT(*) FROM frontol__tranzt\t" + key + " AND code <> ''", &posted))
            return false;
        if (TextToInt(posted) > 0) {
            ++m_skippedPosted;
            *skip = true;
            return true;
        }
        // Must precede the INSERT, since the new row has the same key and would be deleted with
        // the old one.
        if (!ExecuteLogged("DELETE FROM frontol__tranzt\t" + key))
            return false;
    }
    const CString sql = SaveInsertHead() + SaveValues(t);
    // The INSERT runs as a query because its OUTPUT clause returns a row.
    CTable result;
    if (!result.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(result.GetErrorText() + " " + result.GetSqlText());
    // The insert answers with the new row's identity; without it the
    // transaction is not known to be saved.
    const int column = result.GetFieldIndex("ident");
    if (column < 0 || result.GetRecCount() < 1)
        return LogError("Сервер не вернул идентификатор сохраненной транзакции " + Int(t.tranzCount) + " " + sql);
    result.GoTop();
    *ident = TextToInt(result.GetFieldText(column));
    return true;
}

bool CEQProcessKKM::StageTransaction(const FrontolTransaction& t, int32_t ident, bool* found)
{
    if (t.IsGoodsLine()) {
        if (!StageGoodsLine(t, ident))
            return false;
        *found = true;
        return true;
    }
    const CString sql = StageStatement(t);
    // Empty text means the transaction changes no staged rows, as with a cash payment.
    if (!sql.IsEmpty())
        ExecuteLogged(sql);
    return true;
}

bool CEQProcessKKM::StageGoodsLine(const FrontolTransaction& t, int32_t ident)
{
    StagedGoods goods;
    if (!ResolveGoods(t, &goods))
        return false;
    // A message does not stop the line; it is still staged below.
    if (!goods.message.IsEmpty())
        LogMessage(goods.message);
    ExecuteLogged(StagingInsertHead() + "\tVALUES " + StagingValues(t, ident, goods));
    // Batches later in the pass look here, through MayHoldCheque, to decide whether a payment or
    // cancellation needs a statement. Without this entry they could leave out the one meant for
    // this line. An entry too many costs just a statement that matches no rows.
    m_stagedCheques.insert(ChequeOf(t));
    return true;
}
