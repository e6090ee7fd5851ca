// The word lists of the code editor: the built-in functions' help table
// goes into a temporary table, one query joins it with the user functions,
// the function libraries, the concepts and the constants, and the rows
// become the completion list, the lexer's lists 1 to 3 and the tips.
#include "ui/editor/editorwords.h"
#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/charclass.h"
#include "core/text/cstring.h"
#include "script/helptexts.h"
#include "ui/editor/editorsetup.h"

#include <cstdlib>

namespace {

// Turns the help rows and database tables into the word data of the editor's completion, keyword
// lists and tips. LoadEditorWordLists creates a temporary table, fills it from HelpRows, runs the
// combined query and hands the rows to BuildEditorWordLists, which fills g_words. That variable is
// the shared state; its loaded flag is set only at the end of a build, so a failed load is tried
// again on the next call. The returned list pointer points into g_words and ends with a rebuild or
// FreeEditorWordLists.
EditorWords g_words;

// Continues the SELECT that EditorWordsSelectSql opens: it starts with UNION and closes the
// bracket after FROM. Each branch must give the five columns in the same order, as UNION matches
// them by position. The flag tells BuildEditorWordLists the kind of row: 12 a function, 11 or 16 a
// concept, 9 or 20 a constant.
const char kUnionText[] =
    "\t\t\t\t\t\t\t\t\t\t\t\t\t\t UNION SELECT name, description_, SPACE( 2048 ) AS fulldescr, "
    "note, 12 AS flag\t\t\t\t\tFROM blankovar_functions WHERE folder = 0\t\t\t\t\t\t\t\t\t\t\t "
    "UNION SELECT RTRIM( spr.alias ) + '.' + spec.name, spec.description_,\t\t\t\t\t\t\t\t "
    "  SPACE( 2048 ) AS fulldescr, spec.note, 12 AS flag\t\t\t\t\t\t\t\tFROM sprfunctionslib "
    "spr\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tINNER JOIN specfunctionslib spec ON spr.code "
    "= spec.code\t\t\t\t\t\t\t\tWHERE spr.folder = 0\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t UNION "
    "SELECT name, CASE WHEN f_field = 1 THEN 'Базовое понятие. Поле: ' +\t\t\t\t\t\t\t\t\t\tISNULL( "
    "RTRIM( fname ) ,'' )\t\t\t\t\t\t\t\t\t\t\t\t\t\t ELSE CASE WHEN CONVERT( varchar( "
    "50 ), expr_ ) <> '' THEN\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'Выражение: ' ELSE '' END "
    "+\t\t\t\t\t\t\t\t CONVERT( varchar( 50 ), expr_ ) END + CHAR(10) + 'Тип: ' + type_,\tCASE "
    "WHEN f_field = 1 THEN 'Базовое понятие. Поле: ' + ISNULL( RTRIM( fname ) ,'' )\t\t\t\t\t\t "
    "ELSE CASE WHEN CONVERT( varchar( 1750 ), expr_ ) <> '' THEN\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'Выражение: "
    "' ELSE '' END +\t\t\t\tREPLACE( REPLACE( CONVERT( varchar( 750 ), expr_ ), CHAR(10), "
    "'' ), CHAR(13), '' )  \t\t\t\t\t END + CHAR(10) + 'Тип: ' + type_+ CHAR(10) + note, "
    "note,\t\t\t\t\t\t\t\t CASE WHEN f_field= 1 THEN 11 ELSE 16 END\t\t\t\t\t\t\t\t\tFROM "
    "sprconcepts  WHERE folder = 0\t\t\t\t\t\t\t\t\t\t\t\t UNION SELECT name, CASE WHEN "
    "f_periodic = 1 THEN 'Периодическая константа.'+\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t   "
    "'Текущее значение:'\t\t\t\t\t\t\t\t\t\t ELSE 'Константа. Значение: ' END +\t\t\t\t\t\t\t\t\t\t\t\tISNULL( "
    "RTRIM( dbo.fn_getconstantval_str( sprconstants.code, '' )), '' ) +\t\t\t\t\t\t CHAR(10) "
    "+ 'Тип: ' + type_,\tSPACE( 1024 ),\t\t\t\t\t\t\t\t\t\t\t note, CASE WHEN f_periodic= "
    "1 THEN 9 ELSE 20 END\t\t\t\t\t\t\tFROM sprconstants  WHERE folder = 0 ) AS aclist\t\t\t\t\t\t\t\t\tORDER "
    "BY UPPER( name ) COLLATE Cyrillic_General_BIN ";

// A null text gives an empty string. The second loop stops at first, so a text of blanks alone
// becomes empty too; BuildEditorWordLists relies on this for the SPACE( 2048 ) filler in
// fulldescr.
std::string Trimmed(const CString& text)
{
    std::string s = text.GetText() ? text.GetText() : "";
    size_t first = 0;
    while (first < s.size() && IsBlankChar(static_cast<unsigned char>(s[first])))
        ++first;
    size_t last = s.size();
    while (last > first && IsBlankChar(static_cast<unsigned char>(s[last - 1])))
        --last;
    return s.substr(first, last - first);
}

// A line feed after every 81 characters of a line.
std::string Wrapped81(const std::string& text)
{
    std::string out;
    int column = 0;
    for (char c : text) {
        if (c == '\n') {
            column = 0;
        } else if (column == 81) {
            // The feed goes in before the 82nd character, not after the 81st, so a line of exactly
            // 81 gets no extra one. A line of 100 becomes lines of 81 and 19.
            out += '\n';
            column = 0;
        }
        out += c;
        if (c != '\n')
            ++column;
    }
    return out;
}

std::string Lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = ToLowerChar(static_cast<unsigned char>(c));
    return out;
}

