// The data preparation of a download cycle: which table builders run for
// the cycle's flags, and the expansion of the active discount schemes into
// discount objects (the goods, cards and clients each scheme covers).
#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "service/download/eqdownloader.h"
#include "service/download/tablefields.h"
#include "service/host/scriptrun.h"

namespace {

// Shared by the steps of the discount expansion, so a log line shows the stage but not the
// statement; readFailed therefore adds the table's error text and the SQL.
constexpr const char* kObjectsError = "Ошибка формирования объектов скидок.";

}  // namespace

// Entry point that takes the worker as a parameter; it adds no step and passes the result on
// unchanged.
bool EQDownloadSteps::PrepareData(CEQDownloader& worker, const EQSelectionNames& selection)
{
    return worker.PrepareData(selection);
}

// Runs the builders flag by flag and stops at the first one that fails. Nothing is rolled back
// here, so after false the job tables may be partly filled and should not be handed on. With no
// flag set it does nothing and returns true.
bool CEQDownloader::PrepareData(const EQSelectionNames& selection)
{
    const CString& goods = selection[kSelGoods];
    if (m_flags[kFlagGoods]) {
        // The || chain fixes the order and ends at the first failure, so a later builder can count
        // on the earlier ones having succeeded.
        if (!ReadGoods(0, goods, "", true) || !ReadBarcodes(goods, true) || !ReadGoodsRates(goods) ||
            !ReadConditions(goods, true) || !ReadGoodsFolders(false, true) || !ReadAspects(true))
            return false;
        const CString& g = Job(kJobGoods);
        const CString& b = Job(kJobBarcodes);
        const CString& w = Job(kJobWareAspects);
        // The index names are derived from the table's own name. The results of these four
        // statements are not looked at, so a cycle goes on without an index.
        m_database->ExecuteSQL("CREATE INDEX " + g + "_nn ON " + g + "(nn)");
        m_database->ExecuteSQL("CREATE INDEX " + b + "_code ON " + b + "(code)");
        m_database->ExecuteSQL("CREATE INDEX " + b + "_nn ON " + b + "(nn)");
        m_database->ExecuteSQL("CREATE INDEX " + w + "_ware ON " + w + "(wareaspectcode, aspectcode)");
        CRecordset rs(m_database);
        const CString sql = ParamValueSql("frontolvp");
        CString structure;
        // Only Failed stops the cycle; any other outcome goes on with the text that structure
        // holds, which starts out empty.
        if (ReadOneValue(rs, sql, &structure, FIELD_TEXT) == OneValue::Failed) {
            LogMessage("Ошибка определения кода структуры фронт-системы. " + rs.GetErrorText() + " " + sql);
            return false;
        }
        // With a blank structure code the parent of each goods row is taken from its group code.
        // nngroup is char( 20 ) and parent is int, hence the conversion on the server.
        if (IsBlankText(structure))
            m_database->ExecuteSQL("UPDATE " + g + " SET parent= dbo.fn_chartoint( nngroup )");
    }
    // Cards, clients and discounts all need rates, conditions and aspects, read here with an empty
    // goods name instead of the selection. This also runs when the goods block has already read
    // them for its own selection. Cashiers need none of it.
    if (m_flags[kFlagCards] || m_flags[kFlagClients] || m_flags[kFlagDiscounts]) {
        if (!ReadGoodsRates("") || !ReadConditions("", true) || !ReadAspects(true))
            return false;
        // The goods block has already created this index when its flag is set, and a second one of
        // the same name on the same table would be an error. Unlike there, a failure here ends the
        // preparation.
        if (!m_flags[kFlagGoods]) {
            const CString& w = Job(kJobWareAspects);
            if (!ExecuteStep("CREATE INDEX " + w + "_ware ON " + w + "( wareaspectcode, aspectcode )",
                             "Ошибка подготовки данных."))
                return false;
        }
    }
    if (m_flags[kFlagCards] && (!ReadCards(selection[kSelCards], "", true) || !ReadCardFolders(false, true)))
        return false;
    // Clients are read before their cards because ReadCards is given the client job table to work
    // from. kFlagClientCards counts only inside this block; set without kFlagClients it has no
    // effect.
    if (m_flags[kFlagClients]) {
        if (!ReadClients(selection[kSelClients], true) || !ReadClientFolders(false, true))
            return false;
        if (m_flags[kFlagClientCards] &&
            (!ReadCards(selection[kSelCards], Job(kJobClients), true) || !ReadCardFolders(false, true)))
            return false;
    }
    // BuildDiscountObjects calls the card and client readers again with empty selections and
    // deletes rows from both tables, so its place after the two blocks above affects what they
    // finally hold. Evaluation comes second because the object rows have to exist first.
    if (m_flags[kFlagDiscounts] &&
        (!BuildDiscountObjects(selection[kSelDiscountSchemes]) || !EvaluateDiscountObjects()))
        return false;
    if (m_flags[kFlagCashiers] && !ReadCashiers(selection[kSelCashiers]))
        return false;
    return true;
}

