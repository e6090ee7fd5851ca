// The Frontol import of many file lines at once: the saved copies of the
// lines are looked up, deleted and inserted in one statement each, goods
// cards are read for all lines in one query, and the staging statements go
// to the server as one batch, in the order of the lines; all inside one
// transaction. Any failure rolls the lines back and imports them one by
// one, which gives every line its own message and keeps the lines before
// a failing one, as the import of single lines does.
#include <algorithm>
#include <set>
#include <string>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/frontoltrans.h"

namespace {

const char* const kRollback = "ROLLBACK TRANSACTION";

// The saved copy of a transaction: its number and date-time.
std::string CopyKey(int32_t tranzCount, const CString& dateTime)
{
    return std::to_string(tranzCount) + "|" + dateTime.GetText();
}

CString CopyCondition(const FrontolTransaction& t)
{
    return "(tranzcount= " + IntToString(t.tranzCount) + " AND\ttranztime= '" + t.DateTimeText() + "')";
}

void Append(CString& list, const char* separator, const CString& item)
{
    if (!list.IsEmpty())
        list += separator;
    list += item;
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
    CString copies;
    if (save) {
        std::set<std::string> seen;
        for (size_t i = 0; i < ts.size(); ++i) {
            if (ts[i].tranzCount == 0)
                continue;
            keys[i] = CopyKey(ts[i].tranzCount, ts[i].DateTimeText());
            if (!seen.insert(keys[i]).second)
                return false;
            Append(copies, " OR ", CopyCondition(ts[i]));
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
        m_database->ExecuteSQL(kRollback);
        return false;
    };
    std::vector<char> skip(ts.size(), 0);
    std::vector<int32_t> idents(ts.size(), 0);
    int32_t skipped = 0;
    if (save && !copies.IsEmpty()) {
        // Copies that the posting has made into documents stay, and their
        // transactions are neither saved nor staged again.
        CTable posted;
        if (!posted.CreateFromQuery("SELECT tranzcount, tranztime FROM frontol__tranzt\tWHERE equipment= '" + code +
                                        "' AND code <> '' AND (" + copies + ")",
                                    m_database, nullptr, true))
            return fail();
        std::set<std::string> postedKeys;
        const int count = posted.GetRecCount();
        for (int r = posted.GoTop(); r < count && r >= 0; r = posted.Skip(1)) {
            CEvalValue when;
            posted.GetFieldAsValue(1, &when);
            const CDateTime d = when.GetDate();
            postedKeys.insert(CopyKey(TextToInt(posted.GetFieldText(0)), DateTimeToString(d.date, d.time, 4, '.')));
        }
        CString replaced;
        for (size_t i = 0; i < ts.size(); ++i) {
            if (keys[i].empty())
                continue;
            if (postedKeys.count(keys[i])) {
                skip[i] = 1;
                ++skipped;
            } else {
                Append(replaced, " OR ", CopyCondition(ts[i]));
            }
        }
        if (!replaced.IsEmpty() && !m_database->ExecuteSQL("DELETE FROM frontol__tranzt\tWHERE equipment= '" + code +
                                                           "' AND (" + replaced + ")"))
            return fail();
    }
    if (save) {
        CString rows;
        size_t saved = 0;
        for (size_t i = 0; i < ts.size(); ++i) {
            if (skip[i])
                continue;
            Append(rows, ", ", SaveValues(ts[i]));
            ++saved;
        }
        if (saved > 0) {
            CTable result;
            if (!result.CreateFromQuery(SaveInsertHead() + rows, m_database, nullptr, true))
                return fail();
            // One identity per row, or the rows are not known to be saved.
            const int column = result.GetFieldIndex("ident");
            if (column < 0 || result.GetRecCount() != static_cast<int>(saved))
                return fail();
            std::vector<int32_t> answered;
            const int count = result.GetRecCount();
            for (int r = result.GoTop(); r < count && r >= 0; r = result.Skip(1))
                answered.push_back(TextToInt(result.GetFieldText(column)));
            // The rows of one insert take their identities in the order of
            // its VALUES list.
            std::sort(answered.begin(), answered.end());
            size_t next = 0;
            for (size_t i = 0; i < ts.size(); ++i)
                if (!skip[i])
                    idents[i] = answered[next++];
        }
    }

    // The staging statements in the order of the lines: runs of goods lines
    // as one INSERT each.
    CString batch;
    CString goodsRows;
    const auto flush = [&] {
        if (goodsRows.IsEmpty())
            return;
        Append(batch, ";\n", StagingInsertHead() + "\tVALUES " + goodsRows);
        goodsRows.Empty();
    };
    bool anyGoods = false;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (skip[i])
            continue;
        const FrontolTransaction& t = ts[i];
        if (t.IsGoodsLine()) {
            StagedGoods goods;
            if (!ResolveGoods(t, &goods))
                return fail();
            if (!goods.message.IsEmpty())
                LogMessage(goods.message);
            Append(goodsRows, ", ", StagingValues(t, idents[i], goods));
            anyGoods = true;
            continue;
        }
        const CString sql = StageStatement(t);
        if (sql.IsEmpty())
            continue;
        flush();
        Append(batch, ";\n", sql);
    }
    flush();
    if (!batch.IsEmpty() && !m_database->ExecuteSQL(batch))
        return fail();
    if (!m_database->ExecuteSQL("COMMIT TRANSACTION"))
        return fail();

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
