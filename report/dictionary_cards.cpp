/*
 * Edits one dictionary row, a concept or a user function, in a modal card and writes it to the
 * database. CR_CardFrame owns the boxes, buttons and drawn labels and finds controls by id;
 * CR_DictionaryCard runs the common sequence of creating controls, loading or clearing the values,
 * checking the name, inserting and updating. The concrete cards supply the controls, the SQL and
 * the data exchange. Identity 0 means a row not stored yet, and m_kind selects which of the
 * alternative inputs is enabled and saved.
 */
#include "report/dictionary_cards.h"

#include <cstdio>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "report/enter_text.h"
#include "ui/controls/button/button.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"

namespace {

constexpr const char* kCardFrameTitle = "Пустое окно";
constexpr int kCardPictureEdit = 61;

std::string CardNumber(int32_t value)
{
    // The longest value, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// A text between single quotes' inside: apostrophes doubled.
std::string Quoted(const char* text)
{
    return SqlLiteralText(text ? text : "").GetText();
}

CString TrimmedText(const CString& text)
{
    CString t = text;
    t.TrimLeft();
    t.TrimRight();
    return t;
}

// Blanks runs inside a parameter become one.
std::string OneBlank(const std::string& text)
{
    // Leading blanks are never added, since the output is still empty, and at most one trailing
    // blank is left for the loop below to drop: "  a \t int " becomes "a int".
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

// Takes a declaration such as "f (a, b) IN m.dll" apart into the name "f", the parameters "a, b"
// and the library "m.dll". It answers false, with `out` untouched, when there is no opening
// parenthesis followed by a closing one.
bool SplitFunctionDeclaration(const char* text, FunctionDeclaration& out)
{
    const std::string s = text ? text : "";
    const size_t open = s.find('(');
    // The last closing parenthesis ends the list, so a parameter type with parentheses of its own
    // stays inside it.
    const size_t close = s.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    out.name = OneBlank(s.substr(0, open)).c_str();
    std::string parameters;
    size_t start = open + 1;
    // The closing parenthesis acts as the final comma. For "f(a,,b)" the pieces are "a", an empty
    // one that is dropped, and "b", giving "a, b"; "f()" yields one empty piece and so no
    // parameters.
    while (start <= close) {
        size_t comma = s.find(',', start);
        if (comma == std::string::npos || comma > close)
            comma = close;
        const std::string one = OneBlank(s.substr(start, comma - start));
        if (!one.empty())
            parameters += (parameters.empty() ? "" : ", ") + one;
        start = comma + 1;
    }
    out.parameters = parameters.c_str();
    std::string rest = OneBlank(s.substr(close + 1));
    // A library counts only after the word IN, in either letter case, with a blank and at least
    // one more character behind it. OneBlank has already removed leading blanks and turned tabs
    // into blanks, so fixed positions are enough. Other trailing text is dropped.
    if (rest.size() > 3 && (rest[0] == 'I' || rest[0] == 'i') && (rest[1] == 'N' || rest[1] == 'n') && rest[2] == ' ')
        rest = rest.substr(3);
    else
        rest.clear();
    out.library = rest.c_str();
    return true;
}

// The reverse of SplitFunctionDeclaration: "f", "a, b" and "m.dll" give "f (a, b) IN m.dll". A
// null or blank library leaves out the IN part, which splitting then reads back as an empty
// library.
CString JoinFunctionDeclaration(const char* name, const char* parameters, const char* library)
{
    CString declaration = CString(name) + " (" + parameters + ")";
    if (library && !CString(library).IsBlank())
        declaration += CString(" IN ") + library;
    return declaration;
}

// ---- the frame ----

CR_CardFrame::CR_CardFrame(CGWnd* parent)
    : CGDialog((RegisterDesignerTemplate(kTemplateId, kCardFrameTitle), kTemplateId), parent)
{}

// The window goes first, while the box and button objects in the members still exist; they are
// released only after this body has run.
CR_CardFrame::~CR_CardFrame()
{
    DestroyWindow();
}

// Runs the text editor modally on a copy, so `text` changes only when the user confirms with OK.
bool CR_CardFrame::EditText(CString& text)
{
    CR_EnterText editor(this);
    editor.m_text = text;
    editor.m_showChoose = false;
    if (editor.DoModal() != IDOK)
        return false;
    text = editor.m_text;
    return true;
}

// Passes a box's current text through the editor and back. False means that the card has no such
// box or that the user cancelled; the box then keeps its text.
bool CR_CardFrame::EditBoxText(int boxId)
{
    CCTextBox* box = Box(boxId);
    if (!box)
        return false;
    CString text = box->GetText();
    if (!EditText(text))
        return false;
    box->SetText(text, true);
    return true;
}

void CR_CardFrame::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    // The background has to come before the labels, which are drawn transparently over it.
    FillClientBackground(h);
    std::vector<DialogLabel> labels;
    for (const LabelEntry& label : m_labels)
        labels.push_back({label.text, label.place, label.points, label.bold});
    DrawDialogLabels(this, h, labels, true);
}

// The returned pointer is borrowed from m_boxes. It stays valid when the vector grows, because
// only the owning pointers move, not the box itself.
CCTextBox* CR_CardFrame::AddBox(int id, int x, int y, int width)
{
    m_boxes.push_back({id, MakeDialogTextBox(this, id, x, y, width)});
    return m_boxes.back().box.get();
}

void CR_CardFrame::AddEditorButton(int id, int x, int y, const char* tip)
{
    AddButton(id, MakeDialogButton(this, id, nullptr, tip, kCardPictureEdit, x, y, 23, 23));
}

CCButton* CR_CardFrame::AddButton(int id, std::unique_ptr<CCButton> button)
{
    m_buttons.push_back({id, std::move(button)});
    return m_buttons.back().button.get();
}

// Labels are not windows: they are only remembered here, 20 pixels high, and painted by OnDraw.
void CR_CardFrame::AddLabel(const char* text, int x, int y, int width, int points, bool bold)
{
    m_labels.push_back({text, RECT{x, y, x + width, y + 20}, points, bold});
}

void CR_CardFrame::AddRadio(int id, const char* caption, const char* tip, int x, int y, int height, int group)
{
    auto radio = MakeDialogRadio(this, id, caption, group, x, y, 150, height);
    if (tip)
        radio->SetTipText(tip);
    // Radios go into the same list as push buttons, so Button, SetRadio and MarkEnabled find them
    // by id.
    AddButton(id, std::move(radio));
}

void CR_CardFrame::SetRadio(int id, bool on)
{
    if (CCButton* button = Button(id))
        button->SetChecked(on ? 1 : 0);
}

bool CR_CardFrame::RadioOn(int id) const
{
    const CCButton* button = Button(id);
    return button && button->IsChecked();
}

// The id may name a box or a button, so both lists are tried; an unknown id does nothing.
void CR_CardFrame::MarkEnabled(int id, bool on)
{
    if (CCTextBox* box = Box(id))
        box->SetEnabledState(on);
    if (CCButton* button = Button(id))
        button->SetEnabledState(on);
}

// A box is looked up before a button, and an id that names neither counts as disabled.
bool CR_CardFrame::MarkedEnabled(int id) const
{
    if (const CCTextBox* box = Box(id))
        return box->IsEnabledState();
    const CCButton* button = Button(id);
    return button && button->IsEnabledState();
}

CCTextBox* CR_CardFrame::Box(int id) const
{
    for (const BoxEntry& entry : m_boxes)
        if (entry.id == id)
            return entry.box.get();
    return nullptr;
}

CCButton* CR_CardFrame::Button(int id) const
{
    for (const ButtonEntry& entry : m_buttons)
        if (entry.id == id)
            return entry.button.get();
    return nullptr;
}

// ---- the shared card ----

CR_DictionaryCard::CR_DictionaryCard(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder,
                                     int32_t copyFrom)
    : CR_CardFrame(parent),
      m_database(database),
      m_identity(identity),
      m_folder(folder),
      m_copyFrom(copyFrom)
{}

// Opens the card in a fixed order: the window is sized first, then controls are made, then values
// are loaded, and only after a successful load does the base class initialise the dialog.
BOOL CR_DictionaryCard::OnInitDialog()
{
    SetWindowTextA(m_hWnd, Title());
    PlaceDialog(m_hWnd, kWidth, kHeight);
    CreateControls();
    // Read after PlaceDialog, because the two bottom buttons are positioned from the right edge of
    // the final client area.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    AddButton(IDOK, MakeDialogButton(this, IDOK, "Ввод", "Подтвердить ввод данных", kPictureOk, client.right - 170, 220,
                                     75, 27));
    AddButton(IDCANCEL, MakeDialogButton(this, IDCANCEL, "Выход", "Закрыть окно (отказаться от ввода данных)",
                                         kPictureCancel, client.right - 90, 220, 80, 27));
    // A row that cannot be read closes the card before it is shown.
    bool loaded = m_database != nullptr;
    if (loaded) {
        // With both ids 0 the card starts empty. An own identity takes precedence over the row to
        // copy; when copying, m_identity stays 0, so OnOK inserts a new row instead of changing
        // the source.
        if (m_identity == 0 && m_copyFrom == 0)
            ClearTexts();
        else
            loaded = LoadRow(m_identity != 0 ? m_identity : m_copyFrom);
    }
    if (!loaded) {
        EndDialog(-1);
        return FALSE;
    }
    CGDialog::OnInitDialog();
    if (CCTextBox* name = Box(41001))
        ::SetFocus(name->m_hWnd);
    // FALSE tells Windows to keep the focus set here instead of moving it to the first control.
    return FALSE;
}

