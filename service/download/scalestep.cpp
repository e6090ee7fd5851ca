// The scale step of a download job: the goods of the cycle with their
// prices, PLU numbers, shelf lives and notes go to a label-printing scale,
// either as one prepared table handed to a single action or row by row in
// one pass (two when the scale prints comments).
#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "service/download/eqjob.h"
#include "service/download/stepcontext.h"
#include "service/download/tablefields.h"
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"

namespace {

// Turns a goods table named in the job's parameters into calls of the equipment profile's actions,
// with variables of the expression language as the channel between them. The device's settings,
// price level and account are read once and serve both ways of sending. Assignments are gathered
// as text and executed by the evaluator before the action meant to use them, so that order must
// hold. A profile with a script for the whole-table action takes the first way and returns;
// otherwise the rows are walked here, and the first failing action ends the step.
constexpr int32_t kErr = kEQActionScaleErrorText;

// The defaults stand when the device row can't be read: font size and number 0, no comments, hence
// one pass.
struct ScaleValues {
    CString level;
    CString account;
    int32_t fontSize = 0;
    int32_t deviceNumber = 0;
    bool messages = false;
};

}  // namespace

bool CEQProcessDL::DownloadScales()
{
    if (!m_database)
        return LogError("Нет соединения с базой данных.");
    // This form is for splicing into SQL literals only. The context text gets the raw
    // m_device.code, because Text() does its own quoting for the expression language.
    const CString code = SqlLiteralText(m_device.code);
    ScaleValues v;
    {
        CRecordset rs(m_database);
        ReadOneValue(
            rs, "SELECT clev FROM sprskl WHERE code= ( SELECT sklad FROM sprequipment WHERE code= '" + code + "' )",
            &v.level, FIELD_TEXT);
        v.level = TrimmedText(v.level);
        CRecordset ra(m_database);
        ReadOneValue(ra, "SELECT dbo.fn_getdefaultaccount( '' )", &v.account, FIELD_TEXT);
        v.account = TrimmedText(v.account);
        // Replaces a blank account, so the price function is not called with an empty one.
        if (IsBlankText(v.account))
            v.account = "001";
        CTable device;
        if (device.CreateFromQuery("SELECT fontsize, devicenumber, f_messages FROM sprequipment WHERE code = '" + code +
                                       "'",
                                   m_database, nullptr, true) &&
            device.GetRecCount() > 0) {
            device.GoTop();
            v.fontSize = FieldValue(device, "fontsize").GetInt();
            v.deviceNumber = FieldValue(device, "devicenumber").GetInt();
            v.messages = FieldValue(device, "f_messages").GetInt() != 0;
        }
    }
    const CString& goods = m_params.tables[kJobGoods];
    // Shared condition that limits PLU lookups to the codes in sprnnweights tied to this device;
    // both ways append it to a filter on nn.
    const CString pluOfDevice = "code IN (SELECT code FROM sprnnweights WHERE eq_code = '" + code + "')";

    if (m_profiles && m_profiles->HasScript(Profile(), kEQActionScaleWholeTable)) {
        const CString table = MakeUniqueName("#");
        // Without a price level the goods table's own price is used; with one, the server computes
        // the price for each row inside the SELECT.
        const CString price = IsBlankText(v.level) ? CString("wares.cena")
                                                   : "dbo.fn_calcclev_cena(wares.nn, '', '" + SqlLiteralText(v.level) +
                                                         "', '" + SqlLiteralText(v.account) + "')";
        // MAX keeps the subquery to a single value when a good has several PLU rows, and gives
        // NULL when it has none. The font size is a constant repeated in each row.
        if (!m_database->ExecuteSQL("SELECT wares.nn, wares.code AS maincode, wares.name, " + price +
                                    " AS cena, (SELECT MAX( plu ) FROM sprnnweights WHERE nn = wares.nn AND " +
                                    pluOfDevice + ") AS plu, wares.store_period AS storeperiod, wares.waretype, " +
                                    IntToString(v.fontSize) + " AS fontsize, wares.note INTO " + table + " FROM " +
                                    goods + " wares"))
            return LogError("Ошибка выгрузки данных в весы" + CDatabase::GetLastErrorText(m_database));
        EQContextText c;
        c.Text({"code", "КОДОБОРУДОВАНИЯ"}, m_device.code);
        c.Text({"_ИМЯТАБЛИЦЫ", "ИМЯТАБЛИЦЫ", "LOCALTABLENAME"}, table);
        c.Number({"devicenumber", "НОМЕРУСТРОЙСТВА"}, v.deviceNumber);
        m_evaluator.Execute(c.GetText());
        RunProfileAction(kEQActionScaleWholeTable, kErr);
        // The table must outlive the action, which knows it only by name. The step's result is
        // then that of the end action alone.
        m_database->ExecuteSQL("DROP TABLE " + table);
        return RunProfileAction(kEQActionScaleEnd, kErr);
    }

    EQContextText c;
    c.Text({"code", "КОДОБОРУДОВАНИЯ"}, m_device.code);
    c.Number({"devicenumber", "НОМЕРУСТРОЙСТВА"}, v.deviceNumber);
    m_evaluator.Execute(c.GetText());
    if (!RunProfileAction(kEQActionScaleBegin, kErr))
        return false;
    const bool clear = m_params.switches[kSwitchClearGoods] != 0;
    c.Logical({"ПРИЗНАКОЧИСТКИВЕСОВ"}, clear);
    c.Logical({"ПРИЗНАКВЫВОДИТЬКОММЕНТАРИИ"}, v.messages);
    c.Logical({"CLEARSCALE"}, clear);
    c.Logical({"PRINTCOMMENTS"}, v.messages);
    // c still holds the code and device number, so they are assigned again along with the flags.
    // The flags are set only after the begin action has run.
    m_evaluator.Execute(c.GetText());

    CTable rows;
    const CString sql = "SELECT * FROM " + goods + " ORDER BY code";
    if (!rows.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError("Ошибка. Выгрузка товаров в весы. " + rows.GetErrorText() + " " + sql);
    const bool zeroPrice = m_params.switches[kSwitchZeroPrice] != 0;
    // First index is the pass, second the stage: begin, row, end. For example, passes[1][1] is the
    // row action of the second pass.
    const int32_t passes[2][3] = {
        {kEQActionScalePass1Begin, kEQActionScalePass1Row, kEQActionScalePass1End},
        {kEQActionScalePass2Begin, kEQActionScalePass2Row, kEQActionScalePass2End},
    };
    const int count = rows.GetRecCount();
    for (int pass = 0; pass < (v.messages ? 2 : 1); ++pass) {
        if (!RunProfileAction(passes[pass][0], kErr))
            return false;
        // GoTop rewinds the same local table for each pass, so both see the same rows in the same
        // order. With no rows the body is skipped, but the pass's begin and end actions still run.
        for (int i = rows.GoTop(); i < count && i >= 0; i = rows.Skip(1)) {
            const CString nn = FieldText(rows, "nn");
            CString plu;
            {
                CRecordset rs(m_database);
                ReadOneValue(rs,
                             "SELECT plu FROM sprnnweights WHERE nn= '" + SqlLiteralText(nn) + "' AND " + pluOfDevice,
                             &plu, FIELD_TEXT);
            }
            double price = FieldValue(rows, "cena").GetDouble();
            if (!IsBlankText(v.level)) {
                CRecordset rs(m_database);
                // Cleared first, so that a read which stores nothing leaves 0 and not the table's
                // own price.
                price = 0;
                ReadOneValue(rs,
                             "SELECT dbo.fn_calcclev_cena('" + SqlLiteralText(nn) + "', GETDATE( ), '" +
                                 SqlLiteralText(v.level) + "', '" + SqlLiteralText(v.account) + "')",
                             &price, FIELD_DOUBLE);
            }
            // With the switch off, 0.004 is skipped and 0.01 is sent; the test is repeated in each
            // pass.
            if (!zeroPrice && price < 0.01)
                continue;
            // A fresh text per row, so earlier rows' assignments are not executed again.
            EQContextText item;
            item.Text({"КОД"}, FieldText(rows, "code"));
            item.Text({"ТОВАР", "NN"}, nn);
            item.Text({"НАИМЕНОВАНИЕ", "NAME"}, FieldText(rows, "name"));
            item.Decimal({"ЦЕНА", "ЦЕНА_ПРОДАЖИ", "CENA"}, price, 8);
            item.Text({"ПЛУ", "PLU"}, TrimmedText(plu));
            item.Number({"СРОКГОДНОСТИ", "STOREPERIOD"}, FieldValue(rows, "store_period").GetInt());
            item.Number({"ВЕСОВОЙ", "waretype"}, FieldValue(rows, "waretype").GetInt());
            item.Number({"РАЗМЕРШРИФТА", "FONTSIZE"}, v.fontSize);
            item.Text({"ПРИМЕЧАНИЕ", "NOTE"}, FieldText(rows, "note"));
            m_evaluator.Execute(item.GetText());
            // A failure here leaves at once: the remaining rows, the pass's end action and the
            // scale's end action are not run.
            if (!RunProfileAction(passes[pass][1], kErr))
                return false;
        }
        if (!RunProfileAction(passes[pass][2], kErr))
            return false;
    }
    return RunProfileAction(kEQActionScaleEnd, kErr);
}
