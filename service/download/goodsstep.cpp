// The goods step of a register's download job: a private copy of the goods
// job table gets the device's stock, prices, action flags and PLU numbers
// and the discount value of each item; the profile then takes the goods
// through its actions, row by row unless it replaces that pass.
#include <cstdlib>
#include <vector>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "script/variableslots.h"
#include "service/download/eqjob.h"
#include "service/download/stepcontext.h"
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"

namespace {

constexpr int32_t kErr = kEQActionRegisterErrorText;
constexpr const char* kReadError = "Ошибка чтения данных. ";

CString ReadText(CDatabase* database, const CString& sql)
{
    // The outcome of the read is not passed on, so a caller must be ready for an empty string.
    CRecordset rs(database);
    CString value;
    ReadOneValue(rs, sql, &value, FIELD_TEXT);
    return TrimmedText(value);
}

}  // namespace

bool CEQProcessDL::DownloadGoods()
{
    // Comes first because the context below passes on the name of the table it creates.
    BuildFrTable();
    auto& t = m_params.tables;
    // A ## table is visible to other connections too, so jobs running side by side need a name of
    // their own for each copy.
    const CString copy = MakeUniqueName("##");
    // Prices and stock differ by device, so the job works on its own copy of the goods. A null
    // connection also ends the step here, which is why the code after this point uses m_database
    // without a test.
    if (!m_database || !m_database->ExecuteSQL("SELECT * INTO " + copy + " FROM " + t[kJobGoods]))
        return LogError("Ошибка создания таблицы товаров для выгрузки данных. " +
                        CDatabase::GetLastErrorText(m_database) + " " +
                        (m_database ? m_database->GetLastSQL() : CString()));
    // Changed only once the copy exists, and only in this job's parameters. Whatever reads the
    // goods table name later in the job gets the copy.
    t[kJobGoods] = copy;
    const auto& sw = m_params.switches;
    const CString code = SqlLiteralText(m_device.code);
    EQContextText c;
    c.Text({"WARES", "ТОВАРЫ"}, copy);
    c.Text({"BARCODES", "ШТРИХКОДЫ"}, t[kJobBarcodes]);
    c.Text({"FOLDERS", "ПАПКИ"}, t[kJobGoodsFolders]);
    c.Text({"DISCOUNT", "СКИДКИ"}, t[kJobRates]);
    c.Text({"DISCOUNTFOLDERS", "ПАПКИСКИДОК"}, t[kJobRateFolders]);
    c.Text({"CONDITIONS", "УСЛОВИЯ"}, t[kJobConditions]);
    c.Text({"ASPECTSCHEMES", "СХЕМЫРАЗРЕЗОВ"}, t[kJobAspectSchemes]);
    c.Text({"ASPECTSCHEMEMEMBERS", "СОСТАВСХЕМРАЗРЕЗОВ"}, t[kJobSchemeMembers]);
    c.Text({"ASPECTS", "ЗНАЧЕНИЯРАЗРЕЗОВ"}, t[kJobAspectValues]);
    c.Text({"ASPECTWARES", "РАЗРЕЗЫТМЦ"}, t[kJobWareAspects]);
    c.Text({"GENERATEDFILES", "СОЗДАННЫЕФАЙЛЫ"}, t[kJobGeneratedFiles]);
    c.Text({"FRLIST", "СПИСОКФР"}, t[kJobFrList]);
    c.Logical({"CLEARKKM", "ПРИЗНАКОЧИСТКИККМ"}, sw[kSwitchClearGoods] != 0);
    c.Logical({"KEEPWARES", "СОХРАНЯТЬТОВАРЫ"}, sw[kSwitchKeepGoods] != 0);
    c.Logical({"ZEROPRICE", "ТОВАРЫБЕЗЦЕНЫ"}, sw[kSwitchZeroPrice] != 0);
    c.Text({"EQUIPMENT", "КОДОБОРУДОВАНИЯ", "_КОДОБОРУДОВАНИЯ"}, m_device.code);
    c.Text({"OBJCODE", "КОДДОКУМЕНТА"}, m_params.documentCode);
    c.Number({"OBJID", "ИДКАРТОЧКИ", "ИДДОКУМЕНТА"}, m_params.documentId);
    c.Text({"DOCUMENTLIST", "СПИСОКДОКУМЕНТОВ"}, m_params.documentList);
    c.Text({"MODE", "РЕЖИМ"}, "ТОВАРЫ");
    m_evaluator.Execute(c.GetText());
    // Runs after the context, so a device column that shares a name with a context variable wins.
    LoadDeviceVariables();

    // The step stops here without a delivery, but the job goes on to its next step.
    if (!RunProfileAction(kEQActionStepBegin, kErr))
        return true;
    // A profile without this script passes the gate. If the script fails, stock, prices, action
    // flags and PLU numbers keep the values that came with the copy, and the step continues.
    if (RunProfileAction(kEQActionPriceGate, kErr)) {
        // The clev of the device's warehouse selects below which of two price sources is used.
        const CString level = ReadText(m_database, "SELECT clev FROM sprskl WHERE code= ( SELECT sklad FROM "
                                                   "sprequipment WHERE code= '" +
                                                       code + "' )");
        const CString account = ReadText(m_database, "SELECT dbo.fn_getdefaultaccount( '' )");
        // The join condition names only the device, so its single row is paired with each goods
        // row. If the device is not in sprequipment, the updates with this join change nothing.
        const CString device = " INNER JOIN sprequipment kkm ON kkm.code = '" + code + "'";
        // A saldotype of 0 or less sends quantity 0 instead of the stock; otherwise the balance is
        // rounded to three decimals, 1.23456 becoming 1.235.
        m_database->ExecuteSQL("UPDATE list SET kolp= CASE WHEN kkm.saldotype <= 0 THEN 0 ELSE ROUND( "
                               "dbo.fn_calcsklad( list.nn, '', kkm.sklad, '" +
                               SqlLiteralText(account) + "', '' ), 3 ) END FROM " + copy + " list" + device);
        // Without a price level the item's own sale price is taken, or 0 if the item or its price
        // is missing. With one, the server function works out the price for the device's
        // warehouse.
        if (IsBlankText(level))
            m_database->ExecuteSQL("UPDATE list SET cena= ISNULL( (SELECT cena_sale FROM sprres WHERE code = list.nn "
                                   "), 0 ) FROM " +
                                   copy + " list");
        else
            m_database->ExecuteSQL("UPDATE list SET cena= dbo.fn_calcsklad_cena( list.nn, '', kkm.sklad, '" +
                                   SqlLiteralText(level) + "' ) FROM " + copy + " list" + device);
        // Done for both price sources. The PLU is the largest one the item has in the weight lists
        // assigned to this device, or an empty string if it is in none.
        m_database->ExecuteSQL("UPDATE list SET f_action = dbo.fn_checkaction( nn, '" + SqlLiteralText(level) +
                               "', '', '" + SqlLiteralText(account) +
                               "'), plu = ISNULL( ( SELECT MAX( plu ) FROM sprnnweights WHERE nn= list.nn AND code IN "
                               "(SELECT code FROM sprnnweights WHERE eq_code = '" +
                               code + "') ), '' ) FROM " + copy + " list ");
    }
    // A replacement script takes over the whole sequence and its result is not tested. The
    // standard sequence fails the step only when the copy cannot be read, and then nothing is
    // delivered.
    if (m_profiles && m_profiles->HasScript(Profile(), kEQActionGoodsReplace)) {
        RunProfileAction(kEQActionGoodsReplace, kErr);
    } else if (!GoodsSequence(copy)) {
        return false;
    }
    FinishStep("Выгрузка товаров в ККМ ");
    // Only a download tied to a document, with both its code and its id known, marks that document
    // in spr000.
    if (!IsBlankText(m_params.documentCode) && m_params.documentId != 0)
        m_database->ExecuteSQL("UPDATE spr000 SET f_kkm= 1 WHERE code= '" + SqlEscapeText(m_params.documentCode) +
                               "' AND ic= " + IntToString(m_params.documentId));
    return true;
}