// Saves the card and closes it only on success; after a refused name or a failed statement it
// stays open with the user's input. A new row is first inserted with its folder alone, then filled
// by the same UPDATE that saves an existing row.
void CR_DictionaryCard::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (!m_database) {
        EndDialog(IDCANCEL);
        return;
    }
    // Has to run before any SQL is built, since the statements are put together from the values it
    // prepares.
    ComposeValues();
    const bool inserting = m_identity == 0;
    if (inserting) {
        // Only new rows are checked for a duplicate name. The cards make the name box read-only
        // for a stored row, so its name does not change there.
        CTable existing;
        if (!existing.CreateFromQuery(NameCheckSql().c_str(), m_database, nullptr, true))
            return;
        if (existing.GetRecCount() > 0) {
            MessageBoxA(m_hWnd,
                        "Карточка с указанным именем уже есть в базе данных.\nИзмените имя и попробуйте записать еще "
                        "раз.",
                        SaveCaption(), MB_OK | MB_ICONINFORMATION);
            return;
        }
        // The new row and its values are written together or not at all.
        if (!m_database->ExecuteSQL("BEGIN TRANSACTION"))
            return;
        CTable inserted;
        // The insert is expected to answer with a row whose first field is the new identity.
        // Without such a row the UPDATE would have no target, so the transaction is rolled back.
        if (!inserted.CreateFromQuery(InsertSql().c_str(), m_database, nullptr, true) || inserted.GetRecCount() < 1) {
            m_database->ExecuteSQL("ROLLBACK TRANSACTION");
            return;
        }
        inserted.BeginScan();
        CEvalValue id;
        inserted.GetFieldAsValue(0, &id);
        // Set before UpdateSql is called, because its WHERE clause uses m_identity.
        m_identity = id.GetInt();
    }
    CRecordset update(m_database);
    // An existing row is saved by the single UPDATE without a transaction of its own, so there is
    // nothing to commit in that case.
    const bool saved = update.ExecuteNoResult(UpdateSql().c_str(), "Ошибка записи карточки") &&
                       (!inserting || m_database->ExecuteSQL("COMMIT TRANSACTION"));
    if (!saved) {
        if (inserting) {
            m_database->ExecuteSQL("ROLLBACK TRANSACTION");
            // The inserted row is gone after the rollback. Going back to 0 makes the next OK check
            // the name and insert again, instead of updating an identity that no longer exists.
            m_identity = 0;
        }
        return;
    }
    EndDialog(IDOK);
}

