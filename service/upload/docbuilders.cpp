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
#include "service/upload/equploader.h"

namespace {

// Header: firm, account, warehouse, [client], branch, currency, and for an
// inventory the mark of an incomplete document.
CString HeaderUpdate(const CString& code, const EQDocumentGroup& g, const CString& currency, bool withClient,
                     bool incomplete)
{
    // Each fragment opens with the quote that closes the value before it, so a column can be put
    // in or left out between two others without touching its neighbours. The group's texts and the
    // currency were escaped when PostGroup and its callers read them, so they go between the
    // quotes as they are.
    CString sql = "UPDATE spr" + code + "\t\t\t\t\t\t\t\t\tSET \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tfirm    \t\t\t= '" +
                  g.firm + "',\t\t\t\trs\t   \t\t\t\t= '" + g.rs + "',\t\t\t\t\t\t\t\tsklad   \t\t\t= '" + g.sklad;
    // The client sits between warehouse and branch only for receipts and expenses. For other kinds
    // the column is not named at all, so the update leaves its value as the creating procedure set
    // it.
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
    // The identity goes in unquoted as a number. PostGroup has already turned away a document
    // whose identity is not above zero.
    return sql + g.ident;
}

// The staged rows with barcodes of the group's document number.
CString LinesCondition(const CString& docid)
{
    // The text starts with AND, so it has to follow a condition that is already open. Rows with a
    // blank barcode are dropped here only: the goods line queries do not use this condition, so
    // such rows still count in a line's quantity and sum.
    return "\t\t\tAND\t\t\tdocid\t\t=  " + docid + "\t\t\t\tAND\t\t\tbarcode\t\t<> ''\t";
}

// Every plain column of the two line queries that use this must be listed here, or the server
// rejects the SUMs beside it. The sort positions 1 and 2 are nn and s_code in both queries, so
// moving their columns changes the line order.
const char* const kGrouping = "\t\t\t\t\tGROUP BY nn, s_code, nnname, ed, kodn, alcocode\t\t\t\t\tORDER BY 1, "
                              "2\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

}  // namespace

