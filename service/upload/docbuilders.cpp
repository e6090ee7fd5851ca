// The builders of goods documents made from staged register rows:
// receipts (001), expenses (002), write-offs (003), movements (019),
// goods lines with packing data (046) and inventories (007). They share
// one frame: header, one line per goods item with its barcode rows, and
// the total; the kinds differ in the header's client, the line columns
// and how barcodes are written.
#include <chrono>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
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
        sql +=
            "',\t\t\t\t\t\t\tcur_rate\t\t\t= 1,\t\t\t\t\t\t\t\t\t\tproc_   \t\t\t= 0,\t\t\t\t\t\t\t\t\t\ttaccess='', "
            "caccess='' \t\t\t\t\t\t\t\t\t\tWHERE identity_column = ";
    return sql + g.ident;
}

// The conditions of a line's staged rows after the group's.
CString LineCondition(const EQDocumentLine& line, const CString& docid)
{
    return "\t\t\tAND\t\t\tnn\t\t\t= '" + line.nn + "'\t\t\tAND\t\t\ts_code\t\t= '" + line.sCode +
           "'\t\t\tAND\t\t\tnnname\t\t= '" + line.nnname + "'\t\t\tAND\t\t\ted\t\t\t= '" + line.ed +
           "'\t\t\tAND\t\t\tdocid\t\t=  " + docid + "\t\t\t\tAND\t\t\tkodn\t\t= '" + line.kodn +
           "'\t\t\tAND\t\t\talcocode\t= '" + line.alcocode + "'\t\t\tAND\t\t\tbarcode\t\t<> ''\t\t\t\t\t\t\t\t\t\t\t";
}

const char* const kGrouping = "\t\t\t\t\tGROUP BY nn, s_code, nnname, ed, kodn, alcocode\t\t\t\t\tORDER BY 1, "
                              "2\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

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

bool CEQUploader::WriteBarcodes(const EQDocumentGroup& group, const CString& barcodeSql, int32_t lineIdent,
                                EQBarcodeRows kind)
{
    CTable barcodes;
    const auto start = std::chrono::steady_clock::now();
    const bool read = barcodes.CreateFromQuery(barcodeSql, m_database, nullptr, true);
    if (m_postingTimes)
        m_postingTimes->barcodeQueries +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!read) {
        LogError(barcodes.GetErrorText() + " " + barcodeSql);
        return false;
    }
    const int found = barcodes.GetRecCount();
    for (int b = barcodes.GoTop(); b < found && b >= 0; b = barcodes.Skip(1)) {
        const CString nn = StagedText(TableText(barcodes, "nn"));
        const CString goods =
            kind != EQBarcodeRows::SplitByNn && IsBlankText(nn) ? StagedText(TableText(barcodes, "s_code")) : nn;
        const double kolp = TableDouble(barcodes, "kolp");
        const CString barcode = TableText(barcodes, "barcode");
        std::vector<CString> words;
        if (kind == EQBarcodeRows::Summed)
            words.push_back(SqlEscapeText(barcode, 150));
        else
            words = SplitBarcodes(barcode);
        const CString last = kind == EQBarcodeRows::Summed ? QuantityText(kolp) : CString(BarcodeSign(kolp));
        for (const CString& word : words) {
            const CString sql = "INSERT INTO barcodes (code, ic, spec_ic, nn, barcode, sklad, kolp)\t\t\tVALUES "
                                "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
                                m_docCode + "', " + group.ident + ", \t\t\t\t\t\t\t\t\t\t" + IntToString(lineIdent) +
                                ", '" + goods + "',\t\t\t'" + word + "', '" + group.sklad + "',\t\t\t\t" + last + " )";
            if (!RunRecordsetQuery(sql, nullptr))
                return false;
        }
    }
    return true;
}

