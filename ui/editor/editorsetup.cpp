// Creating and setting up the code editor: lexer, keyword lists, styles,
// folding, call-tip and autocompletion settings.
#include "ui/editor/editorsetup.h"
#include "ui/editor/scisend.h"

#include "core/base/process.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/muldiv.h"
#include "ui/editor/editor.h"

#include <cstring>

// The index is the list number sent with SCI_SETKEYWORDS. Lists 1 to 3 are null because
// SetupEditorKeywords takes them from EditorWordList. Neighbouring literals are joined as they
// stand, so each piece but the last of a list must end in a blank, or two keywords would fuse into
// one. A new list needs a larger array size and a larger bound in the loop that sends them.
const char* const kEditorKeywords[11] = {
    "if begin end else while return break breakpoint continue продолжить public function функция local локальная "
    "concept понятие constant константа object объект sqlerror iif если точкаостановки try catch throw попытка "
    "исключение прерывание",
    nullptr,
    nullptr,
    nullptr,
    "и или and or not xor true false",
    "add external procedure all public alter file raiserror fillfactor read any for readtext as foreign reconfigure "
    "asc freetext references authorization freetexttable replication backup restore begin restrict between function "
    "return break goto revert browse grant revoke group right having rollback cascade holdlock rowcount case identity "
    "rowguidcol check identity_insert rule checkpoint identitycol save close if schema clustered in securityaudit "
    "coalesce index collate semantickeyphrasetable column semanticsimilaritydetailstable commit intersect "
    "semanticsimilaritytable compute session_user constraint is set contains setuser containstable key shutdown "
    "continue kill some statistics create like system_user cross lineno table current load tablesample current_date "
    "textsize current_time national then current_timestamp nocheck to current_user nonclustered cursor tran database "
    "transaction dbcc nullif trigger deallocate of truncate declare off default offsets tsequal on deny open unique "
    "desc opendatasource unpivot disk openquery openrowset updatetext distributed openxml use double user dump "
    "varying else view end over waitfor errlvl percent when escape pivot except plan while exec precision execute "
    "primary within group print writetext exit proc",
    "bulk insert delete from merge select top update where with option values fetch full outer inner join left union "
    "distinct drop order by into",
    "datetimeoffset datetime smalldatetime date time float real decimal money smallmoney bigint int smallint tinyint "
    "bit ntext text image timestamp uniqueidentifier nvarchar nchar varchar char varbinary binary",
    "opendatasource openrowset openquery openxml avg min sum count max @@datefirst @@options @@dbts @@remserver "
    "@@langid @@servername @@language @@servicename @@lock_timeout @@spid @@max_connections @@textsize "
    "@@max_precision @@version @@nestlevel cast convert try_convert @@cursor_rows @@fetch_status datalength "
    "ident_seed ident_current identity ident_incr sysdatetime sysdatetimeoffset sysutcdatetime current_timestamp "
    "getdate getutcdate datename datepart day month year datefromparts datetimefromparts datetimeoffsetfromparts "
    "smalldatetimefromparts timefromparts datediff dateadd eomonth switchoffset todatetimeoffset isdate choose iif "
    "abs degrees rand acos exp round asin floor sign atan log sin atn2 log10 sqrt ceiling pi square cos power tan cot "
    "radians ascii ltrim soundex char nchar space charindex patindex str concat quotename stuff difference replace "
    "substring format replicate unicode left reverse upper len right lower rtrim isnull isnumeric newid update",
    "and or not xor all and any between exists in like not or some null",
    "__sql sqlaggregate",
};

