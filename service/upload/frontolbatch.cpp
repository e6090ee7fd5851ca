// The Frontol import of many file lines at once: the saved copies of the
// lines are looked up in one query and deleted in one statement, the lines
// are saved in INSERTs of many rows, goods cards are read for all lines in
// one query, and the staging statements go to the server in a few texts of
// many statements, in an order of the same effect as the lines'; all inside
// one transaction.
// Any failure rolls the lines back and imports them one by one, which
// gives every line its own message and keeps the lines before a failing
// one, as the import of single lines does.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/odbc/database.h"
#include "core/odbc/preparedstatement.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "service/host/scriptrun.h"
#include "service/upload/documentgroup.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/frontoltrans.h"

namespace {

const char* const kRollback = "ROLLBACK TRANSACTION";

// Rows per prepared INSERT: longer ones measured no faster, and an INSERT
// of a batch's last few rows is prepared the sooner.
constexpr size_t kRowsPerInsert = 25;
// Statements of the staging step go to the server together up to about
// this length of text.
constexpr int kBatchTextLength = 16384;

// The saved copy of a transaction: its number and date-time. A line's
// statements name the time to the second.
std::string CopyKey(int32_t tranzCount, const CDateTime& when)
{
    return std::to_string(tranzCount) + "|" + std::to_string(when.date) + "|" + std::to_string(when.time);
}

CDateTime ToTheSecond(CDateTime when)
{
    when.time -= when.time % 1000;
    return when;
}

// Appends to a statement text that may grow long: its buffer grows by
// half at a time instead of block by block.
void Append(CString& list, const char* separator, const CString& item)
{
    list.m_growthPercent = 50;
    if (!list.IsEmpty())
        list += separator;
    list += item;
}

// Adds a statement to the last text of a batch, or starts a new text
// when the last step is an INSERT or its text is long enough.
void AddStatement(std::vector<CEQProcessKKM::StagingStep>* steps, const CString& sql)
{
    if (steps->empty() || steps->back().rows > 0 || steps->back().sql.GetLength() + sql.GetLength() > kBatchTextLength)
        steps->emplace_back();
    Append(steps->back().sql, ";\n", sql);
}

}  // namespace

bool CEQProcessKKM::ImportFrontolLines(const std::vector<CString>& lines, bool* found, CDateTime* last,
                                       int32_t* lastCount)
{
    const int32_t skippedBefore = m_skippedPosted;
    m_holdLog = true;
    m_heldMessages.clear();
    const bool batched = ImportBatch(lines, found, last, lastCount);
    m_holdLog = false;
    std::vector<CString> messages;
    messages.swap(m_heldMessages);
    if (batched) {
        for (const CString& message : messages)
            LogMessage(message);
        return true;
    }
    m_skippedPosted = skippedBefore;
    for (const CString& line : lines) {
        if (IsStopRequested())
            return false;
        ++m_linesAlone;
        if (!ImportFrontolLine(line, found, last, lastCount))
            return false;
    }
    return true;
}

