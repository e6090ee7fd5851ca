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

CString Num(double x)
{
    return DoubleToString(x, 8);
}

CString Int(int32_t n)
{
    return IntToString(n);
}

CString Quoted(const CString& text)
{
    return "'" + text + "'";
}

// chequeType as three digits, "001".
CString TypeText(int32_t chequeType)
{
    CString digits = IntToString(chequeType);
    while (digits.GetLength() < 3)
        digits = "0" + digits;
    return digits;
}

}  // namespace

bool CEQProcessKKM::ImportFrontolLine(const char* line, bool* found, CDateTime* last, int32_t* lastCount)
{
    if (IsBlankText(line))
        return true;
    FrontolTransaction t;
    ParseFrontolLine(line, &t);
    *last = t.dateTime;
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
        if (t.tranzType != 61 && t.tranzType != 63)
            continue;
        // A shift close: the fiscal register's unposted transactions become
        // staged lines, in the order they were made.
        LogMessage("Найдена транзакция закрытия смены");
        const CString where = "WHERE code= '' AND ic= 0 AND equipment = '" + SqlEscapeText(m_entry.code) +
                              "' AND\t\t\tecrNumber= " + Int(t.ecrNumber);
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
        if (!ImportFrontolTable(unposted, true, found, last, lastCount))
            return false;
        if (m_entry.noSaveTrans)
            ExecuteLogged("DELETE FROM frontol__tranzt\t" + where);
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
    if (t.tranzCount != 0) {
        const CString key = "WHERE equipment= '" + code + "' AND\ttranzcount= " + Int(t.tranzCount) +
                            " AND\ttranztime= '" + dateTime + "'";
        // A copy that the posting has made into a document stays; the
        // transaction is not saved or staged again.
        CString posted;
        if (!QueryText("SELECT COUNT(*) FROM frontol__tranzt\t" + key + " AND code <> ''", &posted))
            return false;
        if (TextToInt(posted) > 0) {
            ++m_skippedPosted;
            *skip = true;
            return true;
        }
        if (!ExecuteLogged("DELETE FROM frontol__tranzt\t" + key))
            return false;
    }
    const CString sql =
        "INSERT INTO frontol__tranzt (equipment, ID, TranzCount, TranzDate, TranzTime, TranzHour, TranzType, "
        "POSNumber, ChequeNumber, Seller, WareCode, WareMark, AspectScheme, AspectValue1, AspectValue2, AspectValue3, "
        "AspectValue4, AspectValue5, Price, Quantity, Summ, PriceWD, SummWD, ChequeType, IsRet, ECRSession, Info, "
        "InfoStr, Currency, TranzCountRef, PrnOnECR, ECRNumber, PosID, PosNumb, Education, SummDiscPos, SummDiscRec, "
        "CommentCode, DockIndCode, Restored, Saved, documentID, factor, countfills, countprints, orderpos, "
        "document_aschem, document_avalue1, document_avalue2, document_avalue3, document_avalue4, document_avalue5, "
        "document_state, document_isfiscal, document_client, barcode, manager)\t"
        "OUTPUT INSERTED.identity_column AS ident\tVALUES (" +
        Quoted(code) + ", " + Int(t.id) + ", " + Int(t.tranzCount) + ", " + Quoted(t.DateText()) + ", " +
        Quoted(dateTime) + ", " + Int(t.dateTime.time / 3600000) + ", " + Int(t.tranzType) + ", " + Int(t.posNumber) +
        ", " + Int(t.chequeNumber) + ", " + Int(t.seller) + ", " + Int(t.wareCode) + ", " +
        Quoted(SqlEscapeText(t.wareMark, 250)) + ", " + Int(t.aspectScheme) + ", " + Int(t.aspectValue[0]) + ", " +
        Int(t.aspectValue[1]) + ", " + Int(t.aspectValue[2]) + ", " + Int(t.aspectValue[3]) + ", " +
        Int(t.aspectValue[4]) + ", " + Num(t.price) + ", " + Num(t.quantity) + ", " + Num(t.summ) + ", " +
        Num(t.priceWD) + ", " + Num(t.summWD) + ", " + Int(t.chequeType) + ", " + Int(t.isRet) + ", " +
        Int(t.ecrSession) + ", " + Int(t.info) + ", " + Quoted(SqlEscapeText(t.infoStr, 250)) + ", " + Int(t.currency) +
        ", " + Int(t.tranzCountRef) + ", " + Int(t.prnOnEcr) + ", " + Int(t.ecrNumber) + ", " + Int(t.posId) + ", " +
        Int(t.posNumb) + ", " + Int(t.education) + ", " + Num(t.summ - t.summWD) + ", " + Num(t.summDiscRec) + ", " +
        Int(t.commentCode) + ", " + Int(t.dockIndCode) + ", " + Int(t.restored) + ", " + Int(t.saved) + ", " +
        Int(t.documentId) + ", " + Int(t.factor) + ", " + Num(t.countFills) + ", " + Num(t.countPrints) + ", " +
        Int(t.orderPos) + ", " + Int(t.documentAschem) + ", " + Int(t.documentAvalue[0]) + ", " +
        Int(t.documentAvalue[1]) + ", " + Int(t.documentAvalue[2]) + ", " + Int(t.documentAvalue[3]) + ", " +
        Int(t.documentAvalue[4]) + ", " + Int(t.documentState) + ", " + Int(t.documentIsFiscal) + ", " +
        Int(t.documentClient) + ", " + Quoted(SqlEscapeText(t.barcode, 40)) + ", " +
        Quoted(SqlEscapeText(t.manager, 250)) + ")";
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
    const CString code = SqlEscapeText(m_entry.code);
    if (t.IsGoodsLine()) {
        if (!StageGoodsLine(t, ident))
            return false;
        *found = true;
        return true;
    }
    switch (t.tranzType) {
    case 56:
        // The cheque of this fiscal register and shift only.
        ExecuteLogged("DELETE FROM " + m_stagingTable + "\tWHERE kkmcode\t= '" + code +
                      "' AND\t fr_code\t= " + Int(t.ecrNumber) + " AND\t chnum\t\t= " + Int(t.chequeNumber) +
                      " AND\t ecrsession\t= " + Int(t.ecrSession));
        break;
    case 40:
    case 41:
        if (t.paymentKind == 1)
            break;  // cash
        // The line of this register, fiscal register, shift, cheque and
        // position.
        ExecuteLogged("UPDATE " + m_stagingTable + "\tSET summabn\t= summabn + " + Num(t.paymentAmount) +
                      "\tWHERE kkmcode\t= '" + code + "' AND\tfr_code\t= " + Int(t.ecrNumber) +
                      " AND\tchnum\t= " + Int(t.chequeNumber) + " AND\tposnumber\t= " + Int(t.posNumber) +
                      " AND\tecrsession\t= " + Int(t.ecrSession));
        break;
    case 55:
        if (t.documentClient != 0)
            ExecuteLogged(
                "UPDATE " + m_stagingTable +
                "\tSET client = ISNULL((SELECT MAX(code)\tFROM sprclient\tWHERE dbo.fn_chartoint(ex_code) =\t" +
                Int(t.documentClient) + "),'')\tWHERE kkmcode\t= '" + code + "' AND\t fr_code\t= " + Int(t.ecrNumber) +
                " AND\t chnum\t\t= " + Int(t.chequeNumber));
        break;
    case 61:
        if (m_options.date61)
            ExecuteLogged("UPDATE " + m_stagingTable + "\tSET z_date = '" + t.DateTimeText() + "'\tWHERE kkmcode\t= '" +
                          code + "' AND\t ecrSession\t= " + Int(t.ecrSession));
        break;
    case 63:
        if (m_options.date63)
            ExecuteLogged("UPDATE " + m_stagingTable + "\tSET z_date = '" + t.DateTimeText() + "'\tWHERE kkmcode\t= '" +
                          code + "' AND\t fr_code\t= " + Int(t.ecrNumber) +
                          " AND\t ecrSession\t= " + Int(t.ecrSession));
        break;
    default: break;
    }
    return true;
}

