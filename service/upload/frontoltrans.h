// One Frontol transaction as the import reads it, from a line of a
// transaction file (fields separated by ";") or from a row of a table
// (the Frontol database, or rows read back from frontol__tranzt).
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

class CTable;

struct FrontolTransaction {
    int32_t id = 0;
    int32_t tranzCount = 0;
    int32_t tranzType = 0;
    int32_t posNumber = 0;
    int32_t chequeNumber = 0;
    int32_t seller = 0;
    int32_t wareCode = 0;
    CString infoStr;
    int32_t aspectValue[5] = {};
    double price = 0;
    double quantity = 0;
    double paymentAmount = 0;  // field 12 of a file line
    int32_t paymentKind = 0;   // field 9 of a file line read as a number; info of a row
    int32_t chequeType = 0;
    int32_t ecrSession = 0;
    double priceWD = 0;
    double summWD = 0;
    int32_t ecrNumber = 0;
    CString wareMark;
    CString barcode;
    double summ = 0;
    int32_t currency = 0;
    int32_t education = 0;
    int32_t dockIndCode = 0;
    int32_t commentCode = 0;
    CString manager;
    int32_t aspectScheme = 0;
    int32_t info = 0;
    int32_t saved = 0;
    int32_t documentId = 0;
    int32_t factor = 0;
    int32_t orderPos = 0;
    int32_t documentAschem = 0;
    int32_t documentAvalue[5] = {};
    int32_t documentState = 0;
    int32_t documentIsFiscal = 0;
    int32_t documentClient = 0;
    int32_t tranzCountRef = 0;
    int32_t posNumb = 0;
    int32_t posId = 0;
    int32_t isRet = 0;
    int32_t restored = 0;
    int32_t prnOnEcr = 0;
    double countFills = 0;
    double countPrints = 0;
    double summDiscRec = 0;
    int32_t identityColumn = 0;  // rows read back from frontol__tranzt
    CDateTime dateTime;          // tranzDate's day with tranzTime's time of day

    // Goods lines: sales, returns and their cancellations.
    bool IsGoodsLine() const;
    // The date-time as statements write it: DD.MM.YYYY hh:mm:ss.
    CString DateTimeText() const;
    // The day alone: DD.MM.YYYY.
    CString DateText() const;
};

// Reads a file line. Missing fields and fields that are no number read as
// 0; numbers take "," or "." as their decimal point.
void ParseFrontolLine(const char* line, FrontolTransaction* out);

// Column positions of a table's fields, found once by name (any case);
// -1 for a column the table does not have (read as 0 or empty).
class FrontolColumns {
public:
    explicit FrontolColumns(const CTable& table);
    // Reads the table's current row.
    void Read(CTable& table, FrontolTransaction* out) const;

private:
    std::vector<int> m_index;
};
