// The statements of the Frontol import that the one-line path and the
// batched path share: the saved copy's INSERT, the staged goods line's
// INSERT and the statement of a payment, client, cancellation or shift
// close.
#include <iterator>
#include <vector>

#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/frontoltrans.h"

namespace {

// StagingBatch formats payment amounts with the same 8, so a payment adds the same number on
// either path.
CString Num(double x)
{
    return DoubleToString(x, 8);
}

CString Int(int32_t n)
{
    return IntToString(n);
}

// Adds the outer apostrophes only; the text must already be escaped.
CString Quoted(const CString& text)
{
    return "'" + text + "'";
}

// The columns of the saved copy's INSERT, and which of them the statement
// text quotes.
constexpr int kSaveColumns = 57;
// Matched by position with the column list of SaveInsertHead and the order of SaveParameters:
// index 27, for example, is InfoStr. A column added in one place needs its flag here and a new
// count. Only the one-line path reads the flags, as the batch binds its values as parameters.
constexpr bool kSaveQuoted[kSaveColumns] = {
    true,  false, false, true,  true,  false, false, false, false, false, false, true,  false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,  false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, true,  true};

// The columns of the staged line's INSERT, and which of them the statement
// text quotes.
constexpr int kStagingColumns = 25;
// Also matched by position. The fiscal register number goes bare into kkm (index 1) but quoted
// into fr_code (index 19), and type (index 10) is quoted so that "001" keeps its zeros.
constexpr bool kStagingQuoted[kStagingColumns] = {true,  false, true,  true,  true,  true,  true,  true,  true,
                                                  false, true,  true,  false, false, false, false, false, true,
                                                  true,  true,  false, true,  false, false, false};

// A row of a VALUES list: the values in parentheses, the quoted ones as
// SQL literals.
CString ValuesRow(const std::vector<CString>& values, const bool* quoted)
{
    CString row = "(";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            row += ", ";
        // Values arrive unescaped, so a text column whose flag is false would enter the statement
        // as bare SQL. The unquoted ones are number texts.
        row += quoted[i] ? Quoted(SqlLiteralText(values[i])) : values[i];
    }
    return row + ")";
}

// rows rows of columns parameters each: "(?, ?), (?, ?)".
CString ParameterRows(int columns, size_t rows)
{
    // The first marker stands outside the loop, so columns must be at least 1. Zero rows give an
    // empty list.
    CString row = "(?";
    for (int i = 1; i < columns; ++i)
        row += ", ?";
    row += ")";
    CString list;
    for (size_t r = 0; r < rows; ++r)
        list += (r > 0 ? ", " : "") + row;
    return list;
}

// The text that an escaped SQL text stands for: its doubled apostrophes
// single again.
CString Unescaped(const CString& escaped)
{
    CString text;
    text.Reserve(escaped.GetLength());
    for (const char* p = escaped.GetText(); *p; ++p) {
        text += *p;
        // The first apostrophe of a pair is already copied; this steps over the second. So a''b
        // becomes a'b, four in a row become two, and a lone one stays.
        if (p[0] == '\'' && p[1] == '\'')
            ++p;
    }
    return text;
}

// chequeType as three digits, "001".
CString TypeText(int32_t chequeType)
{
    CString digits = IntToString(chequeType);
    // 1 becomes "001" and 12 becomes "012"; a number of three or more digits is left as it is.
    while (digits.GetLength() < 3)
        digits = "0" + digits;
    return digits;
}

}  // namespace

CString CEQProcessKKM::SaveInsertHead()
{
    // OUTPUT must stand between the column list and VALUES. SaveTransaction finds the answer by
    // the name ident, while the batch expects one identity for each row.
    return "INSERT INTO frontol__tranzt (equipment, ID, TranzCount, TranzDate, TranzTime, TranzHour, TranzType, "
           "POSNumber, ChequeNumber, Seller, WareCode, WareMark, AspectScheme, AspectValue1, AspectValue2, "
           "AspectValue3, AspectValue4, AspectValue5, Price, Quantity, Summ, PriceWD, SummWD, ChequeType, IsRet, "
           "ECRSession, Info, InfoStr, Currency, TranzCountRef, PrnOnECR, ECRNumber, PosID, PosNumb, Education, "
           "SummDiscPos, SummDiscRec, CommentCode, DockIndCode, Restored, Saved, documentID, factor, countfills, "
           "countprints, orderpos, document_aschem, document_avalue1, document_avalue2, document_avalue3, "
           "document_avalue4, document_avalue5, document_state, document_isfiscal, document_client, barcode, "
           "manager)\tOUTPUT INSERTED.identity_column AS ident\tVALUES ";
}

