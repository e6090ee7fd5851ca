// The builders of goods documents made from staged register rows:
// receipts (001), expenses (002), write-offs (003), movements (019),
// goods lines with packing data (046) and inventories (007). They share
// one frame: header, one line per goods item with its barcode rows, and
// the total; the kinds differ in the header's client, the line columns
// and how barcodes are written.
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "service/upload/equploader.h"

namespace {

// Header: firm, account, warehouse, [client], branch, currency, and for an
// inventory the mark of an incomplete document.
CString HeaderUpdate(const CString& code, const EQDocumentGroup& g, const CString& currency, bool withClient,
                     bool incomplete)
{
    CString sql = "UPDATE spr" + code + "\t\t\t\t\t\t\t\t\tSET \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tfirm    \t\t\t= '" +
                  g.firm + "',\t\t\t\trs\t   \t\t\t\t= '" + g.rs + "',\t\t\t\t\t\t\t\tsklad   \t\t\t= '" + g.sklad;
    if (withClient)
        sql += "',\t\t\t\tclient   \t\t\t= '" + g.client;
    sql += "',\t\t\t\tbranch  \t\t\t= '" + g.branch + "',\t\t\t\t\t\t\tcur     \t\t\t= '" + currency;
    if (incomplete)
        sql += "',\t\t\t\t\t\t\tcur_rate\t\t\t= 1,\t\t\t\t\t\t\t\t\t\tproc_   \t\t\t= 0,\t\t\t\t\t\t\t\t\t\tf_"
               "incomplete \t\t= 1,\t\t\t\t\t\t\t\t\t\ttaccess='', caccess='' \t\t\t\t\t\t\t\t\t\tWHERE "
               "identity_column = ";
    else
        sql += "',\t\t\t\t\t\t\tcur_rate\t\t\t= 1,\t\t\t\t\t\t\t\t\t\tproc_   \t\t\t= 0,\t\t\t\t\t\t\t\t\t\ttaccess='', "
               "caccess='' \t\t\t\t\t\t\t\t\t\tWHERE identity_column = ";
    return sql + g.ident;
}

}  // namespace