// ---- the concept card ----

CR_EditConcept::CR_EditConcept(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder, int32_t copyFrom)
    : CR_DictionaryCard(parent, database, identity, folder, copyFrom)
{}

void CR_EditConcept::CreateControls()
{
    AddLabel("Имя", 10, 10, 150);
    AddBox(kNameId, 160, 7, 370);
    AddRadio(kFieldRadio, "Поле в базе", "Понятие ссылается на поле в контексте", 10, 40, 27);
    AddBox(kFieldId, 160, 39, 370);
    AddRadio(kExpressionRadio, "Выражение", "Понятие является выражением", 10, 70, 23);
    AddBox(kExpressionId, 160, 69, 345);
    AddEditorButton(kExpressionButton, 507, 69, "Ввод выраженея");
    AddRadio(kSqlRadio, "SQL выражение", "Понятие является SQL выражением", 10, 100, 23);
    AddBox(kSqlId, 160, 99, 345);
    AddEditorButton(kSqlButton, 507, 99, "Ввод SQL выражения");
    AddLabel("Имя результата", 10, 130, 150);
    AddBox(kResultId, 160, 129, 370);
    AddLabel("Начальное значение", 10, 160, 150);
    AddBox(kInitialId, 160, 159, 370);
    AddLabel("Комментарий", 10, 190, 150);
    AddBox(kCommentId, 160, 189, 345);
    AddEditorButton(kCommentButton, 507, 189, "Ввод комментария");
}

