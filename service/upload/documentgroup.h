// One document of the posting: a group of staged rows with equal kind,
// number, day, registers, shift, firm, warehouse and cash desk, the
// account and branch read for it and the identity of the document made
// for it; and the texts the document builders share.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

class CTable;

struct EQDocumentGroup {
    CString doccode;
    int32_t docid = 0;
    CDateTime date;
    CString dateText;  // dd.mm.yy hh:mm:ss
    int32_t frCode = 0;
    CString kkmcode;
    int32_t ksnum = 0;
    CString firm;
    CString sklad;
    CString kskod;
    CString client;
    // Texts read or made by the posting.
    CString rs;
    CString branch;
    CString ident;
};

// One line of a document: a row of a builder's lines query, texts escaped
// (columns the query does not have stay empty).
struct EQDocumentLine {
    CString nn;
    CString sCode;
    CString nnname;
    CString ed;
    CString kodn;
    CString alcocode;
    CString type;  // as staged, escaped
    double kolp = 0;
    double summa = 0;
    double summasale = 0;
    double summabn = 0;
    double cena = 0;
    double koef = 0;
};
EQDocumentLine ReadDocumentLine(CTable& lines);

// How a builder writes a line's barcode rows: each barcode of the list
// with the row's sign, the goods code nn (s_code when nn is blank) or
// always nn; or the list unsplit with the row's summed quantity.
enum class EQBarcodeRows { Split, SplitByNn, Summed };

// The staged rows of a group: "\tWHERE\tdoccode = ... AND kskod = '...'";
// without kskod (and the closing apostrophe) when upToSklad is set. All
// texts are escaped already.
CString GroupCondition(const EQDocumentGroup& group, bool upToSklad = false);

// The barcodes of a staged barcode text: its words between runs of the
// separator character (0xA4), up to the first blank word, each escaped and
// cut to 150 characters.
std::vector<CString> SplitBarcodes(const char* text);

// A column of the current row of a query's table: as text (formatted like
// a value put into SQL, trailing blanks cut) or as a number.
CString TableText(CTable& table, const char* name);
double TableDouble(CTable& table, const char* name);

// The sign a barcode row carries: the direction of the movement.
const char* BarcodeSign(double kolp);

// An escaped text value of a staged row ('' doubled, blanks trimmed).
CString StagedText(const CString& text);

// Numbers as the documents keep them: quantities with 5 decimals, prices
// and amounts with 8; a price exactly as stored, for comparison.
CString QuantityText(double x);
CString AmountText(double x);
CString ExactNumberText(double x);