bool CEQUploader::FillDocument001(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

bool CEQUploader::FillDocument002(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

bool CEQUploader::FillDocument003(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

bool CEQUploader::FillDocument019(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

bool CEQUploader::FillDocument046(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

bool CEQUploader::FillDocument007(const EQDocumentGroup& group)
{
    if (!ExecuteChecked(HeaderUpdate(m_docCode, group, m_currency, false, true)))
        return false;
    return FillCountedLines(group);
}

bool CEQUploader::FillGoodsDocument(const EQDocumentGroup& group)
{
    const CString& code = m_docCode;
    const bool withClient = code == "001" || code == "002";
    const bool aggregated = code == "002" || code == "019";
    const bool withSklad = code == "001" || code == "002";
    if (!ExecuteChecked(HeaderUpdate(code, group, m_currency, withClient, false)))
        return false;

    const CString docid = IntToString(group.docid);
    const CString grouping = "\t\t\t\t\tGROUP BY nn, s_code, nnname, ed, kodn, alcocode\t\t\t\t\tORDER BY 1, "
                             "2\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    if (code == "046") {
        return FillPackingLines(
            group, "SELECT nn, s_code, nnname, ed, kodn, SUM(kolp) AS kolp,\t\t\t\t\t\talcocode, SUM(summa) AS "
                   "summa,\t\t\t\t\t\t\t\t\t\t\tISNULL( (SELECT koef\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t FROM "
                   "sprres_ed\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t  WHERE code= temp.nn AND ed= temp.ed ), 1 ) AS "
                   "koef_e\tFROM " +
                       m_stagingTable + " temp" + GroupCondition(group) + "\t\t\tAND\t\t\tdocid\t\t=  " + docid +
                       grouping);
    }
    const CString linesSql = "SELECT nn, s_code, nnname, ed, kodn, SUM(kolp) AS kolp,\t\t\t\t\talcocode, SUM(summa) "
                             "AS summa\t\t\t\t \t\t\t\tFROM " +
                             m_stagingTable + GroupCondition(group) + "\t\t\tAND\t\t\tdocid\t\t=  " + docid + grouping;
    CTable lines;
    if (!lines.CreateFromQuery(linesSql, m_database, nullptr, true)) {
        LogError(lines.GetErrorText() + " " + linesSql);
        return false;
    }
    double total = 0;
    int32_t lineIdent = 0;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const CString nn = StagedText(TableText(lines, "nn"));
        const CString sCode = StagedText(TableText(lines, "s_code"));
        const CString nnname = StagedText(TableText(lines, "nnname"));
        const CString ed = StagedText(TableText(lines, "ed"));
        const CString kodn = StagedText(TableText(lines, "kodn"));
        const CString alcocode = StagedText(TableText(lines, "alcocode"));
        const double kolp = TableDouble(lines, "kolp");
        const double summa = TableDouble(lines, "summa");
        const double price = kolp != 0 ? summa / kolp : summa;

        CString insert = "INSERT INTO spec" + code;
        if (withSklad)
            insert += " \t\t\t\t\t\t\t\t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t\t\t\t sklad, nnname, "
                      "alcocode)\t\t\t\t\t\t\t\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        else
            insert += " \t\t\t\t\t\t\t\t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t\t\t\t nnname, alcocode "
                      ")\t\t\t\t\t\t\t\t\t\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        insert += group.ident + ", '" + nn + "', '" + sCode + "',\t\t\t\t'" + ed + "', '" + kodn + "', " +
                  QuantityText(kolp) + ", \t\t" + AmountText(price) + ", " + AmountText(summa);
        if (withSklad)
            insert += ",\t\t\t\t'" + group.sklad + "', '" + nnname + "',\t\t'" + alcocode + "')";
        else
            insert += ",\t\t\t\t'" + nnname + "', '" + alcocode + "')";
        if (!RunRecordsetQuery(insert, &lineIdent))
            return false;
        total += summa;

        const CString lineCondition = "\t\t\tAND\t\t\tnn\t\t\t= '" + nn + "'\t\t\tAND\t\t\ts_code\t\t= '" + sCode +
                                      "'\t\t\tAND\t\t\tnnname\t\t= '" + nnname + "'\t\t\tAND\t\t\ted\t\t\t= '" + ed +
                                      "'\t\t\tAND\t\t\tdocid\t\t=  " + docid + "\t\t\t\tAND\t\t\tkodn\t\t= '" + kodn +
                                      "'\t\t\tAND\t\t\talcocode\t= '" + alcocode +
                                      "'\t\t\tAND\t\t\tbarcode\t\t<> ''\t\t\t\t\t\t\t\t\t\t\t";
        CString barcodeSql = aggregated ? "SELECT nn, s_code, SUM(kolp) AS kolp, barcode\t\t\t\t\t\tFROM "
                                        : "SELECT nn, s_code, kolp, barcode\t\t\t\t\t\t\t\t\tFROM ";
        barcodeSql += m_stagingTable + GroupCondition(group) + lineCondition;
        if (aggregated)
            barcodeSql += "GROUP BY nn, s_code, barcode\t\t\t\t\t\t\t\t\t\t";
        CTable barcodes;
        if (!barcodes.CreateFromQuery(barcodeSql, m_database, nullptr, true)) {
            LogError(barcodes.GetErrorText() + " " + barcodeSql);
            return false;
        }
        const int found = barcodes.GetRecCount();
        for (int b = barcodes.GoTop(); b < found && b >= 0; b = barcodes.Skip(1)) {
            const CString rowNn = StagedText(TableText(barcodes, "nn"));
            const CString goods = IsBlankText(rowNn) ? StagedText(TableText(barcodes, "s_code")) : rowNn;
            const double rowKolp = TableDouble(barcodes, "kolp");
            const CString barcodeText = TableText(barcodes, "barcode");
            std::vector<CString> words;
            if (aggregated)
                words.push_back(SqlEscapeText(barcodeText, 150));
            else
                words = SplitBarcodes(barcodeText);
            for (const CString& word : words) {
                const CString sql =
                    "INSERT INTO barcodes (code, ic, spec_ic, nn, barcode, sklad, "
                    "kolp)\t\t\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
                    code + "', " + group.ident + ", \t\t\t\t\t\t\t\t\t\t" + IntToString(lineIdent) + ", '" + goods +
                    "',\t\t\t'" + word + "', '" + group.sklad + "',\t\t\t\t" +
                    (aggregated ? QuantityText(rowKolp) : CString(BarcodeSign(rowKolp))) + " )";
                if (!RunRecordsetQuery(sql, nullptr))
                    return false;
            }
        }
    }
    return RunRecordsetQuery("UPDATE spr" + code + "\t\t\t\t\t\t\t\t\tSET\tsumma\t\t= " + AmountText(total) +
                                 "\t\t\t\tWHERE identity_column= " + group.ident,
                             nullptr);
}

bool CEQUploader::FillPackingLines(const EQDocumentGroup& group, const CString& linesSql)
{
    const CString& code = m_docCode;
    CTable lines;
    if (!lines.CreateFromQuery(linesSql, m_database, nullptr, true)) {
        LogError(lines.GetErrorText() + " " + linesSql);
        return false;
    }
    const CString docid = IntToString(group.docid);
    int32_t lineIdent = 0;
    int32_t number = 0;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const CString nn = StagedText(TableText(lines, "nn"));
        const CString sCode = StagedText(TableText(lines, "s_code"));
        const CString nnname = StagedText(TableText(lines, "nnname"));
        const CString ed = StagedText(TableText(lines, "ed"));
        const CString kodn = StagedText(TableText(lines, "kodn"));
        const CString alcocode = StagedText(TableText(lines, "alcocode"));
        const double kolp = TableDouble(lines, "kolp");
        double koef = TableDouble(lines, "koef_e");
        if (koef == 0)
            koef = 1;
        ++number;
        const CString insert =
            "INSERT INTO spec" + code +
            " \t\t\t\t\t\t\t\t\t( npp, ic, nn, s_code, ed, kolp, packs, inside, koef_e,\t\t\t\t\t\t\t\t\tkoef_c, kodn, "
            "nnname, alcocode )\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
            IntToString(number) + "', " + group.ident + ", '" + nn + "',\t\t\t\t\t'" + sCode + "', '" + ed + "', " +
            QuantityText(kolp) + ",\t\t\t" + QuantityText(kolp) + ", 1, " + AmountText(koef) + ",\t\t\t" +
            AmountText(1 / koef) + ", '" + kodn + "',\t\t\t\t\t'" + nnname + "', '" + alcocode + "' )";
        if (!RunRecordsetQuery(insert, &lineIdent))
            return false;

        const CString barcodeSql = "SELECT nn, s_code, kolp, barcode\t\t\t\t\t\t\t\t\tFROM " + m_stagingTable +
                                   GroupCondition(group) + "\t\t\tAND\t\t\tnn\t\t\t= '" + nn + "'\t\t\tAND\t\t\ts_code\t\t= '" + sCode +
                                   "'\t\t\tAND\t\t\tnnname\t\t= '" + nnname + "'\t\t\tAND\t\t\ted\t\t\t= '" + ed +
                                   "'\t\t\tAND\t\t\tdocid\t\t=  " + docid + "\t\t\t\tAND\t\t\tkodn\t\t= '" + kodn +
                                   "'\t\t\tAND\t\t\talcocode\t= '" + alcocode +
                                   "'\t\t\tAND\t\t\tbarcode\t\t<> ''\t\t\t\t\t\t\t\t\t\t\t";
        CTable barcodes;
        if (!barcodes.CreateFromQuery(barcodeSql, m_database, nullptr, true)) {
            LogError(barcodes.GetErrorText() + " " + barcodeSql);
            return false;
        }
        const int found = barcodes.GetRecCount();
        for (int b = barcodes.GoTop(); b < found && b >= 0; b = barcodes.Skip(1)) {
            const CString rowNn = StagedText(TableText(barcodes, "nn"));
            const CString goods = IsBlankText(rowNn) ? StagedText(TableText(barcodes, "s_code")) : rowNn;
            const double rowKolp = TableDouble(barcodes, "kolp");
            for (const CString& word : SplitBarcodes(TableText(barcodes, "barcode"))) {
                const CString sql = "INSERT INTO barcodes (code, ic, spec_ic, nn, barcode, sklad, kolp)\t\t\tVALUES "
                                    "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
                                    code + "', " + group.ident + ", \t\t\t\t\t\t\t\t\t\t" + IntToString(lineIdent) +
                                    ", '" + goods + "',\t\t\t'" + word + "', '" + group.sklad + "',\t\t\t\t" +
                                    BarcodeSign(rowKolp) + " )";
                if (!RunRecordsetQuery(sql, nullptr))
                    return false;
            }
        }
    }
    return true;
}

bool CEQUploader::FillCountedLines(const EQDocumentGroup& group)
{
    const CString& code = m_docCode;
    const CString docid = IntToString(group.docid);
    const CString linesSql = "SELECT nn, nnname, ed, kodn, SUM(kolp) AS kolp,\t\t\t\t\t\t\tSUM(summa) AS "
                             "summa\t\t\t\t\t\t\t \t\t\t\tFROM " +
                             m_stagingTable + GroupCondition(group, true) + "'\t\t\tAND\t\t\tdocid\t\t=  " + docid +
                             "\t\t\t\tAND\t\t\tkskod\t\t= '" + group.kskod +
                             "'\t\t\tAND \t\tnn\t\t\t<> ''\t\t\t\t\t\t\t\t\t\t\tGROUP BY nn, nnname, ed, "
                             "kodn\t\t\t\t\t\t\t\t\t\tORDER BY 1, 2\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    CTable lines;
    if (!lines.CreateFromQuery(linesSql, m_database, nullptr, true)) {
        LogError(lines.GetErrorText() + " " + linesSql);
        return false;
    }
    int32_t lineIdent = 0;
    int32_t number = 0;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const CString nn = StagedText(TableText(lines, "nn"));
        const CString nnname = StagedText(TableText(lines, "nnname"));
        const CString ed = StagedText(TableText(lines, "ed"));
        const CString kodn = StagedText(TableText(lines, "kodn"));
        const double kolp = TableDouble(lines, "kolp");
        ++number;
        const CString insert = "INSERT INTO spec" + code +
                               " \t\t\t\t\t\t\t\t(ic, npp, nn, ed, kodn, kolp_real, nnname) \t\t\t\tVALUES "
                               "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t" +
                               group.ident + ", '" + IntToString(number) + "', '" + nn + "',\t\t\t\t'" + ed + "', '" +
                               kodn + "', " + QuantityText(kolp) + ", \t\t'" + nnname + "')";
        if (!RunRecordsetQuery(insert, &lineIdent))
            return false;

        const CString barcodeSql = "SELECT nn, kolp, barcode\t\t\t\t\t\t\t\t\t\t\tFROM " + m_stagingTable +
                                   GroupCondition(group) + "\t\t\tAND\t\t\tdocid\t\t=  " + docid + "\t\t\t\tAND\t\t\tnn\t\t\t= '" + nn +
                                   "'\t\t\tAND\t\t\tnnname\t\t= '" + nnname + "'\t\t\tAND \t\ted\t\t\t= '" + ed +
                                   "'\t\t\tAND\t\t\tkodn\t\t= '" + kodn +
                                   "'\t\t\tAND\t\t\tbarcode\t\t<> ''\t\t\t\t\t\t\t\t\t\t\t";
        CTable barcodes;
        if (!barcodes.CreateFromQuery(barcodeSql, m_database, nullptr, true)) {
            LogError(barcodes.GetErrorText() + " " + barcodeSql);
            return false;
        }
        const int found = barcodes.GetRecCount();
        for (int b = barcodes.GoTop(); b < found && b >= 0; b = barcodes.Skip(1)) {
            const double rowKolp = TableDouble(barcodes, "kolp");
            for (const CString& word : SplitBarcodes(TableText(barcodes, "barcode"))) {
                const CString sql = "INSERT INTO barcodes (code, ic, spec_ic, nn, barcode, sklad, kolp)\t\tVALUES "
                                    "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
                                    code + "', " + group.ident + ", \t\t\t\t\t\t\t\t\t" + IntToString(lineIdent) +
                                    ", '" + nn + "',\t\t\t\t\t\t\t\t\t'" + word + "', '" + group.sklad + "',\t\t\t" +
                                    BarcodeSign(rowKolp) + " )";
                if (!RunRecordsetQuery(sql, nullptr))
                    return false;
            }
        }
    }
    return true;
}
