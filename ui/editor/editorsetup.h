// The code editor's set-up on the editing component: the lexer with its
// keyword lists, styles and fonts, folding, call tips, autocompletion from
// the database's word lists, indentation after braces, brace highlighting
// cleared by a short-lived thread, key help, and text search. Every
// function takes the editor's window; the word lists are process-wide.
#pragma once

#include "platform/window/winuser.h"
#include "ui/editor/scimsg.h"

#include <string>

class CDatabase;
class CTable;

// Keyword lists 0 and 4 to 10 of the lexer.
extern const char* const kEditorKeywords[11];

HWND CreateEditorWindow(HWND parent, int id, bool lineNumbers);
void SetupEditor(HWND editor, bool lineNumbers);
void SetupEditorFolding(HWND editor);
void SetupEditorKeywords(HWND editor, bool lineNumbers);
// The seven T-SQL keyword lists (statements, data types, system tables,
// global variables, functions, stored procedures, word operators) and
// their styles; the lexer is left as it is.
extern const char* const kEditorSqlKeywords[7];
void SetupEditorSqlKeywords(HWND editor);
void EditorSetStyle(HWND editor, int style, COLORREF fore, COLORREF back, int size, const char* font);
// Without a buffer: the size a buffer needs; otherwise the text and size.
int EditorGetText(HWND editor, char* buffer, int size);

// The word lists: built once from the database (null without a connection
// or when a statement fails) and kept until FreeEditorWordLists.
const char* LoadEditorWordLists(CDatabase* database);
void FreeEditorWordLists();
// The statements LoadEditorWordLists runs for a temporary table name (the
// name without its '#').
std::string EditorWordsCreateSql(const std::string& table);
std::string EditorWordsInsertSql(const std::string& table, const char* name, const char* signature,
                                 const char* fullHelp, const char* shortHelp);
std::string EditorWordsSelectSql(const std::string& table);
// Builds the word lists from the rows of the word query (name,
// description_, fulldescr, note, flag): the autocompletion list it returns,
// the keyword lists 1 to 3 and the tips.
const char* BuildEditorWordLists(CTable& rows);
// The keyword lists 1 (concepts), 2 (constants) and 3 (functions); empty
// until loaded.
const std::string& EditorWordList(int list);
int EditorWordCount();

void EditorOnNotify(HWND editor, const SCNotification* notification);
// kind: 1 dwell, 2 after an opening parenthesis; position -1: the caret.
void EditorShowCallTip(HWND editor, int kind, int position, bool full, bool clipboard);
void ShowEditorHelp(HWND editor);
extern const char* const kEditorHelpText;
void ShowAutoComplete(HWND editor, const char* list);
void EditorCompleteWord(HWND editor, const char* list);
int EditorFindText(HWND editor, const char* text, int* start, int* end, bool backward, int flags);
int EditorFindNext(HWND editor, const char* text, bool wrap, bool backward, int flags);

// How long the brace highlight stays (1000 ms; tests shorten it).
void SetEditorBraceDelay(unsigned milliseconds);
