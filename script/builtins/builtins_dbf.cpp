// Built-ins of the dBASE package: tables in numbered slots, created from a
// structure text or opened, moved through in record order, read and
// written field by field or through variables bound to their fields.
#include "script/builtins/builtins_dbf.h"

#include <string>
#include <vector>

#include "core/dbase/dbfstructure.h"
#include "core/dbase/dbfvalues.h"
#include "platform/kernel/fileapi.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_args.h"
#include "script/evaluate.h"

// Every built-in here reaches its tables through this one list, kept as package state of the
// evaluator, so a table number is a slot in that evaluator's list and outlasts the call that
// opened it.
CDbfTableList& DbfTablesOf(CEvaluate& evaluator)
{
    return evaluator.PackageState<CDbfTableList>();
}

// A null list stands for the fields bound to the table. Each word names both the field read and
// the variable set. The result tells whether the slot holds a table entry, not whether each field
// could be read.
bool LoadDbfRecordVariables(CEvaluate& ev, int32_t table, const char* list)
{
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(table);
    // The entry is checked first because the bound list is read from it when no list is given.
    if (!entry)
        return false;
    CDbfFile* file = DbfTablesOf(ev).GetTable(table);
    for (const std::string& word : DbfFieldWords(list ? list : entry->boundFields.GetText())) {
        CEvalValue value;
        GetDbfFieldValue(file, &value, word.c_str());
        ev.SetVariable(word.c_str(), &value, nullptr);
    }
    return true;
}

// The reverse of LoadDbfRecordVariables: the variables named like the fields go into the record
// buffer, and the record is written only after all of them were accepted. A word without a
// variable is passed over, so an update keeps that field's present content and an append leaves it
// blank.
bool WriteDbfRecord(CEvaluate& ev, int32_t table, const char* list, bool append)
{
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(table);
    CDbfFile* file = DbfTablesOf(ev).GetTable(table);
    if (!entry || !file)
        return false;
    const std::vector<std::string> words = DbfFieldWords(list ? list : entry->boundFields.GetText());
    // With no fields to write this counts as success and touches nothing; even an append adds no
    // record then.
    if (words.empty())
        return true;
    // An append starts from a blank buffer, otherwise fields missing from the list would carry
    // over the values of the current record.
    if (append)
        file->BlankRecord();
    // A value the field cannot hold fails the write rather than leave the
    // field blank.
    for (const std::string& word : words)
        if (const CEvalValue* value = ev.LookupVariable(word.c_str()))
            if (PutDbfFieldValue(file, value, word.c_str()) != kDbfOk)
                return false;
    return (append ? file->AppendRecord() : file->PutRecord()) == kDbfOk;
}

namespace {

// A missing argument becomes -1, which is used like any other number that names no table.
int32_t TableNumber(const CEvalValue* value)
{
    return value ? value->GetInt() : -1;
}

// The file name with every %TEMP% (in any case) replaced by the temporary
// folder.
CString WithTempFolder(CString name)
{
    if (name.AtNoCase("%TEMP%") <= 0)
        return name;
    char folder[MAX_PATH + 1] = {};
    // GetTempPathA ends the folder with a backslash, so "%TEMP%a.dbf" already yields a complete
    // path.
    GetTempPathA(MAX_PATH, folder);
    return name.ReplaceNoCase("%TEMP%", folder);
}

// TABLECREATE(file, structure [, flags [, version]]): the slot, or -1 and
// -106 from the structure, or the file's code.
bool funcTABLECREATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 2, 4) || !args.Pop(ev, argCount))
        return false;
    // These defaults hold for the shorter calls: two arguments mean flags 0 and version 3, three
    // arguments still mean version 3.
    int32_t flags = 0;
    int32_t version = 3;
    CString file;
    CString structure;
    // The count is tested before args[3] and args[2] are touched, since only argCount arguments
    // were popped. An argument that cannot be taken fails the call before any file is created.
    if ((argCount == 4 && !TakeNumber(args[3], &version)) || (argCount >= 3 && !TakeNumber(args[2], &flags)) ||
        !TakeText(args[0], &file) || !TakeText(args[1], &structure))
        return false;
    std::vector<CDbfFieldSpec> fields;
    // Create runs only when the structure parsed with 0, so a faulty structure creates no file and
    // its own code becomes the result. Flags reach Create merely as zero or not zero: 0 passes
    // true, any other number false.
    int32_t result = ParseDbfStructure(structure, &fields);
    if (result == 0)
        result = DbfTablesOf(ev).Create(WithTempFolder(file), fields, version, flags == 0);
    (*slot)->SetInt(result);
    return true;
}

// TABLEOPEN(file): the slot or the file's code.
bool funcTABLEOPEN(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !args.Pop(ev, argCount))
        return false;
    (*slot)->SetInt(DbfTablesOf(ev).Open(ArgText(args[0])));
    return true;
}