bool CEQProcessKKM::ImportBatch(const std::vector<CString>& lines, bool* found, CDateTime* last, int32_t* lastCount)
{
    std::vector<FrontolTransaction> ts;
    ts.reserve(lines.size());
    for (const CString& line : lines) {
        if (IsBlankText(line))
            continue;
        ts.emplace_back();
        ParseFrontolLine(line, &ts.back());
    }
    if (ts.empty())
        return true;
    const bool save = !m_entry.noSaveTrans;
    const CString code = SqlEscapeText(m_entry.code);

    // A transaction twice among the lines replaces its own first copy:
    // only the lines one by one do that in order.
    std::vector<std::string> keys(ts.size());
    CString numbers;
    int32_t lowest = 0;
    int32_t highest = 0;
    if (save) {
        std::set<std::string> seen;
        for (size_t i = 0; i < ts.size(); ++i) {
            if (ts[i].tranzCount == 0)
                continue;
            keys[i] = CopyKey(ts[i].tranzCount, ToTheSecond(ts[i].dateTime));
            if (!seen.insert(keys[i]).second)
                return false;
            lowest = numbers.IsEmpty() ? ts[i].tranzCount : std::min(lowest, ts[i].tranzCount);
            highest = numbers.IsEmpty() ? ts[i].tranzCount : std::max(highest, ts[i].tranzCount);
            Append(numbers, ", ", IntToString(ts[i].tranzCount));
        }
    }
    // The cards of plain goods codes, all in one query.
    std::vector<CString> codes;
    for (const FrontolTransaction& t : ts) {
        if (!t.IsGoodsLine() || t.wareCode == 0)
            continue;
        bool anyAspect = false;
        for (int32_t v : t.aspectValue)
            anyAspect = anyAspect || v != 0;
        if (!anyAspect)
            codes.push_back(IntToString(t.wareCode));
    }
    if (!ReadGoodsCards(codes))
        return false;

    if (!m_database->ExecuteSQL("BEGIN TRANSACTION"))
        return false;
    const auto fail = [this] {
        // A stop's cancel request may reach the rollback itself; the batch
        // must not stay open with its locks.
        for (int tries = 0; tries < 3 && !m_database->ExecuteSQL(kRollback); ++tries) {
        }
        return false;
    };
    std::vector<char> skip(ts.size(), 0);
    std::vector<int32_t> idents(ts.size(), 0);
    int32_t skipped = 0;
    if (save && !numbers.IsEmpty()) {
        // The saved copies of the lines' transactions, found by number and
        // matched by time here (the range lets the server take the index
        // while the table's statistics are still behind). Copies that the
        // posting has made into documents stay, and their transactions are
        // neither saved nor staged again; the other copies are replaced.
        CTable found;
        if (!found.CreateFromQuery("SELECT identity_column, tranzcount, tranztime, CASE WHEN code <> '' THEN 1 ELSE 0 "
                                   "END AS posted FROM frontol__tranzt\tWHERE equipment= '" +
                                       code + "' AND tranzcount BETWEEN " + IntToString(lowest) + " AND " +
                                       IntToString(highest) + " AND tranzcount IN (" + numbers + ")",
                                   m_database, nullptr, true))
            return fail();
        struct Copies {
            bool posted = false;
            CString idents;
        };
        std::map<std::string, Copies> copiesOf;
        const int count = found.GetRecCount();
        for (int r = found.GoTop(); r < count && r >= 0; r = found.Skip(1)) {
            CEvalValue when;
            found.GetFieldAsValue(2, &when);
            Copies& c = copiesOf[CopyKey(TextToInt(found.GetFieldText(1)), when.GetDate())];
            c.posted = c.posted || TextToInt(found.GetFieldText(3)) != 0;
            Append(c.idents, ", ", TrimmedText(found.GetFieldText(0)));
        }
        CString replaced;
        for (size_t i = 0; i < ts.size(); ++i) {
            if (keys[i].empty())
                continue;
            const auto c = copiesOf.find(keys[i]);
            if (c == copiesOf.end())
                continue;
            if (c->second.posted) {
                skip[i] = 1;
                ++skipped;
            } else {
                Append(replaced, ", ", c->second.idents);
            }
        }
        if (!replaced.IsEmpty() &&
            !m_database->ExecuteSQL("DELETE FROM frontol__tranzt\tWHERE identity_column IN (" + replaced + ")"))
            return fail();
    }
    if (save) {
        std::vector<size_t> toSave;
        for (size_t i = 0; i < ts.size(); ++i)
            if (!skip[i])
                toSave.push_back(i);
        std::vector<CString> values;
        std::vector<CString> identities;
        for (size_t from = 0; from < toSave.size(); from += kRowsPerInsert) {
            const size_t to = std::min(toSave.size(), from + kRowsPerInsert);
            values.clear();
            for (size_t k = from; k < to; ++k)
                SaveParameters(ts[toSave[k]], &values);
            CPreparedStatement* insert = PreparedInsert(&m_saveStatements, SaveInsertSql(to - from), to - from);
            identities.clear();
            if (!insert || !insert->Execute(values, &identities))
                return fail();
            // One identity per row, or the rows are not known to be saved.
            if (identities.size() != to - from)
                return fail();
            std::vector<int32_t> answered;
            for (const CString& identity : identities)
                answered.push_back(TextToInt(identity));
            // The rows of one insert take their identities in the order of
            // its VALUES list.
            std::sort(answered.begin(), answered.end());
            for (size_t k = from; k < to; ++k)
                idents[toSave[k]] = answered[k - from];
        }
    }

    std::vector<const FrontolTransaction*> staged;
    std::vector<int32_t> stagedIdents;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (skip[i])
            continue;
        staged.push_back(&ts[i]);
        stagedIdents.push_back(idents[i]);
    }
    std::vector<StagingStep> batch;
    bool anyGoods = false;
    std::set<ChequeKey> stagedCheques;
    if (!StagingBatch(staged, stagedIdents, &batch, &anyGoods, &stagedCheques))
        return fail();
    for (const StagingStep& step : batch) {
        if (step.rows == 0) {
            if (!m_database->ExecuteSQL(step.sql))
                return fail();
            continue;
        }
        CPreparedStatement* insert = PreparedInsert(&m_stageStatements, StagingInsertSql(step.rows), step.rows);
        if (!insert || !insert->Execute(step.values))
            return fail();
    }
    if (!m_database->ExecuteSQL("COMMIT TRANSACTION"))
        return fail();

    m_stagedCheques.insert(stagedCheques.begin(), stagedCheques.end());
    m_skippedPosted += skipped;
    for (size_t i = 0; i < ts.size(); ++i) {
        *last = ts[i].dateTime;
        if (save && !skip[i])
            *lastCount = ts[i].tranzCount;
    }
    if (anyGoods)
        *found = true;
    return true;
}

