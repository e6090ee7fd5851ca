// The discount side of the job tables: rate folders, rates and conditions,
// the marking of job-table rows for a discount scheme (by a stored filter or
// by a folder and its subfolders), and the evaluated discounts, each of
// which points its objects at a concrete rate row.
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "service/download/eqdownloader.h"
#include "service/download/stepcontext.h"
#include "service/download/tablefields.h"
#include "service/host/scriptrun.h"

namespace {

// Fills the job tables of rate folders, rates and conditions, assigns job rows to a discount
// scheme and replaces evaluated discounts by concrete rates. The readers take their rows from
// sprmdiscount and specmdiscount, arranged by a spectree tree when ReadSuitableTree gives one.
// Marking writes the scheme into currentschem of the item rows, either through a filter or by
// walking folders recursively. EvaluateDiscountObjects comes after the rates are read: for each
// object it sets the script variables, evaluates the discount's expression and finds or adds the
// rate row with that result. A failed SQL step ends the method with false.
constexpr const char* kRateFoldersError = "Ошибка чтения папок ставок скидок. ";
constexpr const char* kRatesError = "Ошибка чтения ставок скидок. ";
constexpr const char* kGoodsRatesError = "Ошибка чтения ставок скидок товаров. ";
constexpr const char* kConditionsError = "Ошибка чтения условий скидок. ";
constexpr const char* kFilterError = "Ошибка обработки фильтра схемы скидок";
constexpr const char* kFolderError = "Ошибка обработки папки схемы скидок.";
constexpr const char* kEvaluateError = "Ошибка расчета объектов скидок";
// Folders below this depth of a scheme folder are not visited.
constexpr int32_t kMaxFolderDepth = 100;

// The join of rates to the discounts tree, and the parent it gives.
struct RateTree {
    CString join;
    CString parent = "spr.parent";
};

// Shared by ReadRates and ReadConditions, whose queries must therefore call sprmdiscount spr. A
// blank tree gives an empty join and the parent of sprmdiscount. Otherwise the inner join keeps
// only rates that have a node in the tree, and the parent is that node's.
RateTree RateTreeOf(const CString& tree)
{
    RateTree out;
    if (!IsBlankText(tree)) {
        out.join = " INNER JOIN spectree ON spectree.code = '" + SqlEscapeText(tree) +
                   "' AND spectree.ic = spr.identity_column AND spectree.folder = 0";
        out.parent = "spectree.parent";
    }
    return out;
}

}  // namespace

// The tree pointer must not be null: it receives the tree code, which is read back here and which
// ReadGoodsRates needs again for the pruning.
bool CEQDownloader::ReadRateFolders(bool clear, CString* tree)
{
    if (!ReadSuitableTree("S6B", kRateFoldersError, tree))
        return false;
    const CString& folders = Job(kJobRateFolders);
    if (clear && !ExecuteStep("DELETE FROM " + folders, kRateFoldersError))
        return false;
    // In the nodes of this tree ex_field holds the union type as text, hence the conversion to a
    // number. The other statement reads union_type directly and leaves the folder's code unfilled.
    if (!IsBlankText(*tree))
        return ExecuteStep("INSERT INTO " + folders +
                               " ( code, ctext, name, ic, parent, union_type ) SELECT s.code, s.ex_info, s.name, "
                               "s.identity_column, s.parent, dbo.fn_chartoint( s.ex_field ) FROM spectree s WHERE "
                               "s.code = '" +
                               SqlEscapeText(*tree) + "' AND s.folder = 1",
                           kRateFoldersError);
    return ExecuteStep("INSERT INTO " + folders +
                           " ( ctext, name, ic, parent, union_type ) SELECT spec.ctext, s.name, s.identity_column, "
                           "s.parent, s.union_type FROM sprmdiscount s INNER JOIN specmdiscount spec ON spec.code = "
                           "s.code WHERE folder = 1",
                       kRateFoldersError);
}