// TABLECLOSE(table [, delete files]) and TABLEDROP(table).
bool CloseOrDrop(CEvaluate& ev, int32_t argCount, CEvalValue** slot, bool drop)
{
    CBuiltinArgs args;
    // Only TABLECLOSE takes the second argument. TABLEDROP is the same close with file deletion
    // forced on, so TABLECLOSE(1, true) and TABLEDROP(1) do the same work.
    if (!(drop ? argCount == 1 : ArgCountBetween(argCount, 1, 2)) || !args.Pop(ev, argCount))
        return false;
    const bool deleteFiles = drop || (argCount == 2 && args[1]->IsTrue());
    (*slot)->SetLogical(DbfTablesOf(ev).CloseTable(TableNumber(args[0]), deleteFiles) ? 1 : 0);
    return true;
}

bool funcTABLECLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return CloseOrDrop(ev, argCount, slot, false);
}

bool funcTABLEDROP(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return CloseOrDrop(ev, argCount, slot, true);
}

// TABLEGOTO(table, record): W003 and -1 for a missing table.
bool funcTABLEGOTO(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !args.Pop(ev, argCount))
        return false;
    const int32_t table = TableNumber(args[0]);
    // The table is looked up before moving so that a wrong number can be reported. The call still
    // returns true after that, which lets the script go on with -1 instead of failing the
    // expression.
    if (!DbfTablesOf(ev).GetTable(table)) {
        ev.ReportErrorAt("W003", true, "Указан неверный номер таблицы в функции ТАБЛИЦАПЕРЕЙТИ().", nullptr);
        (*slot)->SetInt(-1);
        return true;
    }
    const bool ok = DbfTablesOf(ev).GoTo(table, args[1]->GetInt()) == kDbfOk;
    // The bound variables are read again even when the move failed; the result was taken
    // beforehand and depends on the move alone.
    LoadDbfRecordVariables(ev, table, nullptr);
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// TABLEGOTOP, TABLEGOBOTTOM (table) and TABLESKIP (table [, n = 1]).
bool Move(CEvaluate& ev, int32_t argCount, CEvalValue** slot, int kind)
{
    CBuiltinArgs args;
    if (!(kind == 0 ? ArgCountBetween(argCount, 1, 2) : argCount == 1) || !args.Pop(ev, argCount))
        return false;
    const int32_t table = TableNumber(args[0]);
    CDbfTableList& tables = DbfTablesOf(ev);
    // The count goes to Skip with its sign, so TABLESKIP(1, -2) asks for a step of -2 and
    // TABLESKIP(1) for a step of 1.
    const int32_t rc = kind == 0  ? tables.Skip(table, argCount == 2 ? args[1]->GetInt() : 1)
                       : kind < 0 ? tables.GoTop(table)
                                  : tables.GoBottom(table);
    // After each move the bound variables are refreshed, so script code sees the fields of the
    // record it now stands on. For a missing table this does nothing.
    LoadDbfRecordVariables(ev, table, nullptr);
    (*slot)->SetLogical(rc == kDbfOk ? 1 : 0);
    return true;
}

bool funcTABLESKIP(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return Move(ev, argCount, slot, 0);
}

bool funcTABLEGOTOP(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return Move(ev, argCount, slot, -1);
}

bool funcTABLEGOBOTTOM(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return Move(ev, argCount, slot, 1);
}

// TABLEEOF, TABLERECCOUNT and TABLERECNO (table).
bool Position(CEvaluate& ev, int32_t argCount, CEvalValue** slot, int kind)
{
    CBuiltinArgs args;
    if (argCount != 1 || !args.Pop(ev, argCount))
        return false;
    const CDbfFile* file = DbfTablesOf(ev).GetTable(TableNumber(args[0]));
    if (kind == 0)
        (*slot)->SetLogical(file && file->CurrentRecord() >= file->RecordCount() ? 1 : 0);
    else
        (*slot)->SetInt(!file ? 0 : static_cast<int32_t>(kind == 1 ? file->RecordCount() : file->CurrentRecord()));
    return true;
}

bool funcTABLEEOF(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return Position(ev, argCount, slot, 0);
}

bool funcTABLERECCOUNT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return Position(ev, argCount, slot, 1);
}

bool funcTABLERECNO(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return Position(ev, argCount, slot, 2);
}