CPreparedStatement* CEQProcessKKM::PreparedInsert(PreparedInserts* made, const CString& sql, size_t rows)
{
    std::unique_ptr<CPreparedStatement>& statement = (*made)[rows];
    if (!statement) {
        auto prepared = std::make_unique<CPreparedStatement>(m_database);
        if (!prepared->Prepare(sql))
            return nullptr;
        statement = std::move(prepared);
    }
    return statement.get();
}

void CEQProcessKKM::BeginStagedCheques()
{
    m_stagedCheques.clear();
    CString lines;
    CRecordset rs(m_database);
    m_chequesKnown = ReadOneValue(rs,
                                  "SELECT COUNT(*) FROM " + m_stagingTable + "\tWHERE kkmcode\t= '" +
                                      SqlEscapeText(m_entry.code) + "'",
                                  &lines, FIELD_TEXT) == OneValue::Read &&
                     TextToInt(lines) == 0;
}

CEQProcessKKM::ChequeKey CEQProcessKKM::ChequeOf(const FrontolTransaction& t)
{
    return ChequeKey(t.ecrNumber, t.chequeNumber, t.ecrSession);
}

bool CEQProcessKKM::MayHoldCheque(const ChequeKey& cheque) const
{
    return !m_chequesKnown || m_stagedCheques.count(cheque) > 0;
}