namespace {

// One style's look. A size of 0 and a null font send nothing, so the style keeps what it took over
// from the default style; both colours, bold and italic are sent for each row.
struct StyleRow {
    int style;
    COLORREF fore;
    COLORREF back;
    bool bold;
    bool italic;
    int size;  // 0: the default's
    const char* font;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The rows are applied on top of the default style, so a style without a row looks like plain
// text. Styles 4 and 5 are also the ones that InString in editornotify.cpp tests, so renumbering
// them here means changing it there.
const StyleRow kStyles[] = {
    {1, RGB(0, 128, 0), kWhite, false, false, 0, nullptr},
    {2, RGB(0, 128, 0), kWhite, false, false, 0, nullptr},
    {21, RGB(0, 128, 0), kWhite, false, false, 0, nullptr},
    {3, kBlack, kWhite, false, false, 0, nullptr},
    {7, kBlack, kWhite, false, false, 0, nullptr},
    {10, kBlack, kWhite, true, false, 0, nullptr},
    {23, kBlack, kWhite, false, false, 0, nullptr},
    {30, kBlack, kWhite, true, false, 0, nullptr},
    {4, RGB(255, 0, 0), kWhite, false, false, 0, nullptr},
    {5, RGB(255, 0, 0), kWhite, false, false, 0, nullptr},
    {24, RGB(255, 0, 0), kWhite, false, false, 0, nullptr},
    {6, RGB(0, 0, 128), kWhite, true, false, 0, nullptr},
    {8, RGB(255, 0, 255), kWhite, true, false, 0, nullptr},
    {9, RGB(0, 0, 240), kWhite, true, false, 0, nullptr},
    {11, RGB(128, 0, 128), kWhite, true, false, 0, nullptr},
    {31, RGB(128, 0, 128), kWhite, true, false, 0, nullptr},
    {12, RGB(0, 0, 127), kWhite, true, false, 0, nullptr},
    {40, RGB(0, 0, 127), RGB(220, 255, 220), true, true, 0, nullptr},
    {41, RGB(0, 0, 127), RGB(220, 255, 220), true, true, 0, nullptr},
    {25, RGB(96, 96, 96), kWhite, true, false, 0, nullptr},
    {26, RGB(236, 72, 236), kWhite, true, false, 0, nullptr},
    {27, RGB(0, 90, 97), kWhite, false, false, 0, nullptr},
    {28, RGB(37, 164, 182), kWhite, true, false, 0, nullptr},
    {29, RGB(73, 65, 243), kWhite, true, false, 0, nullptr},
    {STYLE_LINENUMBER, kBlack, RGB(208, 208, 208), false, false, 8, "Arial"},
    {STYLE_BRACELIGHT, RGB(0, 0, 128), RGB(208, 208, 208), true, false, 9, "Courier New"},
    {STYLE_BRACEBAD, kWhite, RGB(255, 0, 0), true, false, 9, "Courier New"},
    {STYLE_CALLTIP, RGB(0, 0, 128), kWhite, false, false, 8, "Courier New"},
};

// The screen width of four blanks in 8-point Courier New.
int CallTipTabWidth()
{
    HDC screen = GetDC(nullptr);
    // Turns points into pixels: at 96 dots per inch, 8 * 96 / 72 is 10.67, which MulDiv rounds to
    // 11. The minus sign asks for a font by character height and not by cell height.
    int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size{};
    GetTextExtentPoint32A(screen, "    ", 4, &size);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first. The screen context is shared and has to be released as well.
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    // The width holds for the font and size in the STYLE_CALLTIP row above; a change there needs
    // the same change here.
    return size.cx;
}

}  // namespace

// Returns null if the classes cannot be registered or the window cannot be created. The window
// starts at zero size, so the caller has to place it. For a child window the menu argument carries
// the control id, which later goes out with the editor's notifications.
HWND CreateEditorWindow(HWND parent, int id, bool lineNumbers)
{
    if (!RegisterEditorClass())
        return nullptr;
    HWND editor = CreateWindowExA(0, "Scintilla", "без имени",
                                  WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 0, 0, 0, parent,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), GetInstanceHandle(), nullptr);
    if (!editor)
        return nullptr;
    // The window is created without WS_VISIBLE and shown after the setup, so it does not appear
    // half configured.
    SetupEditor(editor, lineNumbers);
    ShowWindow(editor, SW_SHOW);
    return editor;
}

// Folding comes first because that step selects the lexer, and the keyword lists and styles of the
// second step are meant for that lexer.
void SetupEditor(HWND editor, bool lineNumbers)
{
    SetupEditorFolding(editor);
    SetupEditorKeywords(editor, lineNumbers);
}