// The field an argument names: a number, or a name by its text.
int32_t FieldOf(const CDbfFile* file, const CEvalValue* value, bool trim)
{
    // Field numbers count from 0: with three fields, 0 to 2 are accepted, while 3 and -1 both give
    // -1, which callers take as no such field.
    if (value->IsNumeric())
        return value->GetInt() >= 0 && value->GetInt() < file->FieldCount() ? value->GetInt() : -1;
    CString name = ArgText(value);
    // TABLEFIELD asks for trimming and TABLEREPLACE does not, so " NAME " is looked up as "NAME"
    // by the first and with its blanks by the second.
    if (trim) {
        name.TrimLeft();
        name.TrimRight();
    }
    return name.IsBlank() ? -1 : file->FindField(name);
}

// TABLEFIELD(table, field number or name): the field's value, or false.
bool funcTABLEFIELD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !args.Pop(ev, argCount))
        return false;
    CDbfFile* file = DbfTablesOf(ev).GetTable(TableNumber(args[0]));
    const int32_t field = file ? FieldOf(file, args[1], true) : -1;
    CEvalValue value;
    // False is set beforehand and stays the result when the table or the field is not found, so a
    // script cannot tell that case from a logical field holding false.
    value.SetLogical(0);
    if (field >= 0)
        GetDbfFieldValue(file, &value, field);
    **slot = value;
    return true;
}

// TABLEREPLACE(table, field, value): the current record rewritten.
bool funcTABLEREPLACE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 3 || !args.Pop(ev, argCount))
        return false;
    CDbfFile* file = DbfTablesOf(ev).GetTable(TableNumber(args[0]));
    bool ok = false;
    if (file) {
        const int32_t field = FieldOf(file, args[1], false);
        // The steps stop at the first failure: the record is written only when the field exists
        // and has accepted the value. PutRecord writes the buffer of the current record, so the
        // other fields go back as they stand there.
        ok = field >= 0 && PutDbfFieldValue(file, args[2], field) == kDbfOk && file->PutRecord() == kDbfOk;
    }
    (*slot)->SetLogical(ok ? 1 : 0);
    return true;
}

// TABLEBIND(table, field list).
bool funcTABLEBIND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !args.Pop(ev, argCount))
        return false;
    // Binding only stores the list, replacing the former one. The names are not checked and no
    // variable is set here; that happens at the next move or search, and TABLEUPDATE writes these
    // same fields.
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(TableNumber(args[0]));
    if (entry)
        entry->boundFields = ArgText(args[1]);
    (*slot)->SetLogical(entry ? 1 : 0);
    return true;
}

// TABLEAPPEND(table [, field list]) and TABLEUPDATE(table).
bool funcTABLEAPPEND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    // A blank list counts as none and falls back to the bound fields. The text is kept in a local
    // because WriteDbfRecord receives only a pointer into it.
    const CString list = argCount == 2 ? ArgText(args[1]) : CString();
    const int32_t table = TableNumber(args[0]);
    (*slot)->SetLogical(WriteDbfRecord(ev, table, list.IsBlank() ? nullptr : list.GetText(), true) ? 1 : 0);
    return true;
}

bool funcTABLEUPDATE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !args.Pop(ev, argCount))
        return false;
    (*slot)->SetLogical(WriteDbfRecord(ev, TableNumber(args[0]), nullptr, false) ? 1 : 0);
    return true;
}

// TABLELOADRECORD(table): every field into its variable.
bool funcTABLELOADRECORD(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !args.Pop(ev, argCount))
        return false;
    const int32_t table = TableNumber(args[0]);
    CDbfFile* file = DbfTablesOf(ev).GetTable(table);
    std::string list;
    // The names are joined with a blank before each, so fields A and B give " A B", which is split
    // into words again when loaded. The bound list plays no part, as the pointer passed is never
    // null.
    for (int32_t i = 0; file && i < file->FieldCount(); ++i)
        list += " " + file->Field(i).name;
    (*slot)->SetLogical(file && LoadDbfRecordVariables(ev, table, list.c_str()) ? 1 : 0);
    return true;
}

// Whether the expression holds on the current record (with the bound
// fields read first); a failing expression has reported itself.
bool Holds(CEvaluate& ev, int32_t table, CEvalProgram& program, const char* text)
{
    // The expression sees a record only through variables, so they must be loaded before it runs.
    // A field that is not bound keeps whatever its variable held before, whichever record is
    // current.
    LoadDbfRecordVariables(ev, table, nullptr);
    CEvalValue result;
    return ev.RunProgram(&result, &program, text) && result.IsTrue();
}

// The next record (from the current one when first) on which the search
// expression holds.
bool ScanForward(CEvaluate& ev, int32_t table, bool first)
{
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(table);
    CDbfFile* file = DbfTablesOf(ev).GetTable(table);
    if (!entry || !file)
        return false;
    // Working on a copy keeps the text steady should the expression itself start another search on
    // this table.
    const CString text = entry->searchText;
    // The expression is compiled once and then run for each record.
    CEvalProgram program;
    if (!ev.Compile(text, &program))
        return false;
    // With first set the current record is tested before any step; otherwise the scan steps first,
    // so a continued search does not return the same record again. If the third and fifth records
    // match, TABLEFIND stops on the third, the next continue on the fifth, and one more runs to
    // the end and gives false.
    for (bool here = first;; here = false) {
        if (!here && file->GetNext() != kDbfOk)
            return false;
        if (Holds(ev, table, program, text))
            return true;
    }
}

