// The goods a price checker asks for: the goods code of the barcode (weight
// templates, then the goods barcodes), the device's row, the goods' name
// and price, and the device's display expression.
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/value/fieldtype.h"
#include "core/workers/basethread.h"
#include "script/evaluate.h"
#include "service/equipment/pricechecker.h"

namespace {

constexpr const char* kModule = "Служба price-checker";
// Template letters: article, code, weight, check (CP1251 capitals).
constexpr char kArticle = '\xC0';  // А
constexpr char kCode = '\xCA';     // К
constexpr char kWeight = '\xCC';   // М
constexpr char kCheck = '\xD1';    // С

// Apostrophes doubled, nothing trimmed: for parts of a barcode.
CString EscapeRaw(const CString& text)
{
    // Stops at the first NUL and gives an empty result for a null pointer; O'K comes out as O''K.
    CString out;
    for (const char* p = text.GetText(); p && *p; ++p) {
        out += *p;
        if (*p == '\'')
            out += '\'';
    }
    return out;
}

// Matches the template against the barcode; the characters at the code and
// article positions into the parts.
bool MatchTemplate(const CString& pattern, const CString& barcode, CString* codePart, CString* articlePart)
{
    codePart->Empty();
    articlePart->Empty();
    // Position i of the template describes position i of the barcode. With the template
    // 22КККККММММС, the barcode 221234505004 matches its fixed 22 and yields the code part 12345;
    // the characters under М and С are skipped. Only the template's length is compared, so further
    // barcode characters do not prevent a match.
    const int length = barcode.GetLength();
    for (int i = 0; i < pattern.GetLength(); ++i) {
        const char t = pattern.GetText()[i];
        const bool role = t == kArticle || t == kCode || t == kWeight || t == kCheck;
        if (!role) {
            if (i >= length || barcode.GetText()[i] != t)
                return false;
            continue;
        }
        // A role letter beyond the end of a short barcode just adds nothing, whereas a fixed
        // character there has already failed the match above.
        if (i >= length)
            continue;
        if (t == kCode)
            *codePart += barcode.GetText()[i];
        else if (t == kArticle)
            *articlePart += barcode.GetText()[i];
    }
    *codePart = TrimmedText(*codePart);
    *articlePart = TrimmedText(*articlePart);
    return true;
}

// A text literal of the expression language.
CString TextLiteral(const CString& text)
{
    return "'" + QuoteExpressionString(text, '\'') + "'";
}

}  // namespace

void CEQSimplerequest::WriteError(const char* text, CDatabase* database, const char* logFileName)
{
    const CString message = LogTimeStamp() + " " + kModule + " Ошибка: " + (text ? text : "");
    WriteErrorLog(database, logFileName, "", kModule, message, "E204");
}

CString CEQSimplerequest::LookupBarcode(const char* barcodeText, CDatabase* database, const char* logFileName)
{
    const CString barcode = barcodeText ? barcodeText : "";
    // The prefixes are cut first and escaped afterwards. Escaping the whole barcode first could
    // let Left(2) split a doubled apostrophe and break the statement's quoting.
    const CString first1 = EscapeRaw(barcode.Left(1));
    const CString first2 = EscapeRaw(barcode.Left(2));
    // A preselection on the first two characters; MatchTemplate decides. For a barcode starting
    // with 22 it keeps templates such as К..., 2К... and 22..., and drops 23..., whose two leading
    // digits differ.
    const CString templates =
        "SELECT bctemplate FROM spredn WHERE bctemplate <> '' AND ((CHARINDEX(SUBSTRING(bctemplate, 1, 1), "
        "'0123456789') = 0) OR (CHARINDEX(SUBSTRING(bctemplate, 2, 1), '0123456789') = 0 AND SUBSTRING(bctemplate, "
        "1, 1) = '" +
        first1 + "') OR SUBSTRING(bctemplate, 1, 2) = '" + first2 + "')";
    CTable table;
    if (!table.CreateFromQuery(templates, database, nullptr, true)) {
        WriteError(table.GetErrorText() + " " + templates, database, logFileName);
        return CString();
    }
    const int count = table.GetRecCount();
    // The statement has no ORDER BY, so templates are tried in the order the server returns them,
    // and the first one that leads to a goods code wins.
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1)) {
        CString codePart, articlePart;
        if (!MatchTemplate(TrimmedText(table.GetFieldText(0)), barcode, &codePart, &articlePart))
            continue;
        // With neither part the statement below would be left with the bare condition (1=1) and
        // would accept any goods row, so such a template is passed over.
        if (codePart.IsEmpty() && articlePart.IsEmpty())
            continue;
        // A code part enters the statement as the number TextToInt makes of it, an article part as
        // escaped text. When the template holds both, one goods row has to satisfy both.
        CString sql = "SELECT code FROM sprres\t\tWHERE ";
        if (codePart.IsEmpty())
            sql += "(1=1)";
        else
            sql += " dbo.fn_chartoint( maincode )= " + Int64ToString(TextToInt(codePart.GetText())) + "\t";
        if (!articlePart.IsEmpty())
            sql += " AND a_code= '" + SqlEscapeText(articlePart) + "'";
        CRecordset rs(database);
        CString code;
        // A failed query ends the whole lookup with an empty code. No row, or a blank code, only
        // means that the next template is tried.
        switch (ReadOneValue(rs, sql, &code, FIELD_TEXT)) {
        case OneValue::Failed: WriteError(rs.GetErrorText() + " " + sql, database, logFileName); return CString();
        case OneValue::NoRow: break;
        case OneValue::Read:
            if (!TrimmedText(code).IsEmpty())
                return code;
            break;
        }
    }
    // Reached only when no template gave a code. The whole barcode is now looked up in four
    // tables, and UNION folds a code found in several of them into one row.
    const CString b = SqlEscapeText(barcode);
    const CString sql =
        "SELECT code FROM sprres_ed WHERE barcode= '" + b + "' UNION SELECT nn FROM sprnnbc WHERE bc = '" + b +
        "' UNION SELECT nn FROM reg006 WHERE bc = '" + b + "' UNION SELECT nn FROM reg009 WHERE bc = '" + b + "'";
    CRecordset rs(database);
    CString code;
    if (ReadOneValue(rs, sql, &code, FIELD_TEXT) == OneValue::Failed) {
        WriteError(rs.GetErrorText() + " " + sql, database, logFileName);
        return CString();
    }
    return code;
}