bool CEQProcessKKM::StagingBatch(const std::vector<const FrontolTransaction*>& ts, const std::vector<int32_t>& idents,
                                 std::vector<StagingStep>* batch, bool* anyGoods, std::set<ChequeKey>* stagedCheques)
{
    // Goods lines wait in a run that becomes INSERTs of many rows.
    // Payments and cancellations go before the run's INSERTs, as one UPDATE
    // and one DELETE for the rows already in the table; on the run's lines,
    // which came before them, they are done here. A cheque none of whose
    // lines can be in the table yet (the pass's record) needs no statement.
    // Payments and cancellations of different lines do not touch each
    // other's rows, and of the same line end alike in either order, so
    // their order among themselves does not matter. Any other statement
    // (client, shift close) writes columns the run does not hold: the run
    // goes first.
    struct Waiting {
        const FrontolTransaction* t;
        int32_t ident;
        StagedGoods goods;
        double summabn;
        CString summabnText;
        bool cancelled;
    };
    std::vector<Waiting> run;
    std::vector<CString> payKeys;  // in the order first paid
    std::map<std::string, CString> payAmounts;
    CString cancelKeys;
    std::set<int32_t> cheques;
    const CString code = SqlEscapeText(m_entry.code);
    // Whether lines of the cheque may be in the table before the run's
    // INSERT: staged by an earlier batch or an earlier run of this one.
    const auto inTable = [&](const FrontolTransaction& t) {
        const ChequeKey cheque = ChequeOf(t);
        return MayHoldCheque(cheque) || stagedCheques->count(cheque) > 0;
    };
    const auto chequeList = [&cheques] {
        CString list;
        for (int32_t n : cheques)
            Append(list, ", ", IntToString(n));
        return list;
    };
    const auto flush = [&] {
        if (!payKeys.empty()) {
            CString cases;
            CString where;
            for (const CString& key : payKeys) {
                cases += " WHEN " + key + " THEN summabn" + payAmounts[key.GetText()];
                Append(where, " OR ", key);
            }
            AddStatement(batch, "UPDATE " + m_stagingTable + "\tSET summabn\t= CASE" + cases +
                                    " ELSE summabn END\tWHERE kkmcode\t= '" + code + "' AND chnum IN (" + chequeList() +
                                    ") AND (" + where + ")");
        }
        if (!cancelKeys.IsEmpty())
            AddStatement(batch, "DELETE FROM " + m_stagingTable + "\tWHERE kkmcode\t= '" + code + "' AND chnum IN (" +
                                    chequeList() + ") AND (" + cancelKeys + ")");
        for (const Waiting& w : run) {
            if (w.cancelled)
                continue;
            if (batch->empty() || batch->back().rows == 0 || batch->back().rows == kRowsPerInsert)
                batch->emplace_back();
            StagingStep& insert = batch->back();
            StagingParameters(*w.t, w.ident, w.goods, w.summabnText, &insert.values);
            ++insert.rows;
            stagedCheques->insert(ChequeOf(*w.t));
        }
        run.clear();
        payKeys.clear();
        payAmounts.clear();
        cancelKeys.Empty();
        cheques.clear();
    };
    for (size_t i = 0; i < ts.size(); ++i) {
        const FrontolTransaction& t = *ts[i];
        if (t.IsGoodsLine()) {
            Waiting w{&t, idents[i], StagedGoods(), 0, "0", false};
            if (!ResolveGoods(t, &w.goods))
                return false;
            if (!w.goods.message.IsEmpty())
                LogMessage(w.goods.message);
            run.push_back(w);
            *anyGoods = true;
            continue;
        }
        const bool payment = (t.tranzType == 40 || t.tranzType == 41) && t.paymentKind != 1;
        if (payment) {
            // The amount as the statement writes it, added as the server
            // adds it.
            const CString amount = DoubleToString(t.paymentAmount, 8);
            const double value = std::strtod(amount.GetText(), nullptr);
            for (Waiting& w : run) {
                if (w.cancelled || w.t->ecrNumber != t.ecrNumber || w.t->chequeNumber != t.chequeNumber ||
                    w.t->posNumber != t.posNumber || w.t->ecrSession != t.ecrSession)
                    continue;
                w.summabn += value;
                w.summabnText = ExactNumberText(w.summabn);
            }
            if (!inTable(t))
                continue;
            const CString key = "(fr_code\t= " + IntToString(t.ecrNumber) +
                                " AND\tchnum\t= " + IntToString(t.chequeNumber) +
                                " AND\tposnumber\t= " + IntToString(t.posNumber) +
                                " AND\tecrsession\t= " + IntToString(t.ecrSession) + ")";
            CString& adds = payAmounts[key.GetText()];
            if (adds.IsEmpty())
                payKeys.push_back(key);
            adds += " + " + amount;
            cheques.insert(t.chequeNumber);
            continue;
        }
        if (t.tranzType == 56) {
            for (Waiting& w : run)
                if (w.t->ecrNumber == t.ecrNumber && w.t->chequeNumber == t.chequeNumber &&
                    w.t->ecrSession == t.ecrSession)
                    w.cancelled = true;
            if (!inTable(t))
                continue;
            Append(cancelKeys, " OR ",
                   "(fr_code\t= " + IntToString(t.ecrNumber) + " AND\tchnum\t= " + IntToString(t.chequeNumber) +
                       " AND\tecrsession\t= " + IntToString(t.ecrSession) + ")");
            cheques.insert(t.chequeNumber);
            continue;
        }
        const CString sql = StageStatement(t);
        if (sql.IsEmpty())
            continue;
        flush();
        AddStatement(batch, sql);
    }
    flush();
    return true;
}