// The specmdiscount row is outer-joined, so a rate without one is still read, with nulls in the
// columns taken from it. Folders and rates flagged notavail are left out.
bool CEQDownloader::ReadRates(bool clear)
{
    CString tree;
    if (!ReadSuitableTree("S6B", kRatesError, &tree))
        return false;
    const CString& rates = Job(kJobRates);
    if (clear && !ExecuteStep("DELETE FROM " + rates, kRatesError))
        return false;
    const RateTree t = RateTreeOf(tree);
    return ExecuteStep(
        "INSERT INTO " + rates +
            " ( code, name, union_type, ctext, type_, vtype, value, value_min, value_max, f_evaluate, f_auto, "
            "card_state, prefix_min, prefix_max, identity_column, client_trn_min, client_trn_max, client_trn_days, "
            "client_qtv_min, client_qtv_max, client_qtv_days, parent ) SELECT spr.code, spr.name, spr.union_type, "
            "spec.ctext, spec.type_, spec.vtype, spec.value, spec.value_min, spec.value_max, spec.f_evaluate, "
            "spec.f_auto, spec.card_state, spec.prefix_min, spec.prefix_max, spr.identity_column, spec.client_trn_min, "
            "spec.client_trn_max, spec.client_trn_days, spec.client_qtv_min, spec.client_qtv_max, "
            "spec.client_qtv_days, " +
            t.parent + " FROM sprmdiscount spr LEFT OUTER JOIN specmdiscount spec ON spr.code = spec.code" + t.join +
            " WHERE spr.folder = 0 AND spr.notavail = 0",
        kRatesError);
}

// Always starts from emptied folder and rate tables, then narrows the rates to those used by the
// selected goods.
bool CEQDownloader::ReadGoodsRates(const char* selection)
{
    CString tree;
    if (!ReadRateFolders(true, &tree) || !ReadRates(true))
        return false;
    // The selection is the name of a table of goods codes. A rate stays when at least one selected
    // row of sprres has it as its discount; a blank selection keeps all rates.
    if (!IsBlankText(selection) &&
        !ExecuteStep("DELETE FROM dsc FROM " + Job(kJobRates) +
                         " dsc WHERE NOT EXISTS( SELECT res.* FROM sprres res INNER JOIN " + selection +
                         " wares ON res.code = wares.code WHERE res.discount = dsc.code )",
                     kGoodsRatesError))
        return false;
    // Comes last so that it is handed the rates left after the deletion.
    return PruneFolders(Job(kJobRates), Job(kJobRateFolders), IsBlankText(tree));
}

// Reads the rates that apply only under some condition and flags the same codes in the rates
// table. The rates have to be read first, because the closing update reaches only rows already
// there.
bool CEQDownloader::ReadConditions(const char* selection, bool clear)
{
    CString tree;
    if (!ReadSuitableTree("S6B", kConditionsError, &tree))
        return false;
    const CString& conditions = Job(kJobConditions);
    if (clear && !ExecuteStep("DELETE FROM " + conditions, kConditionsError))
        return false;
    const RateTree t = RateTreeOf(tree);
    // A rate counts as a condition when at least one of the tested limits is set, such as a time,
    // weekday, price, quantity, sum, card state, prefix or birthday. The client turnover and visit
    // limits are copied but not tested, so a rate with only those is not taken. Requiring
    // f_evaluate = 0 also drops rates without a specmdiscount row, since a null does not equal 0.
    if (!ExecuteStep(
            "INSERT INTO " + conditions +
                " ( code, name, union_type, ctext, type_, vtype, value, value_min, value_max, f_evaluate, f_auto, "
                "card_state, time_min, time_max, wday_min, wday_max, cena_min, cena_max, kolp_min, kolp_max, "
                "summa_min, summa_max, ckolp_min, ckolp_max, csumma_min, csumma_max, prefix_min, prefix_max, "
                "birthday_min, birthday_max, client_trn_min, client_trn_max, client_trn_days, client_qtv_min, "
                "client_qtv_max, client_qtv_days, client_qtp_min, client_qtp_max, client_qtp_days, f_condition, "
                "cdate_type, cdate_month, cdate_day, cdate_code, identity_column, parent) SELECT spr.code, spr.name, "
                "spr.union_type, spec.ctext, spec.type_, spec.vtype, spec.value, spec.value_min, spec.value_max, "
                "spec.f_evaluate, spec.f_auto, spec.card_state, spec.time_min, spec.time_max, spec.wday_min, "
                "spec.wday_max, spec.cena_min, spec.cena_max, spec.kolp_min, spec.kolp_max, spec.summa_min, "
                "spec.summa_max, spec.ckolp_min, spec.ckolp_max, spec.csumma_min, spec.csumma_max, spec.prefix_min, "
                "spec.prefix_max, spec.birthday_min, spec.birthday_max, spec.client_trn_min, spec.client_trn_max, "
                "spec.client_trn_days, spec.client_qtv_min, spec.client_qtv_max, spec.client_qtv_days, "
                "spec.client_qtp_min, spec.client_qtp_max, spec.client_qtp_days, 1, spec.cdate_type, "
                "spec.cdate_month, spec.cdate_day, spec.cdate_code, spr.identity_column, " +
                t.parent + " FROM sprmdiscount spr LEFT OUTER JOIN specmdiscount spec ON spr.code = spec.code" +
                t.join +
                " WHERE spr.folder = 0 AND spr.notavail = 0 AND spec.f_evaluate = 0 AND (spec.time_min <> '' OR "
                "spec.time_max <> '' OR spec.wday_min > 0 OR spec.wday_max > 0 OR spec.cena_min > 0 OR spec.cena_max "
                "> 0 OR spec.kolp_min > 0 OR spec.kolp_max > 0 OR spec.summa_min > 0 OR spec.summa_max > 0 OR "
                "spec.ckolp_min > 0 OR spec.ckolp_max > 0 OR spec.csumma_min > 0 OR spec.csumma_max > 0 OR "
                "spec.cdate_type > 1 OR spec.card_state > 0 OR spec.prefix_min <> '' OR spec.prefix_max <> '' OR "
                "birthday_min <> 0 OR birthday_max <> 0 )",
            kConditionsError))
        return false;
    // Must precede the update of the rates, otherwise conditions of goods outside the selection
    // would flag their rates too.
    if (!IsBlankText(selection) &&
        !ExecuteStep("DELETE FROM cond FROM " + conditions +
                         " cond WHERE NOT EXISTS( SELECT res.* FROM sprres res INNER JOIN " + selection +
                         " wares ON res.code = wares.code WHERE res.discount = cond.code )",
                     kConditionsError))
        return false;
    // Only sets the flag and does not reset it on other rates; a null or 0 left by the reading
    // stays.
    return ExecuteStep("UPDATE " + Job(kJobRates) + " SET f_condition = 1 WHERE code IN ( SELECT code FROM " +
                           conditions + " )",
                       kConditionsError);
}