void SetupEditorFolding(HWND editor)
{
    Sci(editor, SCI_SETLEXER, kLexerTavro);
    // Seven bits allow style numbers up to 127. Five would end at 31 and leave no room for styles
    // 40 and 41.
    Sci(editor, SCI_SETSTYLEBITS, 7);
    // Lexer properties are passed as text, so switches too are written as "1" and "0".
    Sci(editor, SCI_SETPROPERTY, reinterpret_cast<WPARAM>("fold"), reinterpret_cast<LPARAM>("1"));
    Sci(editor, SCI_SETPROPERTY, reinterpret_cast<WPARAM>("fold.compact"), reinterpret_cast<LPARAM>("0"));
    Sci(editor, SCI_SETPROPERTY, reinterpret_cast<WPARAM>("fold.comment"), reinterpret_cast<LPARAM>("1"));
    Sci(editor, SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
    // The folder mask makes this the fold margin. Together with the automatic click folding set
    // below, it makes a click here fold the line in MouseDown instead of notifying the parent.
    Sci(editor, SCI_SETMARGINMASKN, 1, static_cast<LPARAM>(SC_MASK_FOLDERS));
    Sci(editor, SCI_SETMARGINWIDTHN, 1, 20);
    Sci(editor, SCI_SETMARGINCURSORN, 1, SC_CURSORARROW);
    Sci(editor, SCI_SETMARGINSENSITIVEN, 1, 1);
    // Pairs of a marker number and its shape. The seven together draw the fold tree: boxes for the
    // headers, with lines and corners for the lines inside a fold.
    const int markers[7][2] = {
        {SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS},
        {SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS},
        {SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED},
        {SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNERCURVE},
        {SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED},
        {SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE},
        {SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNERCURVE},
    };
    for (const auto& m : markers) {
        Sci(editor, SCI_MARKERDEFINE, m[0], m[1]);
        Sci(editor, SCI_MARKERSETFORE, m[0], RGB(255, 255, 255));
        Sci(editor, SCI_MARKERSETBACK, m[0], RGB(0, 0, 128));
    }
    Sci(editor, SCI_SETFOLDFLAGS, SC_FOLDFLAG_LINEAFTER_CONTRACTED);
    Sci(editor, SCI_SETAUTOMATICFOLD, SC_AUTOMATICFOLD_SHOW | SC_AUTOMATICFOLD_CLICK | SC_AUTOMATICFOLD_CHANGE);
}

// Sets colours always, but size and font only when given: a size of 0 or less and a null or empty
// font leave the style's present value. Bold and italic are not touched.
void EditorSetStyle(HWND editor, int style, COLORREF fore, COLORREF back, int size, const char* font)
{
    Sci(editor, SCI_STYLESETFORE, style, static_cast<LPARAM>(fore));
    Sci(editor, SCI_STYLESETBACK, style, static_cast<LPARAM>(back));
    if (size > 0)
        Sci(editor, SCI_STYLESETSIZE, style, size);
    if (font && *font)
        Sci(editor, SCI_STYLESETFONT, style, reinterpret_cast<LPARAM>(font));
}

void SetupEditorKeywords(HWND editor, bool lineNumbers)
{
    // The order matters: SCI_STYLECLEARALL copies the default style to all others, so the default
    // has to be complete before it, and the rows of kStyles have to follow it or they would be
    // wiped out.
    EditorSetStyle(editor, STYLE_DEFAULT, kBlack, kWhite, 9, "Courier New");
    Sci(editor, SCI_STYLECLEARALL);
    for (int list = 0; list < 11; ++list) {
        const char* words = kEditorKeywords[list];
        if (list >= 1 && list <= 3) {
            const std::string& loaded = EditorWordList(list);
            // An empty list is skipped, so the editor keeps the words it already has for that
            // number and is not handed the null from the table.
            if (loaded.empty())
                continue;
            words = loaded.c_str();
        }
        Sci(editor, SCI_SETKEYWORDS, list, reinterpret_cast<LPARAM>(words));
    }
    for (const StyleRow& row : kStyles) {
        EditorSetStyle(editor, row.style, row.fore, row.back, row.size, row.font);
        Sci(editor, SCI_STYLESETBOLD, row.style, row.bold);
        Sci(editor, SCI_STYLESETITALIC, row.style, row.italic);
    }
    Sci(editor, SCI_CALLTIPSETFORE, kBlack);
    // Makes call tips use STYLE_CALLTIP and gives the tab width in pixels. The help text lines up
    // its columns with tabs, so they depend on this value.
    Sci(editor, SCI_CALLTIPUSESTYLE, CallTipTabWidth());
    Sci(editor, SCI_CALLTIPSETFOREHLT, kBlack);
    if (lineNumbers)
        Sci(editor, SCI_SETMARGINWIDTHN, 0, 40);
    Sci(editor, SCI_SETTABWIDTH, 4);
    Sci(editor, SCI_AUTOCSETIGNORECASE, 1);
    // Typing one of these characters while the list is open accepts the selected entry and then
    // adds the character, so '(' completes a function name and opens its arguments.
    Sci(editor, SCI_AUTOCSETFILLUPS, 0, reinterpret_cast<LPARAM>("([. "));
    // A list with a single entry is still shown and waits for the user, instead of being inserted
    // at once.
    Sci(editor, SCI_AUTOCSETCHOOSESINGLE, 0);
    // In milliseconds: a tip for the word under the mouse is asked for after half a second of
    // rest.
    Sci(editor, SCI_SETMOUSEDWELLTIME, 500);
    Sci(editor, SCI_SETMODEVENTMASK, 0x11E3);
}

// Meant to be called twice: without a buffer it returns the size to allocate, closing zero
// included, so 11 for a text of 10 characters. With a buffer it returns the size passed in, not
// the number of characters copied.
int EditorGetText(HWND editor, char* buffer, int size)
{
    if (!buffer)
        return static_cast<int>(Sci(editor, SCI_GETLENGTH)) + 1;
    Sci(editor, SCI_GETTEXT, size, reinterpret_cast<LPARAM>(buffer));
    return size;
}
