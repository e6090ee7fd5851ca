// The lines and barcode rows of a document in few statements: the lines
// go in INSERTs of many rows that answer the lines' identities, and the
// barcode rows of all lines come from one query, matched to their lines by
// the columns the lines were grouped by.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "service/upload/equploader.h"

namespace {

// Rows per INSERT: enough to save round trips; the server parses and plans
// a long VALUES list more slowly per row than a few shorter ones.
constexpr size_t kRowsPerInsert = 100;

class Stopwatch {
public:
    explicit Stopwatch(double* total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ~Stopwatch()
    {
        if (m_total)
            *m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double* m_total;
    std::chrono::steady_clock::time_point m_start;
};

// A key column of a line as the barcode rows' condition compares it.
CString LineColumn(const EQDocumentLine& line, const std::string& column)
{
    if (column == "nn")
        return line.nn;
    if (column == "s_code")
        return line.sCode;
    if (column == "nnname")
        return line.nnname;
    if (column == "ed")
        return line.ed;
    if (column == "kodn")
        return line.kodn;
    if (column == "alcocode")
        return line.alcocode;
    if (column == "type")
        return line.type;
    if (column == "cena")
        return ExactNumberText(line.cena);
    return CString();
}

CString RowColumn(CTable& table, const std::string& column)
{
    if (column == "cena")
        return ExactNumberText(TableDouble(table, "cena"));
    return StagedText(TableText(table, column.c_str()));
}

}  // namespace

double* CEQUploader::PostingClock(double EQPostingTimes::*kind) const
{
    return m_postingTimes ? &(m_postingTimes->*kind) : nullptr;
}

bool CEQUploader::InsertDocumentLines(const CString& head, const std::vector<CString>& rows,
                                      std::vector<int32_t>* idents)
{
    idents->clear();
    for (size_t from = 0; from < rows.size(); from += kRowsPerInsert) {
        const size_t to = std::min(rows.size(), from + kRowsPerInsert);
        CString sql = head;
        sql.m_growthPercent = 50;  // a long text: grow by half at a time
        for (size_t i = from; i < to; ++i)
            sql += (i > from ? ", " : "") + rows[i];
        CTable answer;
        {
            Stopwatch clock(PostingClock(&EQPostingTimes::lineInserts));
            if (!answer.CreateFromQuery(sql, m_database, nullptr, true)) {
                LogError(answer.GetErrorText() + " " + sql);
                return false;
            }
        }
        // An insert that answers no identity for a line has not made that
        // line as the document needs it.
        if (answer.GetRecCount() != static_cast<int>(to - from)) {
            LogError("Запрос не вернул идентификатор записи. " + sql);
            return false;
        }
        std::vector<int32_t> made;
        const int count = answer.GetRecCount();
        for (int r = answer.GoTop(); r < count && r >= 0; r = answer.Skip(1))
            made.push_back(TextToInt(answer.GetFieldText(0)));
        // The rows of one insert take their identities in the order of its
        // VALUES list.
        std::sort(made.begin(), made.end());
        idents->insert(idents->end(), made.begin(), made.end());
    }
    return true;
}

bool CEQUploader::WriteDocumentBarcodes(const EQDocumentGroup& group, const CString& barcodeSql,
                                        const std::vector<std::string>& key, const std::vector<EQDocumentLine>& lines,
                                        const std::vector<int32_t>& idents, EQBarcodeRows kind)
{
    CTable barcodes;
    {
        Stopwatch clock(PostingClock(&EQPostingTimes::barcodeQueries));
        if (!barcodes.CreateFromQuery(barcodeSql, m_database, nullptr, true)) {
            LogError(barcodes.GetErrorText() + " " + barcodeSql);
            return false;
        }
    }
    struct Row {
        CString goods;
        double kolp;
        CString barcode;
    };
    const auto keyOf = [&key](const auto& column) {
        std::string text;
        for (const std::string& name : key) {
            text += column(name).GetText();
            text += '\x01';
        }
        return text;
    };
    std::vector<Row> rows;
    std::map<std::string, std::vector<size_t>> rowsOfKey;
    const int found = barcodes.GetRecCount();
    for (int b = barcodes.GoTop(); b < found && b >= 0; b = barcodes.Skip(1)) {
        const CString nn = StagedText(TableText(barcodes, "nn"));
        Row row;
        row.goods =
            kind != EQBarcodeRows::SplitByNn && IsBlankText(nn) ? StagedText(TableText(barcodes, "s_code")) : nn;
        row.kolp = TableDouble(barcodes, "kolp");
        row.barcode = TableText(barcodes, "barcode");
        rowsOfKey[keyOf([&](const std::string& name) { return RowColumn(barcodes, name); })].push_back(rows.size());
        rows.push_back(row);
    }

    const CString head = "INSERT INTO barcodes (code, ic, spec_ic, nn, barcode, sklad, kolp)\t\t\tVALUES ";
    CString values;
    values.m_growthPercent = 50;
    size_t count = 0;
    const auto flush = [&] {
        if (count == 0)
            return true;
        Stopwatch clock(PostingClock(&EQPostingTimes::barcodeInserts));
        count = 0;
        return ExecuteChecked(head + values);
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto match = rowsOfKey.find(keyOf([&](const std::string& name) { return LineColumn(lines[i], name); }));
        if (match == rowsOfKey.end())
            continue;
        const CString lineIdent = IntToString(idents[i]);
        for (const size_t r : match->second) {
            const Row& row = rows[r];
            std::vector<CString> words;
            if (kind == EQBarcodeRows::Summed)
                words.push_back(SqlEscapeText(row.barcode, 150));
            else
                words = SplitBarcodes(row.barcode);
            const CString last =
                kind == EQBarcodeRows::Summed ? QuantityText(row.kolp) : CString(BarcodeSign(row.kolp));
            for (const CString& word : words) {
                if (count == 0)
                    values.Empty();
                values += CString(count > 0 ? ", " : "") + "(\t'" + m_docCode + "', " + group.ident + ", \t" +
                          lineIdent + ", '" + row.goods + "',\t'" + word + "', '" + group.sklad + "',\t" + last + " )";
                if (++count == kRowsPerInsert && !flush())
                    return false;
            }
        }
    }
    return flush();
}