// Applies one line of a scheme by writing mark into currentSchem of the rows it names. For an
// excluding line mark is empty, which takes back what an earlier line set: a line for a group
// followed by an excluding line for one of its goods leaves the group without that item. The
// objects table must stand on the line to apply. Goods updates also set f_used, while cards and
// clients get it later, once turnover limits are known.
bool CEQDownloader::MarkSchemeObject(const CString& kind, const CString& mark, const CString& scheme,
                                     bool folderObjects, CTable& objects)
{
    const CString filter = FieldText(objects, "filterstring");
    const bool excluded = FieldInt(objects, "f_exclude") != 0;
    const bool folder = FieldInt(objects, "folder") != 0;
    const int32_t folderIc = FieldInt(objects, "folder_ic");
    const CString m = SqlEscapeText(mark);
    const CString& goods = Job(kJobSchemeGoods);
    const CString& cards = Job(kJobCards);
    const CString& clients = Job(kJobClients);
    // The most general way of naming goods wins: a filter first, then the group for S15, then a
    // folder, and last a single code. Fields of the later forms are ignored once an earlier one
    // applies.
    if (kind == "S02" || kind == "S15") {
        if (!IsBlankText(filter)) {
            // A failing filter is logged and the scheme goes on.
            MarkByFilter("sprres", goods, mark, filter, true);
            return true;
        }
        if (kind == "S15")
            return ExecuteStep("UPDATE " + goods + " SET currentSchem= '" + m + "', f_used= 1 WHERE group_= '" +
                                   SqlEscapeText(FieldText(objects, "nngroup")) + "'",
                               kObjectsError);
        // The folder call gets both the exclusion flag and the scheme code instead of the mark, so
        // it can still tell which scheme an excluding line belongs to.
        if (folder)
            return MarkSchemeFolder(Job(kJobGoodsFolders), goods, excluded, scheme, folderIc, 0, folderObjects, true);
        return ExecuteStep("UPDATE " + goods + " SET currentSchem= '" + m + "', f_used= 1 WHERE code= '" +
                               SqlEscapeText(FieldText(objects, "nn")) + "'",
                           kObjectsError);
    }
    if (kind == "S6A") {
        if (!IsBlankText(filter)) {
            MarkByFilter("sprmcard", cards, mark, filter, false);
            return true;
        }
        const CString min = FieldText(objects, "cardprefix_min");
        const CString max = FieldText(objects, "cardprefix_max");
        // Each bound is compared with as many leading characters as it has itself. With min "100"
        // and max "2999", card 1001234 passes, since "100" >= "100" and "1001" <= "2999". An empty
        // bound has length 0 and compares '' with '', which is true, so that side stays open. The
        // comparison is by text, not by number.
        if (!IsBlankText(min) || !IsBlankText(max))
            return ExecuteStep("UPDATE " + cards + " SET currentSchem= '" + m + "' WHERE LEFT( cardn, " +
                                   IntToString(min.GetLength()) + ") >= '" + SqlEscapeText(min) +
                                   "' AND LEFT( cardn, " + IntToString(max.GetLength()) + ") <= '" +
                                   SqlEscapeText(max) + "'",
                               kObjectsError);
        // Cards pass false where goods and clients pass folderObjects: the INSERT in
        // BuildDiscountObjects fills folder columns for goods and clients but none for cards.
        if (folder)
            return MarkSchemeFolder(Job(kJobCardFolders), cards, excluded, scheme, folderIc, 0, false, false);
        return ExecuteStep("UPDATE " + cards + " SET currentSchem= '" + m + "' WHERE code= '" +
                               SqlEscapeText(FieldText(objects, "card")) + "'",
                           kObjectsError);
    }
    // Same precedence as for goods, with S54 naming a client group and S6D a folder or one client.
    if (kind == "S6D" || kind == "S54") {
        if (!IsBlankText(filter)) {
            MarkByFilter("sprmclient", clients, mark, filter, false);
            return true;
        }
        if (kind == "S54")
            return ExecuteStep("UPDATE " + clients + " SET currentSchem= '" + m + "' WHERE group_ = '" +
                                   SqlEscapeText(FieldText(objects, "clientgroup")) + "'",
                               kObjectsError);
        if (folder)
            return MarkSchemeFolder(Job(kJobClientFolders), clients, excluded, scheme, folderIc, 0, folderObjects,
                                    false);
        return ExecuteStep("UPDATE " + clients + " SET currentSchem= '" + m + "' WHERE code= '" +
                               SqlEscapeText(FieldText(objects, "client")) + "'",
                           kObjectsError);
    }
    return true;  // other kinds are not scheme objects of the registers
}