// Receipts carry the client in the header and the warehouse in each line, and keep their barcode
// rows unsummed. The kind is not passed on: FillGoodsDocument takes it from m_docCode, which
// PostGroup sets before it picks a builder.
bool CEQUploader::FillDocument001(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

// Expenses have the same header and line columns as receipts, but one barcode is written once with
// its summed quantity.
bool CEQUploader::FillDocument002(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

// Write-offs have neither a client in the header nor a warehouse in the lines, and their barcode
// rows stay unsummed.
bool CEQUploader::FillDocument003(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

// Movements take the line columns of write-offs and the summed barcodes of expenses.
bool CEQUploader::FillDocument019(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

// Only the header step is shared for this kind; FillGoodsDocument then hands over to
// FillPackingLines.
bool CEQUploader::FillDocument046(const EQDocumentGroup& group)
{
    return FillGoodsDocument(group);
}

// An inventory gets no client and is marked incomplete in its header. Its lines hold counted
// quantities without prices, so it does not go through FillGoodsDocument.
bool CEQUploader::FillDocument007(const EQDocumentGroup& group)
{
    if (!ExecuteChecked(HeaderUpdate(m_docCode, group, m_currency, false, true)))
        return false;
    return FillCountedLines(group);
}

// Works in a fixed order: header, lines, barcodes, total. The barcodes need the identities that
// inserting the lines returns, and the total is known only after the lines were read. Any failure
// returns false, and PostDocuments then rolls back everything posted so far.
bool CEQUploader::FillGoodsDocument(const EQDocumentGroup& group)
{
    const CString& code = m_docCode;
    // These three flags are the only differences between 001, 002, 003 and 019. withClient and
    // withSklad cover the same kinds but steer different things, the header and the line columns.
    const bool withClient = code == "001" || code == "002";
    const bool summed = code == "002" || code == "019";
    const bool withSklad = code == "001" || code == "002";
    if (!ExecuteChecked(HeaderUpdate(code, group, m_currency, withClient, false)))
        return false;

    const CString docid = IntToString(group.docid);
    // This kind leaves here, so neither the price per line nor the final update of summa in the
    // header is done for it. The alias temp lets the inner SELECT look up koef by the goods code
    // and unit of the outer row; a unit not found there gives 1.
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
    std::vector<EQDocumentLine> read;
    std::vector<CString> rows;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const EQDocumentLine line = ReadDocumentLine(lines);
        // The price is worked back from the sums of the grouped rows: 3 units for 150 give 50.
        // With a quantity of 0 the whole sum stands as the price, which avoids dividing by zero.
        const double price = line.kolp != 0 ? line.summa / line.kolp : line.summa;
        CString row = "(\t" + group.ident + ", '" + line.nn + "', '" + line.sCode + "',\t'" + line.ed + "', '" +
                      line.kodn + "', " + QuantityText(line.kolp) + ", \t" + AmountText(price) + ", " +
                      AmountText(line.summa);
        if (withSklad)
            row += ",\t'" + group.sklad + "', '" + line.nnname + "',\t'" + line.alcocode + "')";
        else
            row += ",\t'" + line.nnname + "', '" + line.alcocode + "')";
        rows.push_back(row);
        total += line.summa;
        // read and rows grow together, one entry per line in the same order, so a line read and
        // the row inserted for it share an index.
        read.push_back(line);
    }
    // The column list must keep the order in which the loop built the values: warehouse, name,
    // alcohol code with withSklad, otherwise name and alcohol code.
    const CString head = withSklad ? "INSERT INTO spec" + code +
                                         " \t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t sklad, nnname, "
                                         "alcocode)\tVALUES "
                                   : "INSERT INTO spec" + code +
                                         " \t(ic, nn, s_code, ed, kodn, kolp, cena, summa,\t nnname, alcocode "
                                         ")\tVALUES ";
    std::vector<int32_t> idents;
    if (!InsertDocumentLines(head, rows, &idents))
        return false;
    // Expenses and movements write each barcode once with its summed
    // quantity; the others each barcode of a row with the row's sign.
    const CString barcodeSql =
        CString(summed ? "SELECT nn, s_code, nnname, ed, kodn, alcocode, SUM(kolp) AS kolp, barcode\tFROM "
                       : "SELECT nn, s_code, nnname, ed, kodn, alcocode, kolp, barcode\tFROM ") +
        m_stagingTable + GroupCondition(group) + LinesCondition(docid) +
        (summed ? "GROUP BY nn, s_code, nnname, ed, kodn, alcocode, barcode\t" : "");
    // The listed columns are the ones the lines were grouped by, so together they identify one
    // line of the document. Grouping the lines differently means changing this list and the
    // barcode query as well.
    if (!WriteDocumentBarcodes(group, barcodeSql, {"nn", "s_code", "nnname", "ed", "kodn", "alcocode"}, read, idents,
                               summed ? EQBarcodeRows::Summed : EQBarcodeRows::Split))
        return false;
    // The total adds the sums as they were read, before AmountText formats them for the lines. A
    // document without lines gets a total of 0.
    return RunRecordsetQuery("UPDATE spr" + code + "\t\t\t\t\t\t\t\t\tSET\tsumma\t\t= " + AmountText(total) +
                             "\t\t\t\tWHERE identity_column= " + group.ident);
}

// Expects the header to be written already and linesSql to supply koef_e besides the usual line
// columns. Lines are numbered from 1 in query order.
bool CEQUploader::FillPackingLines(const EQDocumentGroup& group, const CString& linesSql)
{
    CTable lines;
    if (!lines.CreateFromQuery(linesSql, m_database, nullptr, true)) {
        LogError(lines.GetErrorText() + " " + linesSql);
        return false;
    }
    const CString docid = IntToString(group.docid);
    int32_t number = 0;
    std::vector<EQDocumentLine> read;
    std::vector<CString> rows;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const EQDocumentLine line = ReadDocumentLine(lines);
        // A unit without a coefficient counts as one.
        const double koef = line.koef == 0 ? 1 : line.koef;
        ++number;
        // The quantity goes into both kolp and packs, with inside fixed at 1. koef_c is the
        // reciprocal of koef_e: a coefficient of 4 gives 4 and 0.25. The replacement of 0 by 1
        // above keeps this division defined.
        rows.push_back("(\t'" + IntToString(number) + "', " + group.ident + ", '" + line.nn + "',\t'" + line.sCode +
                       "', '" + line.ed + "', " + QuantityText(line.kolp) + ",\t" + QuantityText(line.kolp) + ", 1, " +
                       AmountText(koef) + ",\t" + AmountText(1 / koef) + ", '" + line.kodn + "',\t'" + line.nnname +
                       "', '" + line.alcocode + "' )");
        read.push_back(line);
    }
    std::vector<int32_t> idents;
    if (!InsertDocumentLines("INSERT INTO spec" + m_docCode +
                                 " \t( npp, ic, nn, s_code, ed, kolp, packs, inside, koef_e,\tkoef_c, kodn, nnname, "
                                 "alcocode )\tVALUES ",
                             rows, &idents))
        return false;
    const CString barcodeSql = "SELECT nn, s_code, nnname, ed, kodn, alcocode, kolp, barcode\tFROM " + m_stagingTable +
                               GroupCondition(group) + LinesCondition(docid);
    return WriteDocumentBarcodes(group, barcodeSql, {"nn", "s_code", "nnname", "ed", "kodn", "alcocode"}, read, idents,
                                 EQBarcodeRows::Split);
}

// Lines are grouped without service code and alcohol code, so staged rows that differ only in
// these become one counted line with their quantities added. Rows without a goods code are left
// out.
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
    int32_t number = 0;
    std::vector<EQDocumentLine> read;
    std::vector<CString> rows;
    const int count = lines.GetRecCount();
    for (int i = lines.GoTop(); i < count && i >= 0; i = lines.Skip(1)) {
        const EQDocumentLine line = ReadDocumentLine(lines);
        ++number;
        // The counted quantity goes to kolp_real; the document is an
        // inventory to be completed.
        rows.push_back("(\t" + group.ident + ", '" + IntToString(number) + "', '" + line.nn + "',\t'" + line.ed +
                       "', '" + line.kodn + "', " + QuantityText(line.kolp) + ", \t'" + line.nnname + "')");
        read.push_back(line);
    }
    std::vector<int32_t> idents;
    if (!InsertDocumentLines("INSERT INTO spec" + m_docCode + " \t(ic, npp, nn, ed, kodn, kolp_real, nnname) \tVALUES ",
                             rows, &idents))
        return false;
    // Barcode rows of the line's goods code, whatever their service code
    // or alcohol code.
    const CString barcodeSql = "SELECT nn, nnname, ed, kodn, kolp, barcode\tFROM " + m_stagingTable +
                               GroupCondition(group) + LinesCondition(docid);
    // The matching columns shrink with the grouping: s_code and alcocode are missing because one
    // line may cover several values of them.
    if (!WriteDocumentBarcodes(group, barcodeSql, {"nn", "nnname", "ed", "kodn"}, read, idents,
                               EQBarcodeRows::SplitByNn))
        return false;
    return true;
}
