/*
 * Supplies the constant texts and table orders from which a download cycle builds its SQL and
 * names its script variables. The texts sit in arrays indexed by the enums of the header, and a
 * lookup checks its index before it hands out a pointer to a literal, so callers have nothing to
 * free. A table's name is not kept here: the caller joins it with the column list found under the
 * same index. Array position is the whole contract, so an enum and its arrays have to change
 * together, and the two table orders have to name a new table as well.
 */
#include "service/download/jobtables.h"

#include "core/odbc/paramtable.h"
#include "core/text/textutil.h"

namespace {

// Entry i belongs to EQSwitch value i and pairs with entry i of kSwitchVariables: index 3,
// kSwitchClearRates, gives "_CLEARDISCRATES" here and "_УДАЛЯТЬСТАВКИСКИДОК" there. The array
// bound comes from the enum, so one string too many does not compile, but one too few compiles and
// leaves a null pointer at the end. These are only the second half of a param name; the prefix is
// put in front by the caller.
const char* const kSwitchKeys[kSwitchCount] = {
    "_ZEROCENA",     "_CLEARTMC",   "_KEEPTMC",       "_CLEARDISCRATES", "_CLEAROBJECTS",
    "_CLEARCLIENTS", "_CLEARCARDS", "_CLEARAUTOSCHM", "_CLEARAUTODISC",  "_CLEARUSERS",
};

// The tenth has the letter И twice, as the profile scripts spell it.
const char* const kSwitchVariables[kSwitchCount] = {
    "_ТОВАРЫБЕЗЦЕНЫ",       "_УДАЛЯТЬТОВАРЫ",        "_СОХРАНЯТЬТОВАРЫ",
    "_УДАЛЯТЬСТАВКИСКИДОК", "_УДАЛЯТЬОБЪЕКТЫСКИДОК", "_УДАЛЯТЬКЛИЕНТОВ",
    "_УДАЛЯТЬКАРТЫ",        "_УДАЛЯТЬСХЕМЫСКИДОК",   "_УДАЛЯТЬАВТОМАТИЧЕСКИЕСКИДКИ",
    "_УДАЛЯТЬКАССИИРОВ",
};

// Rows follow EQFlag; column 0 is the English spelling and column 1 the Russian one, which is the
// order EQFlagVariable relies on. Swapping the two inside a row would compile and quietly give the
// script the wrong name for that flag.
const char* const kFlagVariables[kFlagCount][2] = {
    {"_DOWNLOADWARE", "_ВЫГРУЖАТЬТОВАРЫ"},      {"_DOWNLOADCARDS", "_ВЫГРУЖАТЬКАРТЫ"},
    {"_DOWNLOADCLIENTS", "_ВЫГРУЖАТЬКЛИЕНТОВ"}, {"_DOWNLOADCLIENTCARDS", "_ВЫГРУЖАТЬКАРТЫКЛИЕНТОВ"},
    {"_DOWNLOADDISCOUNTS", "_ВЫГРУЖАТЬСКИДКИ"}, {"_DOWNLOADCASHIER", "_ВЫГРУЖАТЬКАССИРОВ"},
};

// Column lists in member order. The defaults are what profile scripts rely
// on, '' on bit, int and datetime columns included (0 or the base date).
const char* const kColumns[kJobTableCount] = {
    // goods
    "( nn char( 10 ) DEFAULT '', nngroup char( 20 ) DEFAULT '', f_hchild bit DEFAULT 0, subcode char( 10 ) DEFAULT "
    "'', f_subres bit DEFAULT 0, aspect char( 10 ) DEFAULT '', code char( 20 ) DEFAULT '', article char( 50 ) "
    "DEFAULT '', barcode varchar( 255 ) DEFAULT '', nkkm char( 10 ) DEFAULT '', name varchar( 255 ) DEFAULT '', "
    "note varchar( 4096 ) DEFAULT '', cena float DEFAULT 0, cname varchar( 255 ) DEFAULT '', kolp float DEFAULT 0, "
    "downloaded bit DEFAULT 0, min_cena float DEFAULT 0, flags char( 9 ) DEFAULT '', f_ware int DEFAULT 0, eq "
    "char( 3 ) DEFAULT '', fractqty bit DEFAULT 0, kodn char( 2 ) DEFAULT '', checkprinter char( 10 ) DEFAULT '', "
    "store_period int DEFAULT 0, wareType int DEFAULT 0, equipment varchar( 250 ) DEFAULT '', parent int DEFAULT 0, "
    "ifrec bit DEFAULT 0, ed_weight char( 15 ) DEFAULT '', image_path varchar( 255 ) DEFAULT '', cat char( 3 ), "
    "enterqty bit DEFAULT 0, maxdiscount float DEFAULT 0, firm char( 7 ) DEFAULT '', discount char( 10 ) DEFAULT "
    "'', value varchar( 1024 ) DEFAULT '', vtype int DEFAULT 0, f_evaluate bit DEFAULT 0, plu char( 10 ) DEFAULT "
    "'', kkm_section char( 10 ) DEFAULT '', identity_column int DEFAULT 0, id int DEFAULT 0, f_action int DEFAULT "
    "0, dsc_value float DEFAULT 0, gridorder int DEFAULT 0 )",
    // goods folders
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT '', ctext varchar( 250 ) DEFAULT "
    "'', ic int DEFAULT 0, parent int DEFAULT 0, f_used bit DEFAULT 0 )",
    // scheme goods
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', maincode char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT "
    "'', groupname varchar( 250 ) DEFAULT '', group_ char( 10 ) DEFAULT '', f_subres bit DEFAULT 0, aspect char( "
    "10 ) DEFAULT '', subcode char( 10 ) DEFAULT '', f_hchild bit DEFAULT 0, f_used bit DEFAULT 0, currentSchem "
    "char( 10 ) DEFAULT '', folder bit DEFAULT 0, folder_ic int DEFAULT 0, parent int DEFAULT 0, identity_column "
    "int DEFAULT 0 )",
    // barcodes
    "( barcode varchar( 150 ) DEFAULT '', koef float DEFAULT 1, nn char( 10 ) DEFAULT '', kolp float DEFAULT 0, id "
    "int DEFAULT 0, code char( 10 ) DEFAULT '', used bit DEFAULT 0, aspectlist varchar( 250 ) DEFAULT '', f_serial "
    "bit DEFAULT 0 )",
    // aspect schemes
    "( id int DEFAULT 0, schemecode char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT '', text varchar( 250 ) "
    "DEFAULT '' )",
    // scheme members
    "( f_num int DEFAULT 0, id int DEFAULT 0, schemeid int DEFAULT 0, schemecode char( 10 ) DEFAULT '', aspectcode "
    "char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT '' )",
    // aspect values
    "( id int DEFAULT 0, analitcode char( 3 ) DEFAULT '', aspectcode char( 10 ) DEFAULT '', valuecode char( 10 ) "
    "DEFAULT '', name varchar( 250 ) DEFAULT '' )",
    // ware aspects
    "( wareaspectcode char( 20 ) DEFAULT '', aspectcode char( 10 ) DEFAULT '', value char( 20 ) DEFAULT '', id int "
    "DEFAULT 0 )",
    // discount conditions
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT '', union_type int DEFAULT 0, "
    "ctext varchar( 250 ) DEFAULT '', type_ int DEFAULT 0, vtype int DEFAULT 0, folder bit DEFAULT '', value "
    "varchar( 4096 ) DEFAULT '', value_min varchar( 250 ) DEFAULT '', value_max varchar( 250 ) DEFAULT '', "
    "f_evaluate bit DEFAULT 0, f_auto bit DEFAULT 0, card_state int DEFAULT 0, prefix_min varchar( 50 ) DEFAULT '', "
    "prefix_max varchar( 50 ) DEFAULT '', f_condition bit DEFAULT 0, condGroupID int DEFAULT 0, parent int DEFAULT "
    "0, client_trn_min float DEFAULT 0, client_trn_max float DEFAULT 0, client_trn_days int DEFAULT 0, "
    "client_qtv_min float DEFAULT 0, client_qtv_max float DEFAULT 0, client_qtv_days int DEFAULT 0, "
    "identity_column int DEFAULT 0, actdiscID int DEFAULT 0, time_min char( 8 ) DEFAULT '', time_max char( 8 ) "
    "DEFAULT '', wday_min int DEFAULT 0, wday_max int DEFAULT 0, cena_min float DEFAULT 0, cena_max float DEFAULT "
    "0, kolp_min float DEFAULT 0, kolp_max float DEFAULT 0, summa_min float DEFAULT 0, summa_max float DEFAULT 0, "
    "ckolp_min float DEFAULT 0, ckolp_max float DEFAULT 0, csumma_min float DEFAULT 0, csumma_max float DEFAULT 0, "
    "birthday_min int DEFAULT 0, birthday_max int DEFAULT 0, client_qtp_min float DEFAULT 0, client_qtp_max float "
    "DEFAULT 0, client_qtp_days int DEFAULT 0, cdate_type int DEFAULT 0, cdate_month int DEFAULT 0, cdate_day int "
    "DEFAULT 0, cdate_code char( 10 ) DEFAULT '' )",
    // discount rates
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT '', union_type int DEFAULT 0, "
    "ctext varchar( 250 ) DEFAULT '', type_ int DEFAULT 0, vtype int DEFAULT 0, folder bit DEFAULT 0, value "
    "varchar( 4096 ) DEFAULT '', value_min varchar( 250 ) DEFAULT '', value_max varchar( 250 ) DEFAULT '', "
    "f_evaluate bit DEFAULT 0, f_auto bit DEFAULT 0, card_state int DEFAULT 0, prefix_min varchar( 50 ) DEFAULT '', "
    "prefix_max varchar( 50 ) DEFAULT '', f_condition bit DEFAULT 0, condGroupID int DEFAULT 0, parent int DEFAULT "
    "0, client_trn_min float DEFAULT 0, client_trn_max float DEFAULT 0, client_trn_days int DEFAULT 0, "
    "client_qtv_min float DEFAULT 0, client_qtv_max float DEFAULT 0, client_qtv_days int DEFAULT 0, "
    "identity_column int DEFAULT 0 )",
    // rate folders
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', name varchar( 250 ) DEFAULT '', ic int DEFAULT 0, parent int "
    "DEFAULT 0, ctext varchar( 250 ) DEFAULT '', union_type int DEFAULT 0, condGroupID int DEFAULT 0, f_used bit "
    "DEFAULT 0 )",
    // discount objects
    "( id int DEFAULT 0, schem char( 10 ) DEFAULT '', card char( 10 ) DEFAULT '', client char( 7 ) DEFAULT '', "
    "maincode char( 10 ) DEFAULT '', wareID int DEFAULT 0, cardID int DEFAULT 0, clientID int DEFAULT 0, nn char( "
    "10 ) DEFAULT '', aspect char( 10 ) DEFAULT '', subcode char( 10 ) DEFAULT '', f_subres bit DEFAULT 0, "
    "aspectList varchar( 250 ) DEFAULT '', aspectID1 int DEFAULT 0, aspectID2 int DEFAULT 0, aspectID3 int DEFAULT "
    "0, aspectID4 int DEFAULT 0, aspectID5 int DEFAULT 0, discount char( 10 ) DEFAULT '', f_evaluate bit DEFAULT 0, "
    "value varchar( 4096 ) DEFAULT '', f_folderobjects bit DEFAULT 0, client_folder bit DEFAULT 0, clientfolder_ic "
    "int DEFAULT 0, ware_folder bit DEFAULT 0, warefolder_ic int DEFAULT 0, cardfolder_ic int DEFAULT 0, group_ "
    "char( 10 ) DEFAULT '', card_saldo float DEFAULT 0, card_counter float DEFAULT 0, client_saldo float DEFAULT 0, "
    "client_counter float DEFAULT 0, identity_column int IDENTITY( 1, 1 ) )",
    // clients
    "( id int DEFAULT 0, pref char( 3 ) DEFAULT '', code char( 7 ) DEFAULT '', parent int DEFAULT '', name varchar( "
    "250 ) DEFAULT '', ctext varchar( 250 ) DEFAULT '', telefon varchar( 100 ) DEFAULT '', address varchar( 250 ) "
    "DEFAULT '', note varchar( 2048 ) DEFAULT '', discount char( 10 ) DEFAULT '', email varchar( 128 ) DEFAULT '', "
    "sex int DEFAULT 0, birthdate datetime DEFAULT '', groupname varchar( 250 ) DEFAULT '', type_ int DEFAULT 0, "
    "vtype int DEFAULT 0, value varchar( 4096 ) DEFAULT '', f_evaluate bit DEFAULT 0, identity_column int DEFAULT "
    "0, saldo float DEFAULT 0, f_calculated bit DEFAULT 0, group_ char( 10 ) DEFAULT '', counter int DEFAULT 0, "
    "folder bit DEFAULT 0, folder_ic int DEFAULT 0, gridorder int DEFAULT 0, currentSchem char( 10 ) DEFAULT '', "
    "f_used bit DEFAULT 0 )",
    // client folders
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', ctext varchar( 250 ) DEFAULT '', name varchar( 250 ) DEFAULT "
    "'', ic int DEFAULT 0, parent int DEFAULT 0, value varchar( 4096 ) DEFAULT '', f_evaluate bit DEFAULT 0, type_ "
    "int DEFAULT 0, vtype int DEFAULT 0, discount char( 250 ) DEFAULT '', f_used bit DEFAULT 0 )",
    // cards
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', cardn varchar( 30 ) DEFAULT '', card_type char( 10 ) DEFAULT "
    "'', block bit DEFAULT 0, note varchar( 250 ) DEFAULT '', str_date datetime DEFAULT '', end_date datetime "
    "DEFAULT '', client char( 7 ) DEFAULT '', saldo float DEFAULT 0, discount char( 10 ) DEFAULT '', ctext varchar( "
    "250 ) DEFAULT '', type_ int DEFAULT 0, vtype int DEFAULT 0, value varchar( 4096 ) DEFAULT '', f_evaluate bit "
    "DEFAULT '', clientname varchar( 250 ) DEFAULT '', f_used bit DEFAULT 0, counter int DEFAULT 0, "
    "identity_column int DEFAULT 0, folder_ic int DEFAULT 0, schem_discount char( 10 ) DEFAULT '', parent int "
    "DEFAULT 0, f_calculated bit DEFAULT 0, name varchar( 250 ) DEFAULT '', gridorder int DEFAULT 0, currentSchem "
    "char( 10 ) DEFAULT '', folder bit DEFAULT '' )",
    // card folders
    "( id int DEFAULT 0, code char( 10 ) DEFAULT '', ctext varchar( 250 ) DEFAULT '', name varchar( 250 ) DEFAULT "
    "'', ic int DEFAULT 0, parent int DEFAULT 0, f_used bit DEFAULT 0 )",
    // cashiers
    "( code char( 10 ) DEFAULT '', name varchar( 255 ) DEFAULT '', chequetext varchar( 255 ) DEFAULT '', profile "
    "char( 10 ) DEFAULT '', password varchar( 250 ) DEFAULT '', ex_code varchar( 255 ) DEFAULT '', id int DEFAULT "
    "0, gridorder int DEFAULT 0 )",
    // fiscal register list
    "( fr_code char( 10 ) DEFAULT '', firm char( 7 ) DEFAULT '' )",
    // generated files
    "( path_out varchar( 250 ) DEFAULT '' )",
};

}  // namespace