// Marks the rows of the job table whose code the filter finds in the reference table. The filter
// is the whole WHERE condition, so it must not be blank. With setUsed false, f_used keeps its
// value.
bool CEQDownloader::MarkByFilter(const char* reference, const char* table, const char* mark, const char* filter,
                                 bool setUsed)
{
    // Stored filters name the reference table's columns through a placeholder.
    const CString where = CString(filter).Replace("$$TABLEALIAS$$", reference);
    return ExecuteStep("UPDATE list SET currentSchem= '" + SqlEscapeText(mark) + "'" + (setUsed ? ", f_used = 1" : "") +
                           " FROM " + table + " list WHERE code IN (SELECT code FROM " + reference + " WHERE " + where +
                           ")",
                       kFilterError);
}

// Handles one folder, then calls itself for each folder whose parent is this one. An excluding
// call empties the scheme mark instead of setting it, so exclusions have to run after the
// inclusions they cut into. A failure at some depth stops the whole walk, and the marks already
// written are not undone here.
bool CEQDownloader::MarkSchemeFolder(const char* folders, const char* items, bool excluded, const char* scheme,
                                     int32_t folderIc, int32_t depth, bool folderObjects, bool setUsed)
{
    // Ends the recursion even if the parent links form a loop. It answers true, so the folders
    // above keep their marks and the walk goes on with their other children.
    if (depth >= kMaxFolderDepth)
        return true;
    const CString ic = IntToString(folderIc);
    // Here the folder stands for its contents, and the items in it are not marked one by one. The
    // new row has the folder's own ic as its parent, so a later excluding call for that folder,
    // which updates by parent, empties the mark of this row as well.
    if (folderObjects && !excluded) {
        // The folder itself becomes an object row.
        if (!ExecuteStep(CString("INSERT INTO ") + items +
                             " ( folder, folder_ic, currentschem, parent, f_used ) VALUES ( 1, " + ic + ", '" +
                             SqlEscapeText(scheme) + "', " + ic + ", 1 )",
                         kFolderError) ||
            !ExecuteStep(CString("UPDATE ") + folders + " SET f_used= 1 WHERE ic = " + ic, kFolderError))
            return false;
    } else {
        // An exclusion takes this branch even with folderObjects set. It reaches every item
        // directly under the folder, whichever scheme the item was marked for.
        const CString mark = excluded ? CString() : SqlEscapeText(scheme);
        if (!ExecuteStep(CString("UPDATE ") + items + " SET currentschem = '" + mark + "'" +
                             (setUsed ? ", f_used= 1" : "") + " WHERE parent = " + ic,
                         kFolderError))
            return false;
    }
    // Local to the call, so each level of the recursion walks its own list of children undisturbed
    // by the levels below.
    CTable children;
    const CString sql = CString("SELECT ic FROM ") + folders + " WHERE parent= " + ic;
    if (!children.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogMessage(CString(kFolderError) + children.GetErrorText() + " " + sql);
        return false;
    }
    const int count = children.GetRecCount();
    for (int i = children.GoTop(); i < count && i >= 0; i = children.Skip(1))
        if (!MarkSchemeFolder(folders, items, excluded, scheme, FieldInt(children, "ic"), depth + 1, folderObjects,
                              setUsed))
            return false;
    return true;
}