bool CEQProcessDL::GoodsSequence(const CString& copy)
{
    // A failed action ends the sequence with true, so DownloadGoods still goes on to FinishStep.
    for (const int32_t action :
         {kEQActionGoods1, kEQActionCommon2, kEQActionCommon4, kEQActionCommon5, kEQActionGoods5})
        if (!RunProfileAction(action, kErr))
            return true;
    CEvalValue razr;
    CEvalValue aspectType;
    // Both variables must exist, F_RAZR must be true and ASPECTTYPE must be 0 or 2; true with type
    // 1 gives false. The answer is fixed before the row pass, which writes to evaluator variables,
    // so the two aspect actions either both run or both stay out.
    const bool aspects = m_evaluator.GetVariable("F_RAZR", &razr) && razr.IsTrue() &&
                         m_evaluator.GetVariable("ASPECTTYPE", &aspectType) &&
                         (aspectType.GetInt() == 0 || aspectType.GetInt() == 2);
    if (aspects)
        RunProfileAction(kEQActionGoodsAspects, kErr);

    CTable discounts;
    const CString discountSql = "SELECT nn, value, f_evaluate FROM " + copy + " WHERE discount <> ''";
    if (!discounts.CreateFromQuery(discountSql, m_database, nullptr, true))
        return LogError(kReadError + discounts.GetErrorText() + " " + discountSql);
    const int discountCount = discounts.GetRecCount();
    // An empty table does not enter the loop. The sign test ends it if the table reports a
    // negative position.
    for (int i = discounts.GoTop(); i < discountCount && i >= 0; i = discounts.Skip(1)) {
        const CString value = discounts.GetFieldText(1);
        CEvalValue evaluate;
        discounts.GetFieldAsValue(2, &evaluate);
        // With f_evaluate set, the value is an expression that can use the evaluator's current
        // variables. Otherwise it is read as a plain number: "12.5" gives 12.5 and text without a
        // leading number gives 0.
        const double number = evaluate.GetInt() != 0 ? m_evaluator.EvaluateDouble(value) : std::atof(value.GetText());
        // The result is written with eight decimals to each row of the copy that has this nn.
        m_database->ExecuteSQL("UPDATE " + copy + " SET dsc_value= " + DoubleToString(number, 8) + " WHERE nn= '" +
                               SqlLiteralText(TrimmedText(discounts.GetFieldText(0))) + "'");
    }
    // The discount values must be in the copy before this action and before the rows are read, as
    // both may use dsc_value.
    if (!RunProfileAction(kEQActionGoodsDiscounts, kErr))
        return true;
    if (m_profiles && m_profiles->HasScript(Profile(), kEQActionGoodsRowsReplace)) {
        RunProfileAction(kEQActionGoodsRowsReplace, kErr);
    } else {
        CTable rows;
        const CString rowsSql = "SELECT * FROM " + copy + " ORDER BY nn";
        if (!rows.CreateFromQuery(rowsSql, m_database, nullptr, true))
            return LogError(kReadError + rows.GetErrorText() + " " + rowsSql);
        const int fields = rows.GetFieldCount();
        std::vector<CString> names;
        // The names are upper-cased like those of the device variables, so the field cena is
        // offered to scripts as CENA.
        for (int f = 0; f < fields; ++f)
            names.push_back(rows.GetFieldName(f).Upper());
        // The same variables get every row's values.
        CVariableSlots rowVariables(std::move(names));
        const int cena = rows.GetFieldIndex("cena");
        const int folder = rows.GetFieldIndex("f_hchild");
        const bool zeroPrice = m_params.switches[kSwitchZeroPrice] != 0;
        const int count = rows.GetRecCount();
        bool passing = true;
        for (int i = rows.GoTop(); passing && i < count && i >= 0; i = rows.Skip(1)) {
            CEvalValue price;
            CEvalValue isFolder;
            rows.GetFieldAsValue(cena, &price);
            rows.GetFieldAsValue(folder, &isFolder);
            // A row is offered if it has a price above 0, if items without a price are allowed, or
            // if f_hchild is not 0. With the switch off, price 0 and f_hchild 0 is skipped, while
            // price 0 and f_hchild 1 is offered.
            if (!(price.GetDouble() > 0 || zeroPrice || isFolder.GetInt() != 0))
                continue;
            // All fields are written for each offered row, so the actions do not see values left
            // over from the row before.
            for (int f = 0; f < fields; ++f) {
                // Once found, a variable takes the field's value in place.
                if (CEvalValue* place = rowVariables.Place(m_evaluator, static_cast<size_t>(f))) {
                    rows.GetFieldAsValue(f, place);
                    continue;
                }
                // There is no variable to write into yet, so the value is read into a temporary
                // and handed over through Set.
                CEvalValue value;
                rows.GetFieldAsValue(f, &value);
                rowVariables.Set(m_evaluator, static_cast<size_t>(f), value);
            }
            for (const int32_t action : {kEQActionGoodsRow1, kEQActionGoodsRow2, kEQActionGoodsRow3})
                if (!RunProfileAction(action, kErr)) {
                    // The break leaves only the three actions of this row; the flag is what stops
                    // the pass over the remaining rows.
                    passing = false;
                    break;
                }
        }
    }
    // Runs after the rows even when the pass was cut short, as do the end actions below. Their
    // failures are logged but do not change the result.
    if (aspects)
        RunProfileAction(kEQActionGoodsRowsAspects, kErr);
    for (const int32_t action : {kEQActionGoodsEnd1, kEQActionStepEnd1, kEQActionGoodsEnd3})
        RunProfileAction(action, kErr);
    // The device's path_out joins the produced files here because DownloadGoods calls FinishStep,
    // and with it the delivery, right after this returns.
    m_database->ExecuteSQL("INSERT INTO " + m_params.tables[kJobGeneratedFiles] +
                           " ( path_out ) SELECT path_out FROM sprequipment WHERE code= '" +
                           SqlLiteralText(m_device.code) + "'");
    return true;
}