// Fills the card from the row `identity`, which may be the row to copy from, and leaves m_identity
// alone. False when the query fails or finds no row.
bool CR_EditConcept::LoadRow(int32_t identity)
{
    CTable row;
    const std::string sql = "SELECT name, e_type, fname, expr_, r_name, default_, note FROM " +
                            std::string(m_table.GetText()) + " WHERE identity_column=" + CardNumber(identity);
    if (!row.CreateFromQuery(sql.c_str(), m_database, nullptr, true) || row.GetRecCount() < 1)
        return false;
    row.BeginScan();
    auto text = [&](int column) {
        CString value = row.GetFieldText(column);
        value.TrimRight();
        return value;
    };
    CEvalValue type;
    row.GetFieldAsValue(1, &type);
    m_name = text(0);
    m_field = text(2);
    // One column, expr_, stores both kinds of expression. It is read into both members, and the
    // stored type then decides which of them is emptied.
    m_expression = text(3);
    m_sql = text(3);
    m_result = text(4);
    m_initial = text(5);
    m_comment = text(6);
    // The stored type numbers the kinds differently from m_kind: here 1 keeps the SQL text and 2
    // the expression, while m_kind uses 1 for the expression and 2 for SQL. UpdateSql therefore
    // passes m_kind through StoredType.
    switch (type.GetInt()) {
    case 0: m_expression.Empty(), m_sql.Empty(); break;
    case 1: m_field.Empty(), m_expression.Empty(); break;
    case 2: m_field.Empty(), m_sql.Empty(); break;
    default: break;
    }
    return true;
}

// Brings the radios and the enabled state of the inputs in line with m_kind. The texts are not
// touched, so a user can switch kinds back and forth without losing what was typed.
void CR_EditConcept::ApplyKind()
{
    SetRadio(kFieldRadio, m_kind == 0);
    SetRadio(kExpressionRadio, m_kind == 1);
    SetRadio(kSqlRadio, m_kind == 2);
    MarkEnabled(kFieldId, m_kind == 0);
    MarkEnabled(kExpressionId, m_kind == 1);
    MarkEnabled(kExpressionButton, m_kind == 1);
    MarkEnabled(kSqlId, m_kind == 2);
    MarkEnabled(kSqlButton, m_kind == 2);
}

void CR_EditConcept::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kFieldId, m_field);
    DDX_Text(dx, kExpressionId, m_expression);
    DDX_Text(dx, kSqlId, m_sql);
    DDX_Text(dx, kResultId, m_result);
    DDX_Text(dx, kInitialId, m_initial);
    DDX_Text(dx, kCommentId, m_comment);
    // Only the chosen kind's text survives a save; the members of the other two are emptied here,
    // while their boxes keep what was typed.
    if (dx->m_bSaveAndValidate) {
        if (m_kind != 0)
            m_field.Empty();
        if (m_kind != 1)
            m_expression.Empty();
        if (m_kind != 2)
            m_sql.Empty();
        return;
    }
    // The kind is derived from the loaded texts, SQL before expression. With both blank it is 0,
    // so an empty new card opens on the field choice.
    m_kind = !m_sql.IsBlank() ? 2 : !m_expression.IsBlank() ? 1 : 0;
    ApplyKind();
    // A stored concept keeps its name. A copy still has identity 0, so its name can be edited, and
    // it must be, as the name check in OnOK refuses one already in the table.
    if (CCTextBox* name = Box(kNameId))
        name->m_readOnly = m_identity != 0;
}