// Gathers one object's values into a script text and runs it in m_evaluator, so that the
// expression evaluated next can refer to them. Each value goes in under several names, Russian and
// English, because an expression may use any of them; dropping a name breaks the expressions that
// use it.
bool CEQDownloader::SetObjectVariables(const char* objectCode, bool folder, int32_t identity, int32_t parent,
                                       const char* card, const char* client, const char* goods, double cardSaldo,
                                       double cardCounter, double clientSaldo, double clientCounter)
{
    EQContextText c;
    c.Text({"_ТИПОБЪЕКТА", "ТИПОБЪЕКТА", "OBJTYPE"}, "SPR");
    c.Logical({"_ПРИЗНАКПАПКИ", "ПРИЗНАКПАПКИ", "FOLDER"}, folder);
    c.Text({"_DSCODE", "_КОДОБЪЕКТА", "КОДОБЪЕКТА", "OBJCODE"}, objectCode);
    c.Number({"_DSID", "_ИДОБЪЕКТА", "ИДОБЪЕКТА", "ИДКАРТОЧКИ", "OBJID", "IDENTITY_COLUMN"}, identity);
    c.Logical({"_СПИСОКОБЪЕКТОВ", "СПИСОКОБЪЕКТОВ", "OBJLIST"}, false);
    c.Text({"_КАРТА", "CARD"}, card);
    c.Text({"_КЛИЕНТ", "CLIENT"}, client);
    c.Text({"_ТОВАР", "NN"}, goods);
    // The names without a card or client in them carry the card's figures, the same as the names
    // for the card below.
    c.Decimal({"_ОБОРОТ", "ОБОРОТ", "SALDO"}, cardSaldo, 8);
    c.Decimal({"_КОЛИЧЕСТВОПОСЕЩЕНИЙ", "COUNTER", "КОЛИЧЕСТВОПОСЕЩЕНИЙ", "КОЛИЧЕСТВОЧЕКОВ"}, cardCounter, 2);
    c.Decimal({"_ОБОРОТПОКАРТЕ", "ОБОРОТПОКАРТЕ", "CARDSALDO"}, cardSaldo, 8);
    c.Decimal({"_КОЛИЧЕСТВОПОСЕЩЕНИЙПОКАРТЕ", "CARDCOUNTER", "КОЛИЧЕСТВОПОСЕЩЕНИЙПОКАРТЕ", "КОЛИЧЕСТВОЧЕКОВПОКАРТЕ"},
              cardCounter, 2);
    c.Decimal({"_ОБОРОТПОКЛИЕНТУ", "ОБОРОТПОКЛИЕНТУ", "CLIENTSALDO"}, clientSaldo, 8);
    c.Decimal({"_КОЛИЧЕСТВОПОСЕЩЕНИЙКЛИЕНТА", "CLIENTCOUNTER", "КОЛИЧЕСТВОПОСЕЩЕНИЙКЛИЕНТА", "КОЛИЧЕСТВОЧЕКОВКЛИЕНТА"},
              clientCounter, 2);
    c.Text({"_КОДОБОРУДОВАНИЯ", "KKM", "ККМ", "КОДОБОРУДОВАНИЯ"}, "");
    c.Text({"_УЧЕТ", "УЧЕТ", "_РАБОЧИЙУЧЕТ", "РАБОЧИЙУЧЕТ", "WORKACCOUNT", "_ACCOUNT", "ACCOUNT_"}, m_defaultAccount);
    c.Text({"_РАБОЧАЯБАЗА", "РАБОЧАЯБАЗА", "РАБОЧАЯБАЗАДАННЫХ", "WORKDATABASE", "_WORKDATABASE"}, m_workDatabase);
    c.Text({"_ТОЧКАЗРЕНИЯ", "ТОЧКАЗРЕНИЯ", "VIEWPOINT"}, m_defaultViewpoint);
    c.Number({"_ПАПКА", "PARENT", "LEVEL_"}, parent);
    c.Text({"_ПОЛЬЗОВАТЕЛЬ", "USER"}, m_loginName);
    c.Text({"_ГРУППАПОЛЬЗОВАТЕЛЕЙ", "USERGROUP"}, m_userGroup);
    // No variable is set before this point; the calls above only build the text.
    return m_evaluator.Execute(c.GetText());
}