// The pointer refers to static storage and stays valid for the life of the program.
const char* EQSwitchKey(int32_t index)
{
    // Valid indexes run from 0 to kSwitchCount - 1, so with ten switches 9 gives "_CLEARUSERS"
    // while 10 and -1 give "". No real key is empty, which lets a caller take "" as a sign of a
    // bad index; a null pointer is not used for that.
    return index >= 0 && index < kSwitchCount ? kSwitchKeys[index] : "";
}

// Uses the same index as EQSwitchKey, so one loop over EQSwitch can fetch the param key and the
// variable that overrides it.
const char* EQSwitchVariable(int32_t index)
{
    // The lower bound is tested as well because the index is signed; a negative value would
    // otherwise read in front of the array.
    return index >= 0 && index < kSwitchCount ? kSwitchVariables[index] : "";
}

// Each flag has two spellings, so a caller that wants to cover both asks twice with the same
// index.
const char* EQFlagVariable(int32_t index, bool russian)
{
    // The bool is turned into the column number explicitly: index 5 with russian set gives
    // "_ВЫГРУЖАТЬКАССИРОВ", without it "_DOWNLOADCASHIER".
    return index >= 0 && index < kFlagCount ? kFlagVariables[index][russian ? 1 : 0] : "";
}

// The text starts with the opening bracket and carries no table name. The defaults in it matter
// beyond the scripts: BuildDiscountObjects inserts placeholder rows that set only currentSchem and
// f_used, and counts on code becoming '' and folder and folder_ic becoming 0. In the discount
// objects table identity_column is a real IDENTITY column numbered from 1, so an INSERT there has
// to leave it out; in the other tables that have a column of this name it is a plain int.
const char* EQJobTableColumns(int32_t table)
{
    // The index is an EQJobTable value, not a position in the create or drop order. kJobTableCount
    // is 19, so 18 gives the generated files list and 19 gives "". Used unchecked, that empty text
    // would leave a CREATE TABLE without columns.
    return table >= 0 && table < kJobTableCount ? kColumns[table] : "";
}

