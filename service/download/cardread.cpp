// Discount cards, their owners (clients), the folders of both, the turnover
// and visit-count limits of a discount scheme, and the cashiers.
#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "service/download/eqdownloader.h"

namespace {

// Fills the job tables of cards, clients, their folders and cashiers from the reference tables,
// and narrows cards or clients already marked for a scheme to those within its turnover or visit
// limits. The card and client readers share one path: ask ReadSuitableTree for a tree code, clear
// the job table if asked, then run a single INSERT ... SELECT whose shape depends on whether a
// tree was found. The first step that fails ends the method with false. The limit methods work on
// rows in place, so the rows must be read and marked before them.
constexpr const char* kCardsError = "Ошибка чтения дисконтных карт. ";
constexpr const char* kCardFoldersError = "Ошибка чтения папок дисконтных карт. ";
constexpr const char* kClientsError = "Ошибка чтения клиентов владельцев карт. ";
// The misspelling is the service's own message text.
constexpr const char* kClientFoldersError = "Ошибка чтения папок клиентов вадельцев дисконтных карт. ";
constexpr const char* kCardLimitError = "Ошибка расчета оборотов карт.";
constexpr const char* kClientLimitError = "Ошибка расчета оборотов клиентов владельцев карт.";
constexpr const char* kCashiersError = "Ошибка подготовки к выгрузке кассиров.";

}  // namespace

// Both selections are names of tables with a code column, joined into the statement as they stand;
// a blank one does not narrow anything. When both are given, a card must have its own code in the
// first and its client in the second. The discount and client tables are outer-joined, so a card
// without either is still read, with 0 or an empty text in place of the missing values.
bool CEQDownloader::ReadCards(const char* cardSelection, const char* clientSelection, bool clear)
{
    CString tree;
    if (!ReadSuitableTree("S6A", kCardsError, &tree))
        return false;
    const CString& cards = Job(kJobCards);
    if (clear && !ExecuteStep("DELETE FROM " + cards, kCardsError))
        return false;
    // An inner join yields one row for each match, so a code listed twice in the selection table
    // would bring its card in twice.
    const CString cardJoin = IsBlankText(cardSelection)
                                 ? CString()
                                 : CString(" INNER JOIN ") + cardSelection + " crdtemp ON crdtemp.code = crd.code";
    const CString clientJoin = IsBlankText(clientSelection)
                                   ? CString()
                                   : CString(" INNER JOIN ") + clientSelection + " temp ON temp.code = crd.client";
    CString treeJoin;
    CString parent = "crd.parent";
    // With a tree, the parent comes from the card's node in it, matched by identity_column. The
    // join is an outer one, so a card that has no node is still read and gets parent 0. Without a
    // tree the card keeps the parent of sprmcard.
    if (!IsBlankText(tree)) {
        treeJoin = " LEFT OUTER JOIN spectree spec ON spec.code = '" + SqlEscapeText(tree) +
                   "' AND spec.ic = crd.identity_column AND spec.folder = 0";
        parent = "ISNULL( spec.parent, 0 )";
    }
    return ExecuteStep(
        "INSERT INTO " + cards +
            " ( code, cardn, str_date, end_date, block, name, ctext, note, client, saldo, discount, card_type, type_, "
            "vtype, value, f_evaluate, clientname, identity_column, parent ) SELECT crd.code, crd.cardn, crd.str_date, "
            "crd.end_date, crd.block, crd.name, crd.ctext, crd.note, crd.client, crd.saldo, crd.discount, "
            "crd.card_type, ISNULL( dsc.type_, 0 ) AS type_, ISNULL( dsc.vtype, 0) AS vtype, ISNULL( dsc.value, '' ) "
            "AS value, ISNULL( dsc.f_evaluate, 0 ) AS f_evaluate, ISNULL( cln.name, '' ) AS clientname, "
            "crd.identity_column, " +
            parent +
            " AS parent FROM sprmcard crd LEFT OUTER JOIN specmdiscount dsc ON crd.discount = dsc.code LEFT OUTER "
            "JOIN sprmclient cln ON crd.client = cln.code" +
            treeJoin + clientJoin + cardJoin + " WHERE crd.folder = 0 AND crd.notavail = 0",
        kCardsError);
}