bool CEQSimplerequest::CollectData(const CString& barcode, const std::string& peer, CDatabase* database,
                                   PriceCheckData* data, CRunningScripts* scripts)
{
    // An unknown barcode and a failed lookup look the same here: the code is empty and the
    // remaining steps still run. The null file name sends errors to errorlog alone.
    data->code = LookupBarcode(barcode, database, nullptr);
    {
        // The device is recognised by the peer's address. Without a row the expression and firm
        // stay as the caller passed them, empty in a fresh PriceCheckData, and the answer then
        // rests on the plain name and price.
        const CString sql = "SELECT sklad, expr_, firm FROM sprequipment WHERE type= 'ПРАЙС' AND ip_addr= '" +
                            SqlEscapeText(peer.c_str()) + "'";
        CRecordset rs(database);
        if (ReadOneValue(rs, sql, &data->sklad, FIELD_TEXT) == OneValue::Read) {
            rs.GetFieldValue(nullptr, &data->expression, FIELD_TEXT, nullptr, 1);
            rs.GetFieldValue(nullptr, &data->firm, FIELD_TEXT, nullptr, 2);
        }
    }
    const CString sklad = SqlEscapeText(data->sklad);
    // An empty sklad selects cena_sale; otherwise dbo.fn_calcsklad_cena computes the price for
    // that sklad, using account 001 when the default account is blank.
    const CString sql = "DECLARE @account_ char( 3 ); SELECT @account_= dbo.fn_getdefaultaccount(''); SELECT "
                        "shortname, a_code, CASE WHEN '" +
                        sklad + "' = '' THEN cena_sale ELSE dbo.fn_calcsklad_cena(s.code, '', '" + sklad +
                        "', CASE WHEN @account_ = '' THEN '001' ELSE @account_ END ) END AS cena FROM sprres s "
                        "WHERE code= '" +
                        SqlEscapeText(data->code) + "'";
    {
        CRecordset rs(database);
        // Only a failed query returns false. When no goods row exists the function goes on with an
        // empty short name and a price of 0, which PriceAnswerLines turns into the "not found"
        // text.
        if (ReadOneValue(rs, sql, &data->shortName, FIELD_TEXT) == OneValue::Failed) {
            WriteErrorLog(database, nullptr, "", kModule, LogTimeStamp() + " Ошибка: " + rs.GetErrorText() + " " + sql,
                          "E204");
            return false;
        }
        if (!rs.IsEOF()) {
            rs.GetFieldValue(nullptr, &data->price, FIELD_DOUBLE, nullptr, 2);
            rs.GetFieldValue(nullptr, &data->article, FIELD_TEXT, nullptr, 1);
        }
    }
    if (TrimmedText(data->expression).IsEmpty())
        return true;
    // The values reach the expression only as literals.
    CEvaluate evaluator;
    evaluator.m_database = database;
    // The price goes into the assignments unquoted, as a number with a dot: 12.5 becomes 12.50.
    const CString price = FixedToString(data->price, 2, '.');
    // The same values are set under Russian and Latin names, so a display expression can use
    // either set. They have to run before the expression that reads them.
    const CString assignments[] = {
        "ШТРИХКОД = " + TextLiteral(barcode),
        "КОД = " + TextLiteral(data->code),
        "НАИМЕНОВАНИЕ = " + TextLiteral(data->shortName),
        "АРТИКУЛ = " + TextLiteral(data->article),
        "СКЛАД = " + TextLiteral(data->sklad),
        "ФИРМА = " + TextLiteral(data->firm),
        "ЦЕНА = " + price,
        "barcode = " + TextLiteral(barcode) + ";",
        "nn = " + TextLiteral(data->code),
        "name = " + TextLiteral(data->shortName),
        "a_code = " + TextLiteral(data->article),
        "sklad = " + TextLiteral(data->sklad),
        "firm = " + TextLiteral(data->firm),
        "cena = " + price,
    };
    // Registered before the first statement runs, so that a stop of the list can reach the
    // evaluator during the assignments too.
    if (scripts)
        scripts->Add(&evaluator, nullptr);
    bool stopped = false;
    for (const CString& statement : assignments)
        RunServiceScript(evaluator, statement, nullptr, &stopped);
    // Only a non-empty string result becomes the display text. A failed expression, a number or an
    // empty string leaves expressionText untouched, and the function still returns true.
    CEvalValue result;
    if (RunServiceScript(evaluator, data->expression, &result, &stopped) && result.IsString() &&
        result.GetText()[0] != '\0')
        data->expressionText = result.GetText();
    // The evaluator is a local object, so it has to leave the list before it is destroyed;
    // otherwise a later stop would use a dangling pointer.
    if (scripts)
        scripts->Remove(&evaluator);
    return true;
}