// Elements are EQJobTable values to be used as indexes into names and column lists. The reference
// points to one shared constant array, so it can be kept and needs no copy.
const std::array<int32_t, kJobTableCount>& EQJobTableCreateOrder()
{
    // Every table has to appear exactly once. The compiler does not check this: if the enum grows
    // and this list does not, the missing last element is filled with 0, which is kJobGoods, so
    // goods would be listed twice and the new table not at all.
    static const std::array<int32_t, kJobTableCount> order = {
        kJobGoods,         kJobSchemeGoods,   kJobGoodsFolders, kJobBarcodes,    kJobGeneratedFiles,
        kJobClientFolders, kJobCardFolders,   kJobCards,        kJobClients,     kJobDiscountObjects,
        kJobRates,         kJobRateFolders,   kJobConditions,   kJobFrList,      kJobCashiers,
        kJobAspectSchemes, kJobSchemeMembers, kJobAspectValues, kJobWareAspects,
    };
    // The array is built once as a function static, so returning a reference to it is valid after
    // the call ends.
    return order;
}

// Holds the same nineteen tables as the create order but is a list of its own, not its reverse:
// both begin with the goods table. A new table has to be entered in both.
const std::array<int32_t, kJobTableCount>& EQJobTableDropOrder()
{
    // As above, a list left too short is padded with kJobGoods; a table missing here would not be
    // reached by a loop over this order, and its name would still be taken when a table of that
    // name is created again.
    static const std::array<int32_t, kJobTableCount> order = {
        kJobGoods,           kJobSchemeGoods, kJobBarcodes,      kJobAspectSchemes,  kJobSchemeMembers,
        kJobAspectValues,    kJobWareAspects, kJobConditions,    kJobRates,          kJobRateFolders,
        kJobDiscountObjects, kJobClients,     kJobClientFolders, kJobCards,          kJobCardFolders,
        kJobCashiers,        kJobFrList,      kJobGoodsFolders,  kJobGeneratedFiles,
    };
    // Callers share this array too, and const keeps one of them from reordering it for the rest.
    return order;
}

// Only builds the text; running it is up to the caller. The query returns one row for each param
// row that matches, so a name without a row gives an empty result rather than 0, and the caller
// has to choose the default for that case.
CString EQParamIntQuery(const char* name)
{
    // The conversion from text to number happens on the server, so the connection's database must
    // have dbo.fn_chartoint. The name is passed on as it came; matching it is left wholly to
    // ParamNameCondition.
    return "SELECT dbo.fn_chartoint(value) FROM param WHERE " + ParamNameCondition(name);
}
