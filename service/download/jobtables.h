// The job tables of a download cycle: nineteen "##" tables that the download
// worker fills on its connection and every device job reads on its own, the
// ten download switches read from the service's param rows, and the record
// that hands a device job the cycle's table names.
#pragma once

#include <array>
#include <cstdint>

#include "core/text/cstring.h"

// The job tables in member order.
enum EQJobTable : int32_t {
    kJobGoods,
    kJobGoodsFolders,
    kJobSchemeGoods,
    kJobBarcodes,
    kJobAspectSchemes,
    kJobSchemeMembers,
    kJobAspectValues,
    kJobWareAspects,
    kJobConditions,
    kJobRates,
    kJobRateFolders,
    kJobDiscountObjects,
    kJobClients,
    kJobClientFolders,
    kJobCards,
    kJobCardFolders,
    kJobCashiers,
    kJobFrList,
    kJobGeneratedFiles,
    kJobTableCount
};

// The download switches in order; each is a param row (prefix + key) and a
// variable of the download event script that overrides it.
enum EQSwitch : int32_t {
    kSwitchZeroPrice,
    kSwitchClearGoods,
    kSwitchKeepGoods,
    kSwitchClearRates,
    kSwitchClearObjects,
    kSwitchClearClients,
    kSwitchClearCards,
    kSwitchClearSchemes,
    kSwitchClearAutoDiscounts,
    kSwitchClearCashiers,
    kSwitchCount
};

// The download flags of a cycle in order.
enum EQFlag : int32_t {
    kFlagGoods,
    kFlagCards,
    kFlagClients,
    kFlagClientCards,
    kFlagDiscounts,
    kFlagCashiers,
    kFlagCount
};

// The param key of a switch ("_ZEROCENA" ...) and its script variable.
const char* EQSwitchKey(int32_t index);
const char* EQSwitchVariable(int32_t index);
// The English and the Russian variable of a download flag.
const char* EQFlagVariable(int32_t index, bool russian);

// The column list of a job table, "( ... )" as it follows the name.
const char* EQJobTableColumns(int32_t table);
// The order in which the tables are created, and the order in which the
// next cycle drops them.
const std::array<int32_t, kJobTableCount>& EQJobTableCreateOrder();
const std::array<int32_t, kJobTableCount>& EQJobTableDropOrder();

// "SELECT dbo.fn_chartoint(value) FROM param WHERE " + the name's condition
// (core/odbc/paramtable.h).
CString EQParamIntQuery(const char* name);

// What a device job receives of its cycle.
struct EQDownloadJobParams {
    std::array<CString, kJobTableCount> tables;
    std::array<int32_t, kSwitchCount> switches{};
    CString deviceCode;
    CString documentCode;
    CString documentList;
    int32_t documentId = 0;
    std::array<bool, kFlagCount> flags{};
};