// For each active scheme it marks the goods, cards and clients covered, then writes every
// combination of them as discount objects. currentSchem holds a single code, so a scheme's rows
// must be written before the next scheme overwrites the marks. f_used is not reset between schemes
// and gathers what any of them used, which decides at the end which cards and clients stay.
bool CEQDownloader::BuildDiscountObjects(const char* schemeSelection)
{
    if (!ReadClients("", true) || !ReadCards("", "", true) || !ReadGoods(1, "", "", true) ||
        !ReadCardFolders(true, true) || !ReadClientFolders(true, true) || !ReadGoodsFolders(true, true))
        return false;
    const CString& goods = Job(kJobSchemeGoods);
    const CString& cards = Job(kJobCards);
    const CString& clients = Job(kJobClients);
    // Returns false every time, so a failed read can be logged and left in one statement.
    auto readFailed = [&](CTable& table, const CString& sql) {
        LogMessage(CString(kObjectsError) + table.GetErrorText() + " " + sql);
        return false;
    };
    CTable schemes;
    // Both end days count, because DATEDIFF( day ) counts midnights and ignores the time. A scheme
    // ending on the 12th gives 0 on the 12th and still runs, and gives 1 on the 13th and drops
    // out. A NULL date fails the comparison and leaves the scheme out. The selection is joined in
    // as a table name.
    const CString schemesSql =
        CString("SELECT spr.code, spr.name, spr.note, spr.discount, spr.start_date, spr.end_date, spr.f_folderobjects "
                "FROM sprmdiscount_schem spr INNER JOIN ") +
        schemeSelection +
        " schm ON schm.code = spr.code WHERE DATEDIFF( day, spr.start_date, GETDATE( )) >= 0 AND DATEDIFF( day, "
        "spr.end_date, GETDATE( )) <= 0 AND spr.folder= 0 AND spr.notavail = 0";
    if (!schemes.CreateFromQuery(schemesSql, m_database, nullptr, true))
        return readFailed(schemes, schemesSql);
    const int count = schemes.GetRecCount();
    for (int s = schemes.GoTop(); s < count && s >= 0; s = schemes.Skip(1)) {
        const CString scheme = FieldText(schemes, "code");
        const CString discount = FieldText(schemes, "discount");
        const bool folderObjects = FieldInt(schemes, "f_folderobjects") != 0;
        // The escaped forms are for the SQL literals below; the methods called from here receive
        // the raw codes.
        const CString sc = SqlEscapeText(scheme);
        const CString dc = SqlEscapeText(discount);
        CTable rate;
        const CString rateSql = "SELECT value, f_evaluate, client_trn_min, client_trn_max, client_trn_days, "
                                "client_qtv_min, client_qtv_max, client_qtv_days FROM specmdiscount WHERE code = '" +
                                dc + "'";
        if (!rate.CreateFromQuery(rateSql, m_database, nullptr, true))
            return readFailed(rate, rateSql);
        CTable objects;
        // The order is essential: later lines overwrite the marks of earlier ones, so an exclusion
        // works only on what was marked before it.
        const CString objectsSql = "SELECT objcode, nn, nngroup, client, clientgroup, card, cardprefix_min, "
                                   "cardprefix_max, folder, folder_ic, tree, f_exclude, filterstring FROM "
                                   "specmdiscount_schem WHERE code = '" +
                                   sc + "' ORDER BY identity_column";
        if (!objects.CreateFromQuery(objectsSql, m_database, nullptr, true))
            return readFailed(objects, objectsSql);
        const int objectCount = objects.GetRecCount();
        for (int o = objects.GoTop(); o < objectCount && o >= 0; o = objects.Skip(1)) {
            const CString kind = FieldText(objects, "objcode").Upper();
            // An empty mark matches no scheme's code in the queries below, which is how an
            // excluded row drops out.
            const CString mark = FieldInt(objects, "f_exclude") != 0 ? CString() : scheme;
            if (!MarkSchemeObject(kind, mark, scheme, folderObjects, objects))
                return false;
        }
        // One positive bound among the four is enough; the two day counts alone do not make a rate
        // limited. A discount code without a rate row leaves this false.
        bool limited = false;
        if (rate.GetRecCount() > 0) {
            rate.GoTop();
            for (const char* limit : {"client_trn_min", "client_trn_max", "client_qtv_min", "client_qtv_max"})
                limited = limited || FieldInt(rate, limit) > 0;
        }
        // Without limits every marked card and client counts as used. Otherwise the two turnover
        // steps replace this blanket update, and they need the marks to be complete.
        if (!limited) {
            if (!ExecuteStep("UPDATE " + clients + " SET f_used= 1 WHERE currentSchem = '" + sc + "'", kObjectsError) ||
                !ExecuteStep("UPDATE " + cards + " SET f_used= 1 WHERE currentSchem = '" + sc + "'", kObjectsError))
                return false;
        } else if (!LimitCardsByTurnover(scheme, discount) || !LimitClientsByTurnover(scheme, discount)) {
            return false;
        }
        // A placeholder row stands for "any" where the scheme names nothing.
        if (!ExecuteStep("IF ( SELECT COUNT(*) FROM " + goods + " WHERE currentSchem = '" + sc +
                             "' ) = 0 INSERT INTO " + goods + "( currentSchem, f_used ) VALUES ( '" + sc + "', 1 )",
                         kObjectsError))
            return false;
        // Cards and clients are counted with f_used = 1 because the join below asks for the same.
        // Goods carry no such condition in either place.
        for (const CString* table : {&cards, &clients})
            if (!ExecuteStep("IF ( SELECT COUNT(*) FROM " + *table + " WHERE currentSchem = '" + sc +
                                 "' AND f_used = 1 ) = 0 INSERT INTO " + *table +
                                 "( currentSchem, f_used ) VALUES ( '" + sc + "', 1 )",
                             kObjectsError))
                return false;
        // The joins do not relate the three tables to each other, so the result is their full
        // product: 3 goods, no cards and 2 clients give 3 x 1 x 2 = 6 rows, the card side being a
        // placeholder with an empty code. Without placeholders one empty side would leave no rows
        // at all. The last condition drops the row in which all three sides are placeholders. A
        // missing rate row still yields objects, with f_evaluate 0 and an empty value.
        if (!ExecuteStep(
                "INSERT INTO " + Job(kJobDiscountObjects) +
                    " (nn, maincode, aspect, subcode, f_subres, group_, ware_folder, warefolder_ic, client_folder, "
                    "clientfolder_ic, client, card, schem, discount, f_evaluate, value, f_folderobjects, card_saldo, "
                    "card_counter, client_saldo, client_counter) SELECT ISNULL( tmc.code, '' ), ISNULL( tmc.maincode, "
                    "'' ), ISNULL( tmc.aspect, ''), ISNULL( tmc.subcode, '' ), ISNULL( tmc.f_subres, 0 ), ISNULL( "
                    "tmc.group_, '' ), ISNULL( tmc.folder, 0 ), ISNULL( tmc.folder_ic, 0 ), ISNULL( cln.folder, 0 ), "
                    "ISNULL( cln.folder_ic, 0 ), ISNULL( cln.code, '' ), ISNULL( crd.code, '' ), '" +
                    sc + "', '" + dc + "', ISNULL( dsc.f_evaluate, 0 ), ISNULL( dsc.value, '' ), " +
                    (folderObjects ? "1" : "0") +
                    ", ISNULL( crd.saldo, 0 ), ISNULL( crd.counter, 0 ), ISNULL( cln.saldo, 0 ), ISNULL( cln.counter, "
                    "0 ) FROM " +
                    goods + " tmc INNER JOIN " + cards + " crd ON crd.currentSchem = '" + sc +
                    "' AND crd.f_used = 1 INNER JOIN " + clients + " cln ON cln.currentSchem = '" + sc +
                    "' AND cln.f_used = 1 LEFT OUTER JOIN specmdiscount dsc ON dsc.code = '" + dc +
                    "' WHERE tmc.currentSchem = '" + sc +
                    "' AND ( ISNULL( tmc.code, '' ) <> '' OR ISNULL( tmc.folder_ic, 0 ) <> 0 OR ISNULL( cln.folder_ic, "
                    "0 ) <> 0 OR ISNULL( cln.code, '' ) <> '' OR ISNULL( crd.code, '' ) <> '' )",
                kObjectsError))
            return false;
        // Placeholders have code '' by column default, so this removes them together with the
        // folder rows before the next scheme is marked.
        for (const CString* table : {&goods, &cards, &clients})
            if (!ExecuteStep("DELETE FROM " + *table + " WHERE code = '' OR folder = 1", kObjectsError))
                return false;
    }
    // Waits until all schemes are done, since a row unused by one may be used by another.
    if (!ExecuteStep("DELETE FROM " + cards + " WHERE f_used = 0", kObjectsError) ||
        !ExecuteStep("DELETE FROM " + clients + " WHERE f_used= 0", kObjectsError))
        return false;
    // Comes after the delete so that the client table passed in holds only clients that some
    // scheme used.
    if (!ReadCards("", clients, false))
        return false;
    // Folders are pruned against the final rows, so this has to follow the last change to the card
    // and client sets.
    PruneFolders(cards, Job(kJobCardFolders), IsBlankText(m_cardTree));
    PruneFolders(clients, Job(kJobClientFolders), IsBlankText(m_clientTree));
    // Repeats the cleanup of the loop, which does not run at all when no scheme is active and so
    // cannot be relied on alone.
    for (const CString* table : {&goods, &cards, &clients})
        if (!ExecuteStep("DELETE FROM " + *table + " WHERE code = '' OR folder = 1", kObjectsError))
            return false;
    return true;
}