std::string CR_EditConcept::NameCheckSql() const
{
    return "SELECT identity_column FROM " + std::string(m_table.GetText()) + " WHERE name='" + Quoted(m_name) + "'";
}

std::string CR_EditConcept::InsertSql() const
{
    // Writes only the folder; the remaining columns follow from UpdateSql within the same
    // transaction.
    return "INSERT INTO " + std::string(m_table.GetText()) + " (parent) VALUES (" + CardNumber(m_folder) + ")";
}

std::string CR_EditConcept::UpdateSql() const
{
    // The flag is 1 only for a field concept that really names a field; a blank field name stores
    // 0.
    const int fieldFlag = m_kind == 0 && !m_field.IsBlank() ? 1 : 0;
    // Both expression kinds go back into the single expr_ column, and a field concept stores an
    // empty text there. The reference keeps the temporary result alive until the function returns.
    const CString& expression = m_kind == 1 ? m_expression : m_kind == 2 ? m_sql : CString();
    return "UPDATE " + std::string(m_table.GetText()) + " SET \t\tname\t\t= '" + Quoted(m_name) +
           "', \t\te_type\t= " + CardNumber(StoredType(m_kind)) + ",\t\tf_field\t= " + CardNumber(fieldFlag) +
           ",\t\tfname\t= '" + Quoted(m_field) + "',\t\texpr_\t= '" + Quoted(expression) + "',\t\tdefault_\t= '" +
           Quoted(m_initial) + "',\t\tnote\t\t= '" + Quoted(m_comment) +
           "' WHERE identity_column=" + CardNumber(m_identity);
}

BOOL CR_EditConcept::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A high word of 0 is a button click; other notifications, and ids not listed here, go on to
    // the shared card.
    if (HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
        case kFieldRadio: m_kind = 0, ApplyKind(); return TRUE;
        case kExpressionRadio: m_kind = 1, ApplyKind(); return TRUE;
        case kSqlRadio: m_kind = 2, ApplyKind(); return TRUE;
        case kExpressionButton: EditBoxText(kExpressionId); return TRUE;
        case kSqlButton: EditBoxText(kSqlId); return TRUE;
        case kCommentButton: EditBoxText(kCommentId); return TRUE;
        default: break;
        }
    }
    return CR_DictionaryCard::OnCommand(wParam, lParam);
}

// ---- the user-function card ----

CR_EditFunction::CR_EditFunction(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder, int32_t copyFrom)
    : CR_DictionaryCard(parent, database, identity, folder, copyFrom)
{}

void CR_EditFunction::CreateControls()
{
    AddLabel("Имя", 10, 10, 150);
    AddBox(kNameId, 160, 7, 370);
    AddLabel("Список параметров функции, через запятую. После имени каждого параметра", 10, 40, 520);
    AddLabel("может быть указан его тип.", 10, 65, 470);
    AddBox(kParametersId, 10, 90, 520);
    AddRadio(kLibraryRadio, "Имя DLL", "Имя DLL, в которой хранится функция", 10, 120, 27);
    AddBox(kLibraryId, 160, 119, 370);
    AddRadio(kTextRadio, "Текст", "Текст функции", 10, 150, 23);
    AddBox(kTextId, 160, 149, 345);
    AddEditorButton(kTextButton, 507, 149, "Ввод текста функции");
    AddLabel("Комментарий", 10, 180, 150);
    AddBox(kCommentId, 160, 179, 345);
    AddEditorButton(kCommentButton, 507, 179, "Ввод комментария");
}