// TABLEDELETE(table [, record number | expression]).
bool funcTABLEDELETE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 2) || !args.Pop(ev, argCount))
        return false;
    const int32_t table = TableNumber(args[0]);
    const CEvalValue which = argCount == 2 ? *args[1] : CEvalValue();
    CDbfFile* file = DbfTablesOf(ev).GetTable(table);
    bool ok = false;
    if (!file) {
        ok = false;
    } else if (argCount == 1) {
        ok = file->DeleteRecord() == kDbfOk;
    } else if (which.IsNumeric()) {
        // Numbers below 1 are turned into 0 before the cast, since -5 would otherwise become a
        // huge unsigned number. The deletion depends on GetRecord succeeding; without that,
        // whichever record was current would be deleted.
        ok = file->GetRecord(static_cast<uint32_t>(which.GetInt() < 1 ? 0 : which.GetInt())) == kDbfOk &&
             file->DeleteRecord() == kDbfOk;
    } else if (which.IsString()) {
        // Starting from true means that an expression matching no record still counts as success.
        ok = true;
        const CString text = which.GetText();
        CEvalProgram program;
        if (ev.Compile(text, &program)) {
            // The expression is run on every record reached, even after a deletion has failed,
            // because Holds stands before the test of ok. From that failure on nothing more is
            // deleted and the result stays false.
            for (int32_t rc = file->GetFirst(); rc == kDbfOk; rc = file->GetNext())
                if (Holds(ev, table, program, text) && ok)
                    ok = file->DeleteRecord() == kDbfOk;
        }
    } else {
        ok = true;
    }
    return ReturnLogical(ev, slot, ok);
}

// TABLEFIND(table, expression): the first record in record order on which
// it holds.
bool funcTABLEFIND(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    // An expression that is not a string or is blank fails the call itself, unlike a search
    // without a match, which returns false.
    if (argCount != 2 || !args.Pop(ev, argCount) || !args[1]->IsString() || CString(args[1]->GetText()).IsBlank())
        return false;
    const int32_t table = TableNumber(args[0]);
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(table);
    CDbfFile* file = DbfTablesOf(ev).GetTable(table);
    bool found = false;
    if (entry && file) {
        // The search is stored before scanning because ScanForward takes its text from the entry.
        // Kind 0 marks a search by expression, which is how TABLEFINDCONTINUE knows what to
        // resume.
        entry->searchKind = 0;
        entry->searchText = args[1]->GetText();
        // GetFirst makes the search independent of the current position; when it fails, nothing is
        // scanned.
        found = file->GetFirst() == kDbfOk && ScanForward(ev, table, true);
    }
    return ReturnLogical(ev, slot, found);
}

// TABLEFINDCONTINUE(table): the next record the last TABLEFIND accepts.
bool funcTABLEFINDCONTINUE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 1 || !args.Pop(ev, argCount))
        return false;
    const int32_t table = TableNumber(args[0]);
    CDbfTableEntry* entry = DbfTablesOf(ev).GetAt(table);
    // A kind other than 0 belongs to a key search and is continued by ContinueDbfKeySearch instead
    // of by running an expression.
    const bool found =
        entry && (entry->searchKind == 0 ? ScanForward(ev, table, false) : ContinueDbfKeySearch(ev, table));
    return ReturnLogical(ev, slot, found);
}

// Each number is the id by which a script name finds its function, so a changed id would attach
// the function to another name.
constexpr BuiltinRow kDbfRows[] = {
    {191, funcTABLECREATE},     {206, funcTABLEOPEN},     {189, funcTABLECLOSE},    {195, funcTABLEDROP},
    {201, funcTABLEGOTO},       {202, funcTABLEGOTOP},    {203, funcTABLEGOBOTTOM}, {211, funcTABLESKIP},
    {196, funcTABLEEOF},        {208, funcTABLERECCOUNT}, {209, funcTABLERECNO},    {197, funcTABLEFIELD},
    {210, funcTABLEREPLACE},    {188, funcTABLEBIND},     {187, funcTABLEAPPEND},   {212, funcTABLEUPDATE},
    {205, funcTABLELOADRECORD}, {193, funcTABLEDELETE},   {198, funcTABLEFIND},     {199, funcTABLEFINDCONTINUE},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run.
std::span<const BuiltinRow> DbfBuiltinRows()
{
    return kDbfRows;
}
