// Built-ins of the NDX indexes of dBASE tables: created from a key
// expression or opened, closed, chosen as the order of a table's moves,
// and searched by key (TABLEFINDINDEX, continued by TABLEFINDCONTINUE).
#include <cstdio>
#include <string>

#include "core/text/charclass.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_dbf.h"
#include "script/builtins/context_args.h"
#include "script/evaluate.h"

namespace {

// TABLECREATEINDEX(table, key expression [, file [, unique]]): the index
// slot or a negative code.
bool funcTABLECREATEINDEX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !args.Pop(ev, argCount))
        return false;
    const CString expression = ArgText(args[1]);
    const CString file = argCount >= 3 ? ArgText(args[2]) : CString();
    // The short-circuit on argCount keeps args[3] from being read when fewer than four arguments
    // were passed.
    const bool unique = argCount == 4 && args[3]->IsTrue();
    (*slot)->SetInt(DbfTablesOf(ev).CreateIndex(args[0]->GetInt(), expression, file, unique, true));
    return true;
}

// TABLEOPENINDEX(table, file): the index slot or a negative code.
bool funcTABLEOPENINDEX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !args.Pop(ev, argCount))
        return false;
    (*slot)->SetInt(DbfTablesOf(ev).OpenIndex(args[0]->GetInt(), ArgText(args[1])));
    return true;
}

// TABLECLOSEINDEX(index [, delete file]).
bool funcTABLECLOSEINDEX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // The count is checked before Pop, so a call with the wrong number of arguments fails without
    // touching the arguments.
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    const bool deleteFile = argCount == 2 && args[1]->IsTrue();
    return ReturnLogical(ev, slot, DbfTablesOf(ev).CloseIndex(args[0]->GetInt(), deleteFile));
}

// TABLEINDEX(table, index): the order of the table's moves; a number that
// names no index of this table means record order.
bool funcTABLEINDEX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !args.Pop(ev, argCount))
        return false;
    // GetAt is the only check made here. The index number is stored as given, and the result says
    // only whether the table entry exists.
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(args[0]->GetInt());
    if (entry)
        entry->currentIndex = args[1]->GetInt();
    return ReturnLogical(ev, slot, entry != nullptr);
}

// TABLEFINDINDEX(table, key expression [, index]): the key's value found
// through the index (the table's current one by default).
bool funcTABLEFINDINDEX(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // The key must be text because it is compiled as an expression below. A plain number here
    // fails the call instead of giving false.
    if (!ArgCountBetween(argCount, 2, 3) || !args.Pop(ev, argCount) || !args[1]->IsString())
        return false;
    const int32_t table = args[0]->GetInt();
    CDbfTableList& tables = DbfTablesOf(ev);
    CDbfTableEntry* entry = tables.GetAt(table);
    if (!entry || !tables.GetTable(table))
        return ReturnLogical(ev, slot, false);
    int32_t number = argCount == 3 ? args[2]->GetInt() : -1;
    // The old search is forgotten before anything below can fail. With searchKind at -1,
    // ContinueDbfKeySearch answers false instead of going on with an earlier key.
    entry->searchKind = -1;
    entry->searchText.Empty();
    entry->numericKey = 0;
    // An index number of -1, whether passed or defaulted, stands for the order chosen with
    // TABLEINDEX.
    if (number == -1)
        number = entry->currentIndex;
    CNdxIndex* index = tables.IndexOf(table, number);
    if (!index)
        return ReturnLogical(ev, slot, false);
    const CString text = args[1]->GetText();
    CEvalProgram program;
    CEvalValue key;
    // If the expression does not compile or run, searchKind stays -1 and the function returns
    // false below without searching or loading variables.
    if (ev.Compile(text, &program) && ev.RunProgram(&key, &program, text)) {
        if (key.IsNumeric() || key.IsInt64()) {
            // Kind 2 is a key compared as a number, kind 1 a key compared as text. An int64
            // becomes a double, which is exact only up to 2^53.
            entry->searchKind = 2;
            entry->numericKey = key.IsInt64() ? static_cast<double>(key.GetInt64()) : key.GetDouble();
        } else if (key.IsDate()) {
            const CDateTime date = key.GetDate();
            char digits[16];
            // A date is searched for as eight digits, so 7 March 2024 becomes "20240307". The
            // remainders keep each part within its width.
            std::snprintf(digits, sizeof digits, "%04d%02d%02d", date.GetYear() % 10000, date.GetMonth() % 100,
                          date.GetDay() % 100);
            entry->searchKind = 1;
            entry->searchText = digits;
        } else if (key.IsString() || key.IsLogical()) {
            entry->searchKind = 1;
            key.Format(entry->searchText, 8);
        }
    }
    // The index is remembered apart from currentIndex, so a later TABLEINDEX call does not change
    // the index that the continued search walks.
    entry->searchIndex = number;
    int32_t rc = kNdxNotFound;
    if (entry->searchKind == 1)
        rc = index->FindKey(entry->searchText.GetText());
    else if (entry->searchKind == 2)
        rc = index->FindKey(entry->numericKey);
    else
        return ReturnLogical(ev, slot, false);
    // The variables are loaded whatever rc is, so a missed key refreshes them too. Only the
    // returned logical tells a hit from a miss.
    LoadDbfRecordVariables(ev, table, nullptr);
    return ReturnLogical(ev, slot, rc == kNdxFound);
}

