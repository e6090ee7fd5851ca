/*
 * Turns one register transaction into a FrontolTransaction, either from a text line with fields
 * parted by semicolons or from the current row of a table. The line path splits the text and
 * converts fields by their position; the row path looks the column names up once, in the
 * FrontolColumns constructor, and Read then uses the stored positions for every row. Both paths
 * first reset the output, so nothing of an earlier transaction survives. They do not fill the same
 * members: after a line, row-only ones such as id or documentState keep their defaults.
 */
#include "service/upload/frontoltrans.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/value/evalvalue.h"

namespace {

// The fields of a line, split at every ";".
std::vector<std::string> SplitFields(const char* line)
{
    // Starting with one empty field means that a null or empty line gives one empty field, not
    // none. Separators are never merged or dropped: "a;;b;" gives four fields, "a", "", "b" and
    // "".
    std::vector<std::string> fields(1);
    for (const char* p = line ? line : ""; *p; ++p) {
        if (*p == ';')
            fields.emplace_back();
        else
            fields.back() += *p;
    }
    return fields;
}

// The time of day of a text "hh:mm[:ss]" in milliseconds (0 when unreadable).
int32_t TimeOfDay(const char* text)
{
    int h = 0, m = 0, s = 0;
    // Two numbers are enough, and the seconds then stay 0. A value out of range rejects the whole
    // text instead of being clipped.
    if (std::sscanf(text ? text : "", " %d:%d:%d", &h, &m, &s) < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 ||
        s > 59)
        return 0;
    // "9:05" gives (9 * 60 + 5) * 60 * 1000 = 32,700,000. The largest result, for 23:59:59, is
    // 86,399,000 and fits in 32 bits.
    return ((h * 60 + m) * 60 + s) * 1000;
}

// The table's columns in the order of kColumns.
enum Column {
    cId,
    cTranzCount,
    cTranzDate,
    cTranzTime,
    cTranzType,
    cPosNumber,
    cChequeNumber,
    cSeller,
    cWareCode,
    cWareMark,
    cBarcode,
    cFactor,
    cAspectScheme,
    // The five aspect entries must stay consecutive, because Read reaches them as cAspect1 + k.
    // The same holds for cDocAvalue1 to cDocAvalue5.
    cAspect1,
    cAspect2,
    cAspect3,
    cAspect4,
    cAspect5,
    cPrice,
    cQuantity,
    cSumm,
    cPriceWD,
    cSummWD,
    cChequeType,
    cIsRet,
    cEcrSession,
    cInfo,
    cInfoStr,
    cCurrency,
    cTranzCountRef,
    cPrnOnEcr,
    cEcrNumber,
    cPosId,
    cPosNumb,
    cEducation,
    cSummDiscRec,
    cCommentCode,
    cDockIndCode,
    cRestored,
    cSaved,
    cDocumentId,
    cCountFills,
    cCountPrints,
    cOrderPos,
    cDocAschem,
    cDocAvalue1,
    cDocAvalue2,
    cDocAvalue3,
    cDocAvalue4,
    cDocAvalue5,
    cDocState,
    cDocIsFiscal,
    cDocClient,
    cManager,
    cIdentity,
    // Must stay last: it sizes kColumns and the index vector of FrontolColumns.
    cColumnCount
};

// A column must be added at the same place here and in the enum, or every later member reads its
// neighbour's column. One name too many does not compile, but one too few leaves a null pointer at
// the end, which the constructor would pass to GetFieldIndex.
const char* const kColumns[cColumnCount] = {"id",
                                            "tranzcount",
                                            "tranzdate",
                                            "tranztime",
                                            "tranztype",
                                            "posnumber",
                                            "chequenumber",
                                            "seller",
                                            "warecode",
                                            "waremark",
                                            "barcode",
                                            "factor",
                                            "aspectscheme",
                                            "aspectvalue1",
                                            "aspectvalue2",
                                            "aspectvalue3",
                                            "aspectvalue4",
                                            "aspectvalue5",
                                            "price",
                                            "quantity",
                                            "summ",
                                            "pricewd",
                                            "summwd",
                                            "chequetype",
                                            "isret",
                                            "ecrsession",
                                            "info",
                                            "infostr",
                                            "currency",
                                            "tranzcountref",
                                            "prnonecr",
                                            "ecrnumber",
                                            "posid",
                                            "posnumb",
                                            "education",
                                            "summdiscrec",
                                            "commentcode",
                                            "dockindcode",
                                            "restored",
                                            "saved",
                                            "documentid",
                                            "countfills",
                                            "countprints",
                                            "orderpos",
                                            "document_aschem",
                                            "document_avalue1",
                                            "document_avalue2",
                                            "document_avalue3",
                                            "document_avalue4",
                                            "document_avalue5",
                                            "document_state",
                                            "document_isfiscal",
                                            "document_client",
                                            "manager",
                                            "identity_column"};

}  // namespace