// Appends one row's 57 values without clearing the list, so the batch can call it row after row
// and get the values in the order of the parameter markers. The values are plain text: bound as
// they are, or quoted by ValuesRow.
void CEQProcessKKM::SaveParameters(const FrontolTransaction& t, std::vector<CString>* out) const
{
    const auto add = [out](const CString& value) { out->push_back(value); };
    const auto addFive = [&add](const int32_t* values) {
        for (int k = 0; k < 5; ++k)
            add(Int(values[k]));
    };
    add(Unescaped(SqlEscapeText(m_entry.code)));
    add(Int(t.id));
    add(Int(t.tranzCount));
    add(t.DateText());
    add(t.DateTimeText());
    // The time counts milliseconds from midnight, so this is the hour: 13:45 is 49500000, which
    // gives 13.
    add(Int(t.dateTime.time / 3600000));
    add(Int(t.tranzType));
    add(Int(t.posNumber));
    add(Int(t.chequeNumber));
    add(Int(t.seller));
    add(Int(t.wareCode));
    // Escaping and then unescaping keeps the effect of SqlEscapeText and its limit of 250, so both
    // paths store the same text. A bound value with doubled apostrophes would be stored with both.
    add(Unescaped(SqlEscapeText(t.wareMark, 250)));
    add(Int(t.aspectScheme));
    addFive(t.aspectValue);
    add(Num(t.price));
    add(Num(t.quantity));
    add(Num(t.summ));
    add(Num(t.priceWD));
    add(Num(t.summWD));
    add(Int(t.chequeType));
    add(Int(t.isRet));
    add(Int(t.ecrSession));
    add(Int(t.info));
    add(Unescaped(SqlEscapeText(t.infoStr, 250)));
    add(Int(t.currency));
    add(Int(t.tranzCountRef));
    add(Int(t.prnOnEcr));
    add(Int(t.ecrNumber));
    add(Int(t.posId));
    add(Int(t.posNumb));
    add(Int(t.education));
    // SummDiscPos is worked out, not read: a sum of 100 with summWD 90 gives 10.
    add(Num(t.summ - t.summWD));
    add(Num(t.summDiscRec));
    add(Int(t.commentCode));
    add(Int(t.dockIndCode));
    add(Int(t.restored));
    add(Int(t.saved));
    add(Int(t.documentId));
    add(Int(t.factor));
    add(Num(t.countFills));
    add(Num(t.countPrints));
    add(Int(t.orderPos));
    add(Int(t.documentAschem));
    addFive(t.documentAvalue);
    add(Int(t.documentState));
    add(Int(t.documentIsFiscal));
    add(Int(t.documentClient));
    add(Unescaped(SqlEscapeText(t.barcode, 40)));
    add(Unescaped(SqlEscapeText(t.manager, 250)));
}

CString CEQProcessKKM::SaveValues(const FrontolTransaction& t) const
{
    std::vector<CString> values;
    SaveParameters(t, &values);
    return ValuesRow(values, kSaveQuoted);
}

// At the batch's 25 rows this makes 1425 parameters. SQL Server takes at most 2100 in one
// statement, so 36 rows (2052) would still fit and 37 (2109) would not.
CString CEQProcessKKM::SaveInsertSql(size_t rows)
{
    return SaveInsertHead() + ParameterRows(kSaveColumns, rows);
}

// Unlike SaveInsertHead, this ends before VALUES, and the callers add the word themselves.
CString CEQProcessKKM::StagingInsertHead() const
{
    return "INSERT INTO " + m_stagingTable +
           " (date, kkm, doccode, nn, s_code, nnname, kkmcode, ed, kodn, kolp, type, barcode, ksnum, summasale, "
           "summabn, summa, cena, firm, sklad, fr_code, chnum, kskod, posnumber, ecrsession, identity_column)";
}