// Rebuilds the name, parameters and library from the stored declaration in description_, not from
// separate columns. False when the query fails or finds no row.
bool CR_EditFunction::LoadRow(int32_t identity)
{
    CTable row;
    const std::string sql = "SELECT description_, text_, note, parent FROM blankovar_functions WHERE identity_column=" +
                            CardNumber(identity);
    if (!row.CreateFromQuery(sql.c_str(), m_database, nullptr, true) || row.GetRecCount() < 1)
        return false;
    row.BeginScan();
    CString declaration = row.GetFieldText(0);
    declaration.TrimRight();
    m_text = row.GetFieldText(1);
    m_comment = row.GetFieldText(2);
    m_comment.TrimRight();
    CEvalValue parent;
    row.GetFieldAsValue(3, &parent);
    // Replaces the folder given to the constructor, so a copied function is inserted into the
    // folder of its source.
    m_folder = parent.GetInt();
    FunctionDeclaration parts;
    if (SplitFunctionDeclaration(declaration, parts)) {
        m_name = parts.name;
        m_parameters = parts.parameters;
        m_library = parts.library;
    } else {
        // A declaration without a parameter list is taken whole as the name; the parameters and
        // the library stay as they were.
        m_name = declaration;
    }
    return true;
}

void CR_EditFunction::ApplyKind()
{
    SetRadio(kLibraryRadio, m_kind == 0);
    SetRadio(kTextRadio, m_kind == 1);
    MarkEnabled(kLibraryId, m_kind == 0);
    MarkEnabled(kTextId, m_kind == 1);
    MarkEnabled(kTextButton, m_kind == 1);
}

void CR_EditFunction::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kParametersId, m_parameters);
    DDX_Text(dx, kTextId, m_text);
    DDX_Text(dx, kLibraryId, m_library);
    DDX_Text(dx, kCommentId, m_comment);
    // A function has either a library or a text. The one not chosen is emptied before
    // ComposeValues runs, so a text function gets no IN part in its declaration.
    if (dx->m_bSaveAndValidate) {
        if (m_kind == 0)
            m_text.Empty();
        else
            m_library.Empty();
        return;
    }
    // A library name found in the declaration selects the DLL choice; otherwise, and on an empty
    // new card, the text choice is on.
    m_kind = m_library.IsBlank() ? 1 : 0;
    ApplyKind();
    if (CCTextBox* name = Box(kNameId))
        name->m_readOnly = m_identity != 0;
}

// Trims the inputs first and then joins them, so that neither the declaration nor the name
// compared in NameCheckSql carries outer blanks.
void CR_EditFunction::ComposeValues()
{
    m_name = TrimmedText(m_name);
    m_parameters = TrimmedText(m_parameters);
    m_library = TrimmedText(m_library);
    m_text = TrimmedText(m_text);
    m_comment = TrimmedText(m_comment);
    m_declaration = JoinFunctionDeclaration(m_name, m_parameters, m_library);
}

std::string CR_EditFunction::NameCheckSql() const
{
    return "SELECT identity_column FROM blankovar_functions WHERE name='" + Quoted(m_name) + "'";
}

std::string CR_EditFunction::InsertSql() const
{
    return "INSERT INTO blankovar_functions (parent) VALUES (" + CardNumber(m_folder) + ")";
}

// The name is stored twice, alone in its own column for the duplicate check and inside the
// declaration in description_, which LoadRow reads. Both have to be written together to stay in
// step.
std::string CR_EditFunction::UpdateSql() const
{
    return "UPDATE blankovar_functions SET \t\tname\t\t= '" + Quoted(m_name) + "', \t\tdescription_= '" +
           Quoted(m_declaration) + "', \t\ttext_\t\t= '" + Quoted(m_text) + "', \t\tnote\t\t= '" + Quoted(m_comment) +
           "' WHERE identity_column=" + CardNumber(m_identity);
}

BOOL CR_EditFunction::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only clicks are handled here. The radios change m_kind and refresh the inputs; nothing is
    // emptied until the card is saved.
    if (HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
        case kLibraryRadio: m_kind = 0, ApplyKind(); return TRUE;
        case kTextRadio: m_kind = 1, ApplyKind(); return TRUE;
        case kTextButton: EditBoxText(kTextId); return TRUE;
        case kCommentButton: EditBoxText(kCommentId); return TRUE;
        default: break;
        }
    }
    return CR_DictionaryCard::OnCommand(wParam, lParam);
}