// Depends on tranzType alone. ParseFrontolLine uses the answer to choose the meaning of field 8,
// so tranzType has to be set before the call.
bool FrontolTransaction::IsGoodsLine() const
{
    return tranzType == 1 || tranzType == 2 || tranzType == 11 || tranzType == 12;
}

CString FrontolTransaction::DateTimeText() const
{
    return DateTimeToString(dateTime.date, dateTime.time, 4, '.');
}

CString FrontolTransaction::DateText() const
{
    return DateToString(dateTime.date, 0, 4, '.');
}

void ParseFrontolLine(const char* line, FrontolTransaction* out)
{
    *out = FrontolTransaction();
    // The text helper below returns pointers into these strings, so the vector has to stay alive
    // and unchanged until the last field is read.
    const std::vector<std::string> f = SplitFields(line);
    // Field n counted from 1; "" past the end.
    auto text = [&f](size_t n) -> const char* { return n <= f.size() ? f[n - 1].c_str() : ""; };
    auto integer = [&](size_t n) { return TextToInt(text(n)); };
    auto number = [&](size_t n) { return StrToDouble(text(n)); };

    FrontolTransaction& t = *out;
    // Fields 2 and 3 are passed over here; they hold the day and the time and are joined at the
    // end.
    t.tranzCount = integer(1);
    t.tranzType = integer(4);
    t.posNumber = integer(5);
    t.chequeNumber = integer(6);
    t.seller = integer(7);
    // Field 8 is a goods code on goods lines and free text on the others. Only one of the two
    // members is set, and the other keeps its default.
    if (t.IsGoodsLine())
        t.wareCode = integer(8);
    else
        t.infoStr = text(8);
    // Field 9: five aspect values separated by ","; as one number, the kind
    // of a payment.
    const std::string aspects = text(9);
    t.paymentKind = TextToInt(aspects.c_str());
    // Cuts the text at the commas: "12,0,5" sets the first three values to 12, 0 and 5 and leaves
    // the last two at 0. Values after the fifth are ignored.
    size_t at = 0;
    for (int k = 0; k < 5 && at <= aspects.size(); ++k) {
        const size_t comma = aspects.find(',', at);
        t.aspectValue[k] =
            TextToInt(aspects.substr(at, comma == std::string::npos ? std::string::npos : comma - at).c_str());
        if (comma == std::string::npos)
            break;
        // After a trailing comma, as in "7,", this equals the length of the text. substr still
        // accepts that position and gives an empty piece; a larger one would throw.
        at = comma + 1;
    }
    t.price = number(10);
    t.quantity = number(11);
    t.paymentAmount = number(12);
    t.chequeType = integer(13);
    t.ecrSession = integer(14);
    // Field 15 also has two meanings. For these three types it is the client of the document, and
    // priceWD stays 0; for the others it is a price, and documentClient stays 0.
    if (t.tranzType == 42 || t.tranzType == 55 || t.tranzType == 56)
        t.documentClient = integer(15);
    else
        t.priceWD = number(15);
    t.summWD = number(16);
    t.ecrNumber = integer(17);
    t.wareMark = text(18);
    t.barcode = text(19);
    t.summ = number(20);
    t.currency = integer(21);
    t.education = integer(22);
    t.dockIndCode = integer(23);
    t.commentCode = integer(24);
    // Fields 25 to 27 are not read. A line that ends before field 28 leaves the manager empty
    // through the bounds check in the text helper.
    t.manager = text(28);
    // The joined text is a temporary that lives until the end of this statement, so its pointer is
    // good for the call but must not be kept.
    ParseDateTime(&t.dateTime, (std::string(text(2)) + " " + text(3)).c_str(), -1);
}

// The positions belong to the column layout of this table. Read does not check them again, so it
// has to be given this table or one with the same columns in the same order.
FrontolColumns::FrontolColumns(const CTable& table) : m_index(cColumnCount, -1)
{
    for (int c = 0; c < cColumnCount; ++c)
        m_index[static_cast<size_t>(c)] = table.GetFieldIndex(kColumns[c]);
}