// Keeps the tree code in m_cardTree, where ReadCards uses a local one. With clear false the
// folders are added to those already in the job table.
bool CEQDownloader::ReadCardFolders(bool skipPruning, bool clear)
{
    if (!ReadSuitableTree("S6A", kCardFoldersError, &m_cardTree))
        return false;
    const CString& folders = Job(kJobCardFolders);
    if (clear && !ExecuteStep("DELETE FROM " + folders, kCardFoldersError))
        return false;
    // Without a tree the folders are the folder rows of sprmcard and the code column is not
    // filled. With one they are the folder nodes of spectree, where code is the tree's own code,
    // the same for all its folders, and ctext is taken from ex_info. In both cases ic is the
    // identity that the parent values refer to.
    const CString sql =
        IsBlankText(m_cardTree)
            ? "INSERT INTO " + folders +
                  " ( name, ctext, ic, parent ) SELECT sp.name, sp.ctext, sp.identity_column, sp.parent FROM sprmcard "
                  "sp WHERE folder = 1"
            : "INSERT INTO " + folders +
                  " ( code, ctext, name, ic, parent ) SELECT sp.code, sp.ex_info, sp.name, sp.identity_column, "
                  "sp.parent FROM spectree sp WHERE sp.code = '" +
                  SqlEscapeText(m_cardTree) + "' AND sp.folder = 1";
    if (!ExecuteStep(sql, kCardFoldersError))
        return false;
    if (skipPruning)
        return true;
    // The pruning is handed the card job table as it stands now, so the cards belong there before
    // this call. The last argument tells whether the folders came from sprmcard (true) or from a
    // tree.
    return PruneFolders(Job(kJobCards), folders, IsBlankText(m_cardTree));
}

// Follows the pattern of ReadCards, but takes a single selection, matched on the client's own
// code, and keeps the tree code in m_clientTree.
bool CEQDownloader::ReadClients(const char* selection, bool clear)
{
    if (!ReadSuitableTree("S6D", kClientsError, &m_clientTree))
        return false;
    const CString& clients = Job(kJobClients);
    if (clear && !ExecuteStep("DELETE FROM " + clients, kClientsError))
        return false;
    const CString selectionJoin = IsBlankText(selection)
                                      ? CString()
                                      : CString(" INNER JOIN ") + selection + " clntemp ON clntemp.code = cln.code";
    CString treeJoin;
    CString parent = "cln.parent";
    if (!IsBlankText(m_clientTree)) {
        // A client outside the tree is not read.
        treeJoin = " INNER JOIN spectree spec ON spec.code = '" + SqlEscapeText(m_clientTree) +
                   "' AND spec.ic = cln.identity_column AND spec.folder = 0";
        // The inner join lets only clients with a node through, so the 0 stands in only for a node
        // whose parent is null.
        parent = "ISNULL( spec.parent, 0 )";
    }
    return ExecuteStep(
        "INSERT INTO " + clients +
            "( code, name, sex, groupname, ctext, telefon, address, note, discount, email, birthdate, type_, vtype, "
            "value, f_evaluate, identity_column, group_, parent ) SELECT cln.code, cln.name, cln.sex, ISNULL(grp.name, "
            "'') AS groupname, cln.ctext, cln.telefon, cln.adress AS address, cln.note, cln.discount, cln.email, "
            "cln.birthdate, ISNULL( dsc.type_, 0 ) AS type_, ISNULL( dsc.vtype, 0) AS vtype, ISNULL( dsc.value, '' ) "
            "AS value, ISNULL( dsc.f_evaluate, 0 ) AS f_evaluate, cln.identity_column, ISNULL( grp.code, '' ) AS "
            "group_, " +
            parent +
            " AS parent FROM sprmclient cln LEFT OUTER JOIN sprclientgroup grp ON cln.clientgroup = grp.code LEFT "
            "OUTER JOIN specmdiscount dsc ON cln.discount = dsc.code" +
            treeJoin + selectionJoin + " WHERE cln.folder = 0 AND cln.notavail = 0",
        kClientsError);
}

bool CEQDownloader::ReadClientFolders(bool skipPruning, bool clear)
{
    if (!ReadSuitableTree("S6D", kClientFoldersError, &m_clientTree))
        return false;
    const CString& folders = Job(kJobClientFolders);
    if (clear && !ExecuteStep("DELETE FROM " + folders, kClientFoldersError))
        return false;
    // The folders carry a discount as the clients do, with its type and value looked up in
    // specmdiscount. Its code is sp.discount in sprmclient, but ex_field in a spectree node, so
    // the two statements join on different columns. A folder without a known discount keeps its
    // row, with 0 and empty texts.
    const CString sql =
        IsBlankText(m_clientTree)
            ? "INSERT INTO " + folders +
                  " ( name, ctext, ic, parent, value, f_evaluate, type_, vtype, discount ) SELECT sp.name, sp.ctext, "
                  "sp.identity_column, sp.parent, ISNULL( dsc.value, ''), ISNULL( dsc.f_evaluate, 0 ), ISNULL( "
                  "dsc.type_, 0 ), ISNULL( dsc.vtype, 0 ), sp.discount FROM sprmclient sp LEFT OUTER JOIN "
                  "specmdiscount dsc ON dsc.code = sp.discount WHERE folder = 1"
            : "INSERT INTO " + folders +
                  " ( code, ctext, name, ic, parent, value, f_evaluate, type_, vtype, discount ) SELECT sp.code, "
                  "sp.ex_info, sp.name, sp.identity_column, sp.parent, ISNULL( dsc.value, ''), ISNULL( dsc.f_evaluate, "
                  "0 ), ISNULL( dsc.type_, 0 ), ISNULL( dsc.vtype, 0 ), sp.ex_field FROM spectree sp LEFT OUTER JOIN "
                  "specmdiscount dsc ON dsc.code = sp.ex_field WHERE sp.code = '" +
                  SqlEscapeText(m_clientTree) + "' AND sp.folder = 1";
    if (!ExecuteStep(sql, kClientFoldersError))
        return false;
    if (skipPruning)
        return true;
    return PruneFolders(Job(kJobClients), folders, IsBlankText(m_clientTree));
}