std::string Escaped(const char* text)
{
    CString escaped = SqlEscapeText(text ? text : "");
    return escaped.GetText() ? escaped.GetText() : "";
}

}  // namespace

const EditorWords& GetEditorWords()
{
    return g_words;
}

std::string EditorWordsCreateSql(const std::string& table)
{
    return "CREATE TABLE #" + table +
           "\t\t\t\t\t\t(name varchar(250), description_ varchar(250),\t\t\t fulldescr varchar(4096), note "
           "varchar(250), flag int )\t";
}

// Help rows get the fixed flag 12, so they land in the function list together with the rows of
// blankovar_functions.
std::string EditorWordsInsertSql(const std::string& table, const char* name, const char* signature,
                                 const char* fullHelp, const char* shortHelp)
{
    return "INSERT INTO #" + table +
           " ( name, description_, fulldescr,\t\t\t\t\t\t\t\t\t\t\t  note, flag )\t\t\t\t\t\t\tVALUES "
           "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t'" +
           Escaped(name) + "', '" + Escaped(signature) + "',\t\t'" + Escaped(fullHelp) + "',\t\t\t\t\t\t\t\t'" +
           Escaped(shortHelp) + "', 12 )";
}

std::string EditorWordsSelectSql(const std::string& table)
{
    return "SELECT name, description_, fulldescr, note, flag\t\t\t\t\t\t\t\t\t\tFROM "
           "(\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tSELECT name, description_, fulldescr, note, "
           "flag\t\t\t\t\t\t\t\t\t\tFROM #" +
           table + kUnionText;
}

void FreeEditorWordLists()
{
    g_words = EditorWords{};
}