// Reads the row the table stands on and does not step to another; moving through the rows is the
// caller's task.
void FrontolColumns::Read(CTable& table, FrontolTransaction* out) const
{
    *out = FrontolTransaction();
    // Returns false and leaves v untouched when the table lacks the column, which lets the helpers
    // below supply 0.
    auto value = [&](int c, CEvalValue* v) {
        const int i = m_index[static_cast<size_t>(c)];
        if (i < 0)
            return false;
        table.GetFieldAsValue(i, v);
        return true;
    };
    auto integer = [&](int c) {
        CEvalValue v;
        return value(c, &v) ? v.GetInt() : 0;
    };
    auto number = [&](int c) {
        CEvalValue v;
        return value(c, &v) ? v.GetDouble() : 0.0;
    };
    // Trailing blanks are cut because fixed-width char columns pad their values with them; leading
    // blanks stay.
    auto text = [&](int c) {
        const int i = m_index[static_cast<size_t>(c)];
        CString s = i < 0 ? CString() : table.GetFieldText(i);
        s.TrimRight();
        return s;
    };
    FrontolTransaction& t = *out;
    t.id = integer(cId);
    t.tranzCount = integer(cTranzCount);
    t.tranzType = integer(cTranzType);
    t.posNumber = integer(cPosNumber);
    t.chequeNumber = integer(cChequeNumber);
    t.seller = integer(cSeller);
    t.wareCode = integer(cWareCode);
    t.wareMark = text(cWareMark);
    t.barcode = text(cBarcode);
    t.factor = integer(cFactor);
    t.aspectScheme = integer(cAspectScheme);
    for (int k = 0; k < 5; ++k) {
        t.aspectValue[k] = integer(cAspect1 + k);
        t.documentAvalue[k] = integer(cDocAvalue1 + k);
    }
    t.price = number(cPrice);
    t.quantity = number(cQuantity);
    t.summ = number(cSumm);
    // A row has no separate payment amount, so summ stands in for it, as info does for paymentKind
    // below. Code that reads these members can then treat rows and file lines alike.
    t.paymentAmount = t.summ;
    t.priceWD = number(cPriceWD);
    t.summWD = number(cSummWD);
    t.chequeType = integer(cChequeType);
    t.isRet = integer(cIsRet);
    t.ecrSession = integer(cEcrSession);
    t.info = integer(cInfo);
    t.paymentKind = t.info;
    t.infoStr = text(cInfoStr);
    t.currency = integer(cCurrency);
    t.tranzCountRef = integer(cTranzCountRef);
    t.prnOnEcr = integer(cPrnOnEcr);
    t.ecrNumber = integer(cEcrNumber);
    t.posId = integer(cPosId);
    t.posNumb = integer(cPosNumb);
    t.education = integer(cEducation);
    t.summDiscRec = number(cSummDiscRec);
    t.commentCode = integer(cCommentCode);
    t.dockIndCode = integer(cDockIndCode);
    t.restored = integer(cRestored);
    t.saved = integer(cSaved);
    t.documentId = integer(cDocumentId);
    t.countFills = number(cCountFills);
    t.countPrints = number(cCountPrints);
    t.orderPos = integer(cOrderPos);
    t.documentAschem = integer(cDocAschem);
    t.documentState = integer(cDocState);
    t.documentIsFiscal = integer(cDocIsFiscal);
    t.documentClient = integer(cDocClient);
    t.manager = text(cManager);
    t.identityColumn = integer(cIdentity);

    // The day of tranzDate and the time of day of tranzTime, each a
    // date-time or a text.
    CEvalValue day;
    CEvalValue time;
    value(cTranzDate, &day);
    value(cTranzTime, &time);
    uint32_t date = 0;
    // Only the day is taken, from either kind of value; a time of day stored in the same column is
    // dropped. If the value is neither a date-time nor a text, date stays 0.
    if (day.GetType() == kEvalDate) {
        date = day.GetDate().date;
    } else if (day.IsString()) {
        CDateTime parsed;
        ParseDateTime(&parsed, day.GetText(), -1);
        date = parsed.date;
    }
    // A text with both a colon and a blank is taken as day and time, and the part after the first
    // blank is read: "01.02.2024 09:05:00" gives 32,700,000. "09:05" has no blank and is read
    // whole.
    int32_t ms = 0;
    if (time.GetType() == kEvalDate)
        ms = time.GetDate().time;
    else if (time.IsString())
        ms = TimeOfDay(std::strchr(time.GetText(), ':') && std::strchr(time.GetText(), ' ')
                           ? std::strchr(time.GetText(), ' ') + 1
                           : time.GetText());
    t.dateTime = CDateTime(date, ms);
}