// Works on the rows of one job table whose currentSchem is the given scheme and whose code is not
// empty. The turnover and counter arguments name SQL functions of the dbo schema, called with the
// row's code and the number of days from the discount. A discount with no limit above 0 matches no
// row, so the table stays as it was.
bool CEQDownloader::LimitByTurnover(const char* table, const char* alias, const char* turnover, const char* counter,
                                    const char* scheme, const char* discount, const char* errorText)
{
    const CString a = alias;
    // Ends in an open AND: each statement that uses it must add a condition on the discount's
    // limits before the WHERE.
    const CString join = CString(" FROM ") + table + " " + a + " INNER JOIN specmdiscount dsc ON dsc.code = '" +
                         SqlEscapeText(discount) + "' AND ";
    const CString where = " WHERE " + a + ".currentSchem = '" + SqlEscapeText(scheme) + "' AND " + a + ".code <> ''";
    const CString turnoverSet = "( dsc.client_trn_min > 0 OR dsc.client_trn_max > 0 )";
    const CString counterSet = "( dsc.client_qtv_min > 0 OR dsc.client_qtv_max > 0 )";
    // A range is tested only when its limit is set: a turnover-only
    // discount keeps the cards in its range and no other, and an absent
    // turnover range does not let a saldo of 0 pass.
    const CString inRange = "( ( " + turnoverSet + " AND " + a + ".saldo >= dsc.client_trn_min AND " + a +
                            ".saldo <= dsc.client_trn_max ) OR ( " + counterSet + " AND " + a +
                            ".counter >= dsc.client_qtv_min AND " + a + ".counter <= dsc.client_qtv_max ) )";
    // The order matters: the first two updates store the fresh saldo and counter, and the third
    // tests them. Passing one range that is set is enough. With turnover 1000 to 5000 and visits 3
    // to 10, a card with saldo 7000 and counter 4 passes on its visits and gets f_used = 1; with
    // counter 2 it fails both and its currentSchem is emptied, which takes it out of the scheme.
    const CString batch =
        "UPDATE " + a + " SET saldo= dbo." + turnover + "( " + a +
        ".code, '', dsc.client_trn_days ), f_calculated = 1" + join + turnoverSet + where + "; UPDATE " + a +
        " SET counter= dbo." + counter + "( " + a + ".code, '', dsc.client_qtv_days ), f_calculated = 1" + join +
        counterSet + where + "; UPDATE " + a + " SET f_used = CASE WHEN " + inRange +
        " THEN 1 ELSE f_used END, currentSchem = CASE WHEN " + inRange + " THEN currentSchem ELSE '' END" + join +
        "( " + turnoverSet + " OR " + counterSet + " )" + where;
    return ExecuteStep(batch, errorText);
}

bool CEQDownloader::LimitCardsByTurnover(const char* scheme, const char* discount)
{
    // The alias is both the target of the UPDATE and the prefix of the columns, so it has to be a
    // plain SQL name.
    return LimitByTurnover(Job(kJobCards), "cards", "fn_calccard_turnover", "fn_calccard_counter", scheme, discount,
                           kCardLimitError);
}

bool CEQDownloader::LimitClientsByTurnover(const char* scheme, const char* discount)
{
    return LimitByTurnover(Job(kJobClients), "cln", "fn_calcclient_turnover", "fn_calcclient_counter", scheme, discount,
                           kClientLimitError);
}

// Has no clear option and deletes nothing, so rows already in the job table stay beside the new
// ones. The job's code is filled from maincode, while the selection is matched on spr.code.
bool CEQDownloader::ReadCashiers(const char* selection)
{
    const CString join =
        IsBlankText(selection) ? CString() : CString(" INNER JOIN ") + selection + " c ON spr.code = c.code";
    return ExecuteStep("INSERT INTO " + Job(kJobCashiers) +
                           "( code, name, chequetext, profile, password, ex_code, gridorder ) SELECT spr.maincode, "
                           "spr.name, spr.chektext, spr.profile, spr.pwd, spr.ex_code, 0 FROM sprempl spr" +
                           join,
                       kCashiersError);
}