// Walks the rows once, in query order, adding each to the completion list and to entries, and by
// its flag to a keyword list. The old data is dropped first, so a null return leaves nothing
// loaded. An empty row set is no failure: the result is an empty string and loaded is set.
const char* BuildEditorWordLists(CTable& rows)
{
    FreeEditorWordLists();
    const int fName = rows.GetFieldIndex("name");
    const int fDescription = rows.GetFieldIndex("description_");
    const int fFull = rows.GetFieldIndex("fulldescr");
    const int fNote = rows.GetFieldIndex("note");
    const int fFlag = rows.GetFieldIndex("flag");
    if (fName < 0 || fDescription < 0 || fFull < 0 || fNote < 0 || fFlag < 0)
        return nullptr;
    std::string autoList, concepts, constants, functions;
    for (rows.GoTop(); !rows.IsEof(); rows.Skip()) {
        std::string name = Trimmed(rows.GetFieldText(fName));
        std::string description = Trimmed(rows.GetFieldText(fDescription));
        std::string full = Trimmed(rows.GetFieldText(fFull));
        std::string note = Trimmed(rows.GetFieldText(fNote));
        int flag = std::atoi(Trimmed(rows.GetFieldText(fFlag)).c_str());
        autoList += name;
        // The editing component reads the number after '?' as the item's image type, and the blank
        // separates the items: a function abs becomes "abs?12 ".
        if (flag == 9 || flag == 11 || flag == 12 || flag == 16 || flag == 20)
            autoList += "?" + std::to_string(flag) + " ";
        EditorWords::Entry entry;
        switch (flag) {
        case 9:
        case 20:
            constants += name + " ";
            entry.tip = name + "\n" + description;
            entry.full = entry.tip;
            break;
        case 11:
        case 16:
            concepts += name + " ";
            entry.tip = "Понятие: " + name + "\n" + description;
            entry.full = Wrapped81("Понятие: " + name + "\n" + full);
            break;
        case 12:
            functions += name + " ";
            entry.tip = description;
            // Function rows from the database tables carry only filler blanks in fulldescr, which
            // Trimmed removes, so their full text is put together from the description and the
            // note.
            if (full.empty())
                entry.full = note.empty() ? description : description + "\n" + note;
            else
                entry.full = full;
            break;
        default:
            entry.tip = description;
            entry.full = full;
            break;
        }
        entry.note = note;
        for (char c : name)
            entry.name += ToUpperChar(static_cast<unsigned char>(c));
        g_words.entries.push_back(std::move(entry));
    }
    size_t first = autoList.find_first_not_of(' ');
    size_t last = autoList.find_last_not_of(' ');
    // Cuts the separator after the last item. With no items first is npos, which must not reach
    // substr.
    g_words.autoList = first == std::string::npos ? "" : autoList.substr(first, last - first + 1);
    g_words.lists[1] = Lowered(concepts);
    g_words.lists[2] = Lowered(constants);
    g_words.lists[3] = Lowered(functions);
    g_words.loaded = true;
    return g_words.autoList.c_str();
}

const char* LoadEditorWordLists(CDatabase* database)
{
    // Once the lists are loaded the database argument is not looked at, so another connection gets
    // the same lists until FreeEditorWordLists.
    if (g_words.loaded)
        return g_words.autoList.c_str();
    FreeEditorWordLists();
    if (!database)
        return nullptr;
    CString unique = MakeUniqueName(nullptr);
    std::string table = unique.GetText() ? unique.GetText() : "_";
    if (!database->ExecuteSQL(EditorWordsCreateSql(table).c_str()))
        return nullptr;
    for (const HelpRow* row = HelpRows(); row->signature && *row->signature; ++row)
        database->ExecuteSQL(
            EditorWordsInsertSql(table, HelpRowName(*row).c_str(), row->signature, row->fullText, row->summary)
                .c_str());
    CTable rows;
    // The query has to run on the same connection as the CREATE and the INSERTs, because a table
    // with '#' is visible only to the session that created it.
    if (!rows.CreateFromQuery(EditorWordsSelectSql(table).c_str(), database, nullptr, true))
        return nullptr;
    return BuildEditorWordLists(rows);
}

const std::string& EditorWordList(int list)
{
    static const std::string empty;
    // lists[0] is not filled, so 0 is treated like a number out of range. The empty string is
    // static because the function returns a reference.
    return list >= 1 && list <= 3 ? g_words.lists[list] : empty;
}

int EditorWordCount()
{
    return static_cast<int>(g_words.entries.size());
}