bool CEQUploader::FillGoodsDocument(const EQDocumentGroup& group)
{
    const CString& code = m_docCode;
    const bool withClient = code == "001" || code == "002";
    const bool summed = code == "002" || code == "019";
    const bool withSklad = code == "001" || code == "002";
    if (!ExecuteChecked(HeaderUpdate(code, group, m_currency, withClient, false)))
        return false;

    const CString docid = IntToString(group.docid);
    if (code == "046") {
        return FillPackingLines(
            group, "SELECT nn, s_code, nnname, ed, kodn, SUM(kolp) AS kolp,\t\t\t\t\t\talcocode, SUM(summa) AS "
                   "summa,\t\t\t\t\t\t\t\t\t\t\tISNULL( (SELECT koef\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t FROM "
                   "sprres_ed\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t  WHERE code= temp.nn AND ed= temp.ed ), 1 ) AS "
                   "koef_e\tFROM " +
                       m_stagingTable + " temp" + GroupCondition(group) + "\t\t\tAND\t\t\tdocid\t\t=  " + docid +
                       kGrouping);
    }
    const CString linesSql = "SELECT nn, s_code, nnname, ed, kodn, SUM(kolp) AS kolp,\t\t\t\t\talcocode, SUM(summa) "
                             "AS summa\t\t\t\t \t\t\t\tFROM " +
                             m_stagingTable + GroupCondition(group) + "\t\t\tAND\t\t\tdocid\t\t=  " + docid + kGrouping;
    CTable lines;
    if (!lines.CreateFromQuery(linesSql, m_database, nullptr, true)) {
        LogError(lines.GetErrorText() + " " + linesSql);
        return false;
    }
    double total = 0;
    int32_t lineIdent = 0;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const EQDocumentLine line = ReadDocumentLine(lines);
        const double price = line.kolp != 0 ? line.summa / line.kolp : line.summa;
        CString insert = "INSERT INTO spec" + code;
        if (withSklad)
            insert += " \t\t\t\t\t\t\t\t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t\t\t\t sklad, nnname, "
                      "alcocode)\t\t\t\t\t\t\t\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        else
            insert += " \t\t\t\t\t\t\t\t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t\t\t\t nnname, alcocode "
                      ")\t\t\t\t\t\t\t\t\t\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        insert += group.ident + ", '" + line.nn + "', '" + line.sCode + "',\t\t\t\t'" + line.ed + "', '" + line.kodn +
                  "', " + QuantityText(line.kolp) + ", \t\t" + AmountText(price) + ", " + AmountText(line.summa);
        if (withSklad)
            insert += ",\t\t\t\t'" + group.sklad + "', '" + line.nnname + "',\t\t'" + line.alcocode + "')";
        else
            insert += ",\t\t\t\t'" + line.nnname + "', '" + line.alcocode + "')";
        if (!RunRecordsetQuery(insert, &lineIdent))
            return false;
        total += line.summa;

        const CString barcodeSql = CString(summed ? "SELECT nn, s_code, SUM(kolp) AS kolp, barcode\t\t\t\t\t\tFROM "
                                                  : "SELECT nn, s_code, kolp, barcode\t\t\t\t\t\t\t\t\tFROM ") +
                                   m_stagingTable + GroupCondition(group) + LineCondition(line, docid) +
                                   (summed ? "GROUP BY nn, s_code, barcode\t\t\t\t\t\t\t\t\t\t" : "");
        if (!WriteBarcodes(group, barcodeSql, lineIdent, summed ? EQBarcodeRows::Summed : EQBarcodeRows::Split))
            return false;
    }
    return RunRecordsetQuery("UPDATE spr" + code + "\t\t\t\t\t\t\t\t\tSET\tsumma\t\t= " + AmountText(total) +
                                 "\t\t\t\tWHERE identity_column= " + group.ident,
                             nullptr);
}

bool CEQUploader::FillPackingLines(const EQDocumentGroup& group, const CString& linesSql)
{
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
        const EQDocumentLine line = ReadDocumentLine(lines);
        // A unit without a coefficient counts as one.
        const double koef = line.koef == 0 ? 1 : line.koef;
        ++number;
        const CString insert =
            "INSERT INTO spec" + m_docCode +
            " \t\t\t\t\t\t\t\t\t( npp, ic, nn, s_code, ed, kolp, packs, inside, koef_e,\t\t\t\t\t\t\t\t\tkoef_c, kodn, "
            "nnname, alcocode )\tVALUES (\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
            IntToString(number) + "', " + group.ident + ", '" + line.nn + "',\t\t\t\t\t'" + line.sCode + "', '" +
            line.ed + "', " + QuantityText(line.kolp) + ",\t\t\t" + QuantityText(line.kolp) + ", 1, " +
            AmountText(koef) + ",\t\t\t" + AmountText(1 / koef) + ", '" + line.kodn + "',\t\t\t\t\t'" + line.nnname +
            "', '" + line.alcocode + "' )";
        if (!RunRecordsetQuery(insert, &lineIdent))
            return false;
        const CString barcodeSql = "SELECT nn, s_code, kolp, barcode\t\t\t\t\t\t\t\t\tFROM " + m_stagingTable +
                                   GroupCondition(group) + LineCondition(line, docid);
        if (!WriteBarcodes(group, barcodeSql, lineIdent, EQBarcodeRows::Split))
            return false;
    }
    return true;
}

bool CEQUploader::FillCountedLines(const EQDocumentGroup& group)
{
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
        const EQDocumentLine line = ReadDocumentLine(lines);
        ++number;
        // The counted quantity goes to kolp_real; the document is an
        // inventory to be completed.
        const CString insert = "INSERT INTO spec" + m_docCode +
                               " \t\t\t\t\t\t\t\t(ic, npp, nn, ed, kodn, kolp_real, nnname) \t\t\t\tVALUES "
                               "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t" +
                               group.ident + ", '" + IntToString(number) + "', '" + line.nn + "',\t\t\t\t'" + line.ed +
                               "', '" + line.kodn + "', " + QuantityText(line.kolp) + ", \t\t'" + line.nnname + "')";
        if (!RunRecordsetQuery(insert, &lineIdent))
            return false;
        const CString barcodeSql =
            "SELECT nn, kolp, barcode\t\t\t\t\t\t\t\t\t\t\tFROM " + m_stagingTable + GroupCondition(group) +
            "\t\t\tAND\t\t\tdocid\t\t=  " + docid + "\t\t\t\tAND\t\t\tnn\t\t\t= '" + line.nn +
            "'\t\t\tAND\t\t\tnnname\t\t= '" + line.nnname + "'\t\t\tAND \t\ted\t\t\t= '" + line.ed +
            "'\t\t\tAND\t\t\tkodn\t\t= '" + line.kodn + "'\t\t\tAND\t\t\tbarcode\t\t<> ''\t\t\t\t\t\t\t\t\t\t\t";
        if (!WriteBarcodes(group, barcodeSql, lineIdent, EQBarcodeRows::SplitByNn))
            return false;
    }
    return true;
}