bool CEQProcessKKM::StageGoodsLine(const FrontolTransaction& t, int32_t ident)
{
    const CString docCode = t.chequeType == 6 ? DocCodeByKind(t.dockIndCode) : CString("008");
    CString nn = t.wareCode != 0 ? Int(t.wareCode) : CString();
    CString sCode;
    CString ed;
    CString kodn;
    CString sklad;
    CString firm;
    CString nnname = docCode == "008" ? "Операция по свободной цене" : "Свободная продажа";

    bool anyAspect = false;
    for (int32_t v : t.aspectValue)
        anyAspect = anyAspect || v != 0;
    const bool aspectLookup = t.wareCode != 0 && anyAspect;
    if (aspectLookup) {
        if (!QueryText("SELECT code\tFROM sprres\tWHERE ISNULL(LTRIM(RTRIM(maincode)), '') = '" + nn + "'", &nn))
            return false;
        CString sql = "SELECT sprres.maincode\tFROM sprres\tWHERE sprres.subcode= '" + SqlEscapeText(nn) + "'\t";
        for (int k = 0; k < 5; ++k) {
            if (t.aspectValue[k] == 0)
                continue;
            sql += " AND EXISTS(SELECT * FROM sprres_gdlist \tINNER JOIN specdimcomb \t"
                   "ON specdimcomb.dimcode = sprres_gdlist.d_code\tWHERE specdimcomb.code = sprres.d_code AND "
                   "sprres_gdlist.f_num = " +
                   Int(k + 1) +
                   " AND \tdbo.fn_chartoint(SUBSTRING(specdimcomb.value_, 4, 10)) = " + Int(t.aspectValue[k]) + ")";
        }
        if (!QueryText(sql, &nn))
            return false;
    }
    nn.TrimLeft();
    nn.TrimRight();
    if (nn.IsEmpty() && aspectLookup) {
        // No variant with these aspects: the main card's name with the
        // names of the aspect values, and no goods code.
        nn = Int(t.wareCode);
        CTable card;
        const CString sql = "SELECT sprres.code, sprres.name, sprres.ed, sprres.kodn, ISNULL(d.sklad, '') AS sklad, "
                            "ISNULL(d.firm, '') AS firm\tFROM sprres\tLEFT OUTER JOIN sprres_g d ON sprres.group_ = "
                            "d.code\tWHERE LTRIM(RTRIM(sprres.maincode)) = '" +
                            nn + "'";
        if (!card.CreateFromQuery(sql, m_database, nullptr, true))
            return LogError(card.GetErrorText() + " " + card.GetSqlText());
        if (card.GetRecCount() > 0) {
            card.GoTop();
            nn = TrimmedText(card.GetFieldText(0));
            nnname = TrimmedText(card.GetFieldText(1));
            ed = TrimmedText(card.GetFieldText(2));
            kodn = TrimmedText(card.GetFieldText(3));
            sklad = TrimmedText(card.GetFieldText(4));
            firm = TrimmedText(card.GetFieldText(5));
        }
        CString values;
        for (int k = 0; k < 5; ++k)
            values += " WHEN " + Int(k + 1) + " THEN " + Int(t.aspectValue[k]);
        CTable names;
        const CString namesSql =
            "SELECT g.f_num, a.sprcode, (SELECT MAX(m.name) FROM sprmain m WHERE m.scode = a.sprcode AND "
            "dbo.fn_chartoint(m.code) = CASE g.f_num" +
            values +
            " END) AS subname\tFROM sprnn\tINNER JOIN sprres_gdlist g ON sprnn.nngroup = g.code\t"
            "INNER JOIN sprdim ON g.d_code = sprdim.code\tINNER JOIN spranalit a ON a.code = SUBSTRING(sprdim.type_, "
            "16, 3)\tWHERE sprnn.nn= '" +
            SqlEscapeText(nn) + "' ORDER BY g.f_num";
        if (!names.CreateFromQuery(namesSql, m_database, nullptr, true))
            return LogError(names.GetErrorText() + " " + names.GetSqlText());
        const int count = names.GetRecCount();
        for (int i = names.GoTop(); i < count && i >= 0; i = names.Skip(1))
            nnname += " / " + TrimmedText(names.GetFieldText(2));
        LogMessage("Для товара с разрезами '" + nnname + "' не найдена подходящая карточка товара. ККМ '" +
                   m_entry.name + "'");
        nn.Empty();
    }
    if (!nn.IsEmpty()) {
        CTable card;
        const CString sql = "SELECT sprres.code, sprres.cat, sprres.name, sprres.ed, sprres.kodn, sprres.weight, "
                            "sprres.d_litr, sprres.ed_weight, sprres.edd_litr, ISNULL(d.sklad, '') AS sklad\t"
                            "FROM sprres\tLEFT OUTER JOIN sprres_g d ON sprres.group_ = d.code\t"
                            "WHERE LTRIM(RTRIM(maincode)) = '" +
                            SqlEscapeText(nn) + "'";
        if (!card.CreateFromQuery(sql, m_database, nullptr, true))
            return LogError(card.GetErrorText() + " " + card.GetSqlText());
        if (card.GetRecCount() > 0) {
            card.GoTop();
            CEvalValue weight;
            CEvalValue litres;
            card.GetFieldAsValue(5, &weight);
            card.GetFieldAsValue(6, &litres);
            nn = TrimmedText(card.GetFieldText(0));
            const CString category = TrimmedText(card.GetFieldText(1));
            nnname = TrimmedText(card.GetFieldText(2));
            ed = TrimmedText(card.GetFieldText(3));
            kodn = TrimmedText(card.GetFieldText(4));
            sklad = TrimmedText(card.GetFieldText(9));
            if (category == "002") {
                sCode = nn;
                nn.Empty();
            }
            if (weight.GetDouble() != 0)
                nnname += DoubleToString(weight.GetDouble(), 3) + " " + TrimmedText(card.GetFieldText(7));
            else if (litres.GetDouble() != 0)
                nnname += DoubleToString(litres.GetDouble(), 3) + " " + TrimmedText(card.GetFieldText(8));
        } else {
            nn.Empty();  // a goods code the directory does not know
        }
    }
    if (sklad.IsEmpty() || !m_options.gSklad)
        sklad = m_entry.warehouse;
    if (firm.IsEmpty() || !m_options.gFirm)
        firm = FirmByFiscalRegister(t.ecrNumber);

    const CString sql =
        "INSERT INTO " + m_stagingTable +
        " (date, kkm, doccode, nn, s_code, nnname, kkmcode, ed, kodn, kolp, type, barcode, ksnum, summasale, summabn, "
        "summa, cena, firm, sklad, fr_code, chnum, kskod, posnumber, ecrsession, identity_column)\tVALUES (" +
        Quoted(t.DateText()) + ", " + Int(t.ecrNumber) + ", " + Quoted(SqlEscapeText(docCode)) + ", " +
        Quoted(SqlEscapeText(nn)) + ", " + Quoted(SqlEscapeText(sCode)) + ", " + Quoted(SqlEscapeText(nnname, 250)) +
        ", " + Quoted(SqlEscapeText(m_entry.code)) + ", " + Quoted(SqlEscapeText(ed, 15)) + ", " +
        Quoted(SqlEscapeText(kodn, 2)) + ", " + Num(t.quantity) + ", " + Quoted(TypeText(t.chequeType)) + ", " +
        Quoted(SqlEscapeText(t.barcode, 40)) + ", " + Int(t.ecrSession) + ", " + Num(t.summWD) + ", 0, " + Num(t.summ) +
        ", " + Num(t.price) + ", " + Quoted(SqlEscapeText(firm, 7)) + ", " + Quoted(SqlEscapeText(sklad)) + ", " +
        Quoted(Int(t.ecrNumber)) + ", " + Int(t.chequeNumber) + ", " + Quoted(SqlEscapeText(m_entry.cashDeskCode)) +
        ", " + Int(t.posNumber) + ", " + Int(t.ecrSession) + ", " + Int(ident) + ")";
    ExecuteLogged(sql);
    return true;
}