// Gives each object marked f_evaluate a concrete rate in place of its computed one. Objects of the
// same discount whose expressions give the same text end up sharing one rate row: the first adds
// it and the next ones find it.
bool CEQDownloader::EvaluateDiscountObjects()
{
    const CString& rates = Job(kJobRates);
    CTable objects;
    const CString sql = "SELECT discount, identity_column, value, card, client, nn, card_saldo, card_counter, "
                        "client_saldo, client_counter FROM " +
                        Job(kJobDiscountObjects) + " WHERE f_evaluate = 1";
    if (!objects.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogMessage(CString(kEvaluateError) + objects.GetErrorText() + " " + sql);
        return false;
    }
    const int count = objects.GetRecCount();
    for (int i = objects.GoTop(); i < count && i >= 0; i = objects.Skip(1)) {
        // Identifies the row of the discount object. The @identity_column in the batch below is a
        // different number, that of the rate.
        const int32_t identity = FieldInt(objects, "identity_column");
        // Must come before the evaluation, which reads these variables from the same evaluator.
        SetObjectVariables("S6E", false, identity, 0, FieldText(objects, "card"), FieldText(objects, "client"),
                           FieldText(objects, "nn"), FieldDouble(objects, "card_saldo"),
                           FieldDouble(objects, "card_counter"), FieldDouble(objects, "client_saldo"),
                           FieldDouble(objects, "client_counter"));
        // A failed evaluation gives the empty text.
        const CString result =
            TrimmedText(m_evaluator.EvaluateString(objects.GetFieldText(objects.GetFieldIndex("value"))));
        const CString value = SqlLiteralText(result);
        // The search compares in upper case and without outer blanks, so "5%a" and " 5%A" count as
        // one rate; the row that is added keeps the case of the result.
        const CString upper = SqlLiteralText(result.Upper());
        const CString discount = SqlEscapeText(objects.GetFieldText(objects.GetFieldIndex("discount")));
        // Rows made from one rate share its identity_column, and f_evaluate = 0 tells them from
        // the computed original. If none has this value, the original is copied under a new code:
        // with a highest code of 4512 the copy gets 1100000000, the next one 1100000001. Otherwise
        // the highest matching code is reused. ELSE governs only the SELECT after it, so the
        // closing UPDATE runs in both cases. A discount that is not in the rates table skips the
        // whole block and the object keeps its code.
        const CString batch =
            "DECLARE @identity_column int SELECT @identity_column= MAX( identity_column ) FROM " + rates +
            " WHERE code = '" + discount +
            "' IF ISNULL( @identity_column, 0 ) <> 0 BEGIN DECLARE @code int SELECT @code = MAX( dbo.fn_chartoint( "
            "code ) ) FROM " +
            rates +
            " SELECT @code = CASE WHEN @code < 1100000000 THEN 1100000000 ELSE @code + 1 END IF NOT EXISTS( SELECT * "
            "FROM " +
            rates +
            " WHERE identity_column = @identity_column AND f_evaluate = 0 AND UPPER( RTRIM( LTRIM( value ) ) ) = '" +
            upper + "' ) INSERT INTO " + rates +
            " ( id, code, name, union_type, ctext, type_, vtype, folder, value, value_min, value_max, f_evaluate, "
            "f_auto, card_state, prefix_min, prefix_max, f_condition, condGroupID, parent, client_trn_min, "
            "client_trn_max, client_trn_days, client_qtv_min, client_qtv_max, client_qtv_days, identity_column ) "
            "SELECT id, CONVERT( char( 10 ), @code ), name, union_type, ctext, type_, vtype, folder, '" +
            value +
            "', value_min, value_max, 0, f_auto, card_state, prefix_min, prefix_max, f_condition, condGroupID, "
            "parent, client_trn_min, client_trn_max, client_trn_days, client_qtv_min, client_qtv_max, "
            "client_qtv_days, identity_column FROM " +
            rates + " WHERE code = '" + discount + "' ELSE SELECT @code = MAX( dbo.fn_chartoint( code ) ) FROM " +
            rates +
            " WHERE identity_column = @identity_column AND f_evaluate = 0 AND UPPER( RTRIM( LTRIM( value ) ) ) = '" +
            upper + "' UPDATE " + Job(kJobDiscountObjects) +
            " SET discount = CONVERT( char( 10 ), @code ) WHERE identity_column = " + IntToString(identity) + " END";
        // Run for each object in turn, so that the next object's search sees a rate added for this
        // one.
        if (!ExecuteStep(batch, kEvaluateError))
            return false;
    }
    return true;
}