constexpr BuiltinRow kDbfIndexRows[] = {
    {192, funcTABLECREATEINDEX}, {207, funcTABLEOPENINDEX}, {190, funcTABLECLOSEINDEX},
    {204, funcTABLEINDEX},       {200, funcTABLEFINDINDEX},
};

}  // namespace

// Works from the searchKind, searchText, numericKey and searchIndex that funcTABLEFINDINDEX left
// in the table's entry, so that search has to come first.
bool ContinueDbfKeySearch(CEvaluate& ev, int32_t table)
{
    CDbfTableList& tables = DbfTablesOf(ev);
    CDbfTableEntry* entry = tables.GetAt(table);
    CNdxIndex* index = entry ? tables.IndexOf(table, entry->searchIndex) : nullptr;
    if (!index || (entry->searchKind != 1 && entry->searchKind != 2))
        return false;
    // When there is no next key, or the step fails, the variables keep the values of the record
    // loaded before.
    if (index->GetNext() != kDbfOk)
        return false;
    // Loading comes before the comparison, so after a false result for a key that no longer
    // matches, the variables already hold the next record.
    LoadDbfRecordVariables(ev, table, nullptr);
    if (entry->searchKind == 2)
        return index->CurrentKeyNumber() == entry->numericKey;
    // A text search can run on an index with numeric keys. The text is then turned into a number
    // the same way for each step: "20240307" through NdxDateKey on a date index, "12.5" to 12.5
    // otherwise.
    if (index->Expression().KeyType() == 1) {
        const std::string wanted = entry->searchText.GetText();
        return index->CurrentKeyNumber() ==
               (index->Expression().IsDate() ? NdxDateKey(wanted) : std::strtod(wanted.c_str(), nullptr));
    }
    // The key begins with the text searched for, case ignored.
    const std::string key = index->CurrentKeyText();
    const char* wanted = entry->searchText.GetText();
    const size_t length = std::char_traits<char>::length(wanted);
    // This test also keeps key[i] below within bounds. Searching for "iva" accepts the key
    // "IVANOV", while "ivanovich" is longer than that key and fails here.
    if (length > key.size())
        return false;
    // The casts keep bytes above 127, such as Cyrillic letters, from turning negative where char
    // is signed.
    for (size_t i = 0; i < length; ++i)
        if (ToUpperChar(static_cast<unsigned char>(key[i])) != ToUpperChar(static_cast<unsigned char>(wanted[i])))
            return false;
    return true;
}

// The span points at a constexpr array with static storage, so it stays valid for the whole run.
std::span<const BuiltinRow> DbfIndexBuiltinRows()
{
    return kDbfIndexRows;
}