// Appends 25 values in the column order of StagingInsertHead. The caller passes summabn as text,
// which lets the batch put in a sum of payments it has already added up.
void CEQProcessKKM::StagingParameters(const FrontolTransaction& t, int32_t ident, const StagedGoods& goods,
                                      const char* summabn, std::vector<CString>* out) const
{
    CString sklad = goods.sklad;
    CString firm = goods.firm;
    // The goods' own warehouse counts only when it is filled and gSklad is on; otherwise the
    // entry's warehouse is used.
    if (sklad.IsEmpty() || !m_options.gSklad)
        sklad = m_entry.warehouse;
    // The same rule with gFirm, except that the fallback depends on the line's fiscal register.
    if (firm.IsEmpty() || !m_options.gFirm)
        firm = FirmByFiscalRegister(t.ecrNumber);
    // The register number and the shift number each appear twice, for kkm and fr_code and for
    // ksnum and ecrsession. The later payments and cancellations find the row by fr_code and
    // ecrsession.
    const CString values[kStagingColumns] = {
        t.DateText(),
        Int(t.ecrNumber),
        Unescaped(SqlEscapeText(goods.docCode)),
        Unescaped(SqlEscapeText(goods.nn)),
        Unescaped(SqlEscapeText(goods.sCode)),
        Unescaped(SqlEscapeText(goods.nnname, 250)),
        Unescaped(SqlEscapeText(m_entry.code)),
        Unescaped(SqlEscapeText(goods.ed, 15)),
        Unescaped(SqlEscapeText(goods.kodn, 2)),
        Num(t.quantity),
        TypeText(t.chequeType),
        Unescaped(SqlEscapeText(t.barcode, 40)),
        Int(t.ecrSession),
        Num(t.summWD),
        summabn,
        Num(t.summ),
        Num(t.price),
        Unescaped(SqlEscapeText(firm, 7)),
        Unescaped(SqlEscapeText(sklad)),
        Int(t.ecrNumber),
        Int(t.chequeNumber),
        Unescaped(SqlEscapeText(m_entry.cashDeskCode)),
        Int(t.posNumber),
        Int(t.ecrSession),
        Int(ident),
    };
    out->insert(out->end(), std::begin(values), std::end(values));
}

CString CEQProcessKKM::StagingValues(const FrontolTransaction& t, int32_t ident, const StagedGoods& goods,
                                     const char* summabn) const
{
    std::vector<CString> values;
    StagingParameters(t, ident, goods, summabn, &values);
    return ValuesRow(values, kStagingQuoted);
}

CString CEQProcessKKM::StagingInsertSql(size_t rows) const
{
    return StagingInsertHead() + "\tVALUES " + ParameterRows(kStagingColumns, rows);
}

// Only builds the text; the caller runs it. Empty text means nothing to do. Each statement names
// kkmcode, which keeps it to the rows of this entry. StagingBatch writes its own forms of the
// cancellation and the non-cash payment, so a change to their keys here must be made there too.
CString CEQProcessKKM::StageStatement(const FrontolTransaction& t) const
{
    const CString code = SqlEscapeText(m_entry.code);
    switch (t.tranzType) {
    case 56:
        // The cheque of this fiscal register and shift only.
        return "DELETE FROM " + m_stagingTable + "\tWHERE kkmcode\t= '" + code +
               "' AND\t fr_code\t= " + Int(t.ecrNumber) + " AND\t chnum\t\t= " + Int(t.chequeNumber) +
               " AND\t ecrsession\t= " + Int(t.ecrSession);
    case 40:
    // The amount is added to what the row holds, so payments of 30 and 20 on a row at 0 give 50,
    // and running the statement twice would count a payment twice.
    case 41:
        if (t.paymentKind == 1)
            break;  // cash
        // The line of this register, fiscal register, shift, cheque and
        // position.
        return "UPDATE " + m_stagingTable + "\tSET summabn\t= summabn + " + Num(t.paymentAmount) +
               "\tWHERE kkmcode\t= '" + code + "' AND\tfr_code\t= " + Int(t.ecrNumber) +
               " AND\tchnum\t= " + Int(t.chequeNumber) + " AND\tposnumber\t= " + Int(t.posNumber) +
               " AND\tecrsession\t= " + Int(t.ecrSession);
    case 55:
        // MAX yields one value even when several clients match, and NULL when none does, which
        // ISNULL turns into an empty code. A client number of 0 makes no statement, so a client
        // set earlier stays.
        if (t.documentClient != 0)
            return "UPDATE " + m_stagingTable +
                   "\tSET client = ISNULL((SELECT MAX(code)\tFROM sprclient\tWHERE dbo.fn_chartoint(ex_code) =\t" +
                   Int(t.documentClient) + "),'')\tWHERE kkmcode\t= '" + code +
                   "' AND\t fr_code\t= " + Int(t.ecrNumber) + " AND\t chnum\t\t= " + Int(t.chequeNumber);
        break;
    case 61:
        // Type 61 dates the rows of this shift number on whichever fiscal register of the entry;
        // type 63 below is limited to its own register. Each depends on its own option.
        if (m_options.date61)
            return "UPDATE " + m_stagingTable + "\tSET z_date = '" + t.DateTimeText() + "'\tWHERE kkmcode\t= '" + code +
                   "' AND\t ecrSession\t= " + Int(t.ecrSession);
        break;
    case 63:
        if (m_options.date63)
            return "UPDATE " + m_stagingTable + "\tSET z_date = '" + t.DateTimeText() + "'\tWHERE kkmcode\t= '" + code +
                   "' AND\t fr_code\t= " + Int(t.ecrNumber) + " AND\t ecrSession\t= " + Int(t.ecrSession);
        break;
    default: break;
    }
    // Reached by cash payments, client number 0, switched-off shift dates and all other types.
    return CString();
}
