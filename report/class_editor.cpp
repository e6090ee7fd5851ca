/*
 * Runs the dialog that edits one class description: its name, base class or source query,
 * connection, comment, methods and properties. Opening loads the stored class into m_class, copies
 * its texts into the dialog's fields and builds a tree whose member items point at entries of
 * m_members. Selecting an item commits the edits of the member left behind and shows the new one,
 * so m_current, m_currentItem and m_memberChanged must stay in step with the tree. These edits
 * change m_class in memory; the database is written through Save in OnOK, which commits the last
 * member first. The chosen base class feeds the override menu of the add button, which is rebuilt
 * after a base is chosen and after an override is added or deleted.
 */
#include "report/class_editor.h"

#include <cstdio>
#include <string>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/stdctrls.h"
#include "report/dialog_frame.h"
#include "report/find_replace.h"
#include "report/tree_items.h"
#include "script/classes.h"
#include "script/evaluate.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/dc.h"
#include "ui/framework/ddx.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"

namespace {

// The tree's root is the class by its name; a class not named yet is shown
// as a new one rather than as a bare picture.
const char* RootLabel(const char* name)
{
    // A null pointer ends the loop at once. Leading spaces are skipped for the test alone: "
    // Order" is returned whole, with its spaces.
    for (const char* p = name; p && *p; ++p)
        if (*p != ' ')
            return name;
    // Reached for null, for an empty string and for a string of nothing but spaces.
    return "Новый класс";
}

constexpr int kClassImageStrip = 149;
constexpr const char* kClassEditorTitle = "Карточка описания класса объектов";
// These prefixes tag the text attached to an override menu entry: RebuildOverrideMenu writes them
// and OnNotify strips them to tell a method from a property. Neither may be the beginning of the
// other, or OnNotify could take the wrong branch.
constexpr const char* kOverrideMethod = "METHOD";
constexpr const char* kOverrideProperty = "PROPERTY";

// The method of a class whose declared name is `name`, ignoring case.
CScriptFunction* MethodNamed(const CEvalClass* cls, const CString& name)
{
    // Callers may pass a null class, such as the m_base of a class without a base, and simply get
    // no match.
    if (!cls || name.IsEmpty())
        return nullptr;
    for (const auto& [key, method] : cls->m_methods)
        if (method->exportName.CompareNoCase(name) == 0)
            return method.get();
    return nullptr;
}

// The name a method declaration declares; empty when it does not parse.
CString DeclaredName(const char* declaration)
{
    // Parsing into a scratch object yields the name without adding anything to a class, so a
    // declaration can be tested before m_class is changed.
    CScriptFunction probe;
    probe.ParseDeclaration(declaration);
    return probe.exportName;
}

CString Trimmed(const CString& text)
{
    CString out = text;
    out.TrimLeft();
    out.TrimRight();
    return out;
}

}  // namespace

// An identity of 0 stands for a class that is not stored yet. The folder is just kept until OnOK
// hands it to Save.
CR_EditClass::CR_EditClass(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder)
    : CR_CardFrame(parent),
      m_database(database),
      m_identity(identity),
      m_folder(folder)
{}

// The window goes first because the tree still refers to the image list. A tree view does not free
// a list given to it by TVM_SETIMAGELIST, so the list is destroyed here.
CR_EditClass::~CR_EditClass()
{
    DestroyWindow();
    if (m_treeImages)
        ImageList_Destroy(m_treeImages);
}

// Once LoadClass has made the class, its own identity is returned; m_identity keeps the value
// passed at construction, by which LoadClass and OnOK tell a new class from a stored one.
int32_t CR_EditClass::Identity() const
{
    return m_class ? m_class->m_identity : m_identity;
}

// The combos and the tree are filled last, because filling them needs both the controls and the
// loaded class.
BOOL CR_EditClass::OnInitDialog()
{
    SetWindowTextA(m_hWnd, kClassEditorTitle);
    PlaceDialog(m_hWnd, kWidth, kHeight);
    CreateControls();
    // An existing class whose row cannot be read is not opened: saving the
    // empty class would overwrite the stored one.
    if (!LoadClass()) {
        // The value -1 differs from IDOK and IDCANCEL, so a failed load can be told from a
        // cancelled edit.
        EndDialog(-1);
        return FALSE;
    }
    m_name = m_class->m_name;
    // When the base did not resolve to an object, the stored name is shown instead, so the user
    // still sees which base was recorded.
    m_baseName = m_class->m_base ? m_class->m_base->m_name : m_class->m_baseName;
    m_query = m_class->m_mainQuery;
    m_comment = m_class->m_note;
    m_connection = m_class->m_connectionName;
    m_connection.TrimRight();
    // Mode 0 builds the class on a base class, mode 1 on a query. The stored query decides, so a
    // class with neither opens in mode 0.
    m_mode = m_query.IsBlank() ? 0 : 1;
    for (const PickerEntry& entry : DialogHost().PickerList(8))
        AddComboRow(*m_connectionBox, entry.text);
    // The empty row lets the user choose no connection.
    AddComboRow(*m_connectionBox, "");
    FillClassCombos();
    FillMemberTree();
    // The fields and combo rows are ready by now, so a data exchange started by the base handler
    // can find the names in their lists.
    CGDialog::OnInitDialog();
    if (CCTextBox* name = Box(kNameId))
        ::SetFocus(name->m_hWnd);
    // FALSE tells Windows that the focus has been set here; TRUE would let the system move it to
    // its default control.
    return FALSE;
}

// The objects are built in order of dependence: the library refers to the evaluator and the class
// to the library. The result is false when a stored class cannot be read, and also when there is
// no database to read it from.
bool CR_EditClass::LoadClass()
{
    m_evaluator = std::make_unique<CEvaluate>();
    m_evaluator->m_database = m_database;
    m_library = std::make_unique<CClassLibrary>(*m_evaluator);
    // Setting a base class does not copy its members into the edited class,
    // and no class's own connection is opened.
    m_library->m_connect = false;
    m_library->m_copyMembers = false;
    m_class = std::make_unique<CEvalClass>(m_library.get());
    m_class->m_identity = m_identity;
    // A new class has no row to read, so it starts empty and succeeds even without a database.
    if (m_identity == 0)
        return true;
    return m_database && m_class->Load(m_database);
}

void CR_EditClass::FillClassCombos()
{
    char sql[160];
    // The edited class is left out by its identity, so the list does not offer it as its own base.
    // Longer loops, through other classes, are caught in RebuildOverrideMenu.
    std::snprintf(sql, sizeof sql,
                  "SELECT name FROM blankovar_classes WHERE identity_column<>%d AND folder = 0 ORDER BY name",
                  m_identity);
    CTable names;
    if (m_database && names.CreateFromQuery(sql, m_database, nullptr, true)) {
        for (names.BeginScan(); names.GetRecNo() < names.GetRecCount(); names.Skip(1)) {
            // FindStringExact in ShowMember compares whole rows, so a padded "Order   " would not
            // be found when looking for "Order".
            const CString name = Trimmed(names.GetFieldText(0));
            AddComboRow(*m_baseBox, name);
            AddComboRow(*m_propertyClassBox, name);
        }
    }
    // The blank base row makes RebuildOverrideMenu drop the base; the blank class row makes
    // CommitMember store a property without a class.
    AddComboRow(*m_baseBox, "");
    AddComboRow(*m_propertyClassBox, "");
}

// The last argument of AddRadio separates the sets: 0 for the source of the class, 1 for the
// source of a property, 2 for the kind of a method. The state of each set is kept by ApplyMode,
// ApplyPropertySource and ApplyMethodKind in turn, so a radio added here has to be added there
// too.
void CR_EditClass::CreateControls()
{
    AddLabel("Имя класса", 10, 10, 150);
    AddBox(kNameId, 160, 9, 570);
    AddRadio(kBaseRadio, "Базовый класс", "Класс, на базе которого строится этот класс", 10, 40, 23, 0);
    m_baseBox = MakeDialogCombo(this, kBaseId, 160, 40, 570, 23);
    AddRadio(kQueryRadio, "Запрос к базе",
             "Текст запроса с базе данных, на основании#результата которого, строится этот класс", 10, 70, 23, 0);
    AddBox(kQueryId, 160, 70, 545);
    AddEditorButton(kQueryButton, 707, 70, "Ввод текста запроса");
    AddLabel("Соединение: ", 10, 100, 150);
    m_connectionBox = MakeDialogCombo(this, kConnectionId, 160, 99, 570, 23);
    AddLabel("Комментарий", 10, 130, 150);
    AddBox(kCommentId, 160, 129, 545);
    AddEditorButton(kCommentButton, 707, 129, "Ввод комментария");

    CCButton* add =
        AddButton(kAddId, MakeDialogButton(this, kAddId, nullptr, "Добавить свойство / метод", 29, 10, 165, 38, 23));
    // A click on the button itself goes to OnAddMember, which asks for a new member; the drop-down
    // part carries the override menu, whose choice arrives in OnNotify.
    add->SetDropDownPart(true);
    add->SetDropDownWidth(15);
    CCButton* remove = AddButton(
        kDeleteId, MakeDialogButton(this, kDeleteId, nullptr, "Удалить свойство / метод", 30, 53, 165, 23, 23));
    remove->SetDisabledPicture(97);

    // TVS_SHOWSELALWAYS keeps the selected member marked while the focus is in the boxes on the
    // right, so the user can see which member is being edited.
    m_tree = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS,
                             10, 195, 300, 340, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kTreeId)),
                             nullptr, nullptr);
    if (m_tree)
        SendMessageA(m_tree, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont(8)), FALSE);
    // If the strip cannot be loaded, the tree is simply left without an image list and still works
    // by its texts.
    m_images = std::make_unique<CGImageList>();
    if (m_images->LoadBitmapStrip(nullptr, kClassImageStrip, 17, 17, RGB(255, 0, 255), 0))
        if (HBITMAP strip = m_images->GetStripBitmap(kClassImageStrip))
            m_treeImages = ImageList_CreateFromBitmap(strip, 17, 17, RGB(255, 0, 255));
    if (m_tree && m_treeImages)
        SendMessageA(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_treeImages));

    AddLabel("Свойство:", 320, 200, 150, 10, true);
    AddLabel("Имя свойства", 320, 230, 150);
    AddBox(kPropertyNameId, 470, 229, 260);
    AddRadio(kNoSourceRadio, "Нет источника",
             "Свойство не использует источник значений.#Система автоматически не вычисляет значение свойства.", 320,
             260, 23, 1);
    AddRadio(kFieldRadio, "Поле данных",
             "Свойство связано с полем источника данных класса. Система автоматически#вычисляет значение свойства при "
             "перемещении по записям источника данных.",
             320, 290, 23, 1);
    AddBox(kFieldId, 470, 290, 260);
    AddRadio(kExpressionRadio, "Выражение",
             "Свойство связано с выражением. Система автоматически вычисляет значение#свойства при изменении составных "
             "частей выражения.",
             320, 320, 23, 1);
    AddBox(kExpressionId, 470, 320, 235);
    AddEditorButton(kExpressionButton, 707, 320, "Ввод выражения");
    AddLabel("Имя класса", 320, 350, 150);
    m_propertyClassBox = MakeDialogCombo(this, kPropertyClassId, 470, 349, 260, 23);
    AddLabel("Начальное значение", 320, 380, 150);
    AddBox(kInitialId, 470, 379, 260);

    AddLabel("Метод:", 320, 410, 150, 10, true);
    AddLabel("Имя метода", 320, 440, 150);
    AddBox(kMethodId, 470, 439, 260);
    AddRadio(kDllRadio, "Имя DLL", "Метод находится во внешней DLL.", 320, 470, 23, 2);
    AddBox(kDllId, 470, 469, 260);
    AddRadio(kMethodTextRadio, "Текст метода", "Метод является функцией на внутреннем языке.", 320, 500, 23, 2);
    AddBox(kMethodTextId, 470, 500, 235);
    AddEditorButton(kMethodTextButton, 707, 500, "Ввод текста метода");

    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The buttons hang on the lower right corner with a margin of 10. For a client width of 740,
    // Save spans 535 to 640 and Cancel 645 to 730, which leaves a gap of 5 between them.
    AddButton(IDOK, MakeDialogButton(this, IDOK, "Сохранить", "Сохранить изменения", kPictureOk, client.right - 205,
                                     client.bottom - 37, 105, 27));
    AddButton(IDCANCEL, MakeDialogButton(this, IDCANCEL, "Отмена", "Отменить изменения", kPictureCancel,
                                         client.right - 95, client.bottom - 37, 85, 27));
}

void CR_EditClass::OnDraw(CGDC* dc, const RECT& client, const RECT& update)
{
    CR_CardFrame::OnDraw(dc, client, update);
    if (!dc)
        return;
    // The horizontal separator under the class's texts and the vertical one
    // between the tree and the member groups.
    const RECT across{10, 160, 740, 163};
    // The top, 162, lies inside the 160 to 163 band of the horizontal line, so the two separators
    // join without a gap.
    const RECT down{315, 162, 318, 540};
    DrawBorder(dc->GetSafeHdc(), &across, 6);
    DrawBorder(dc->GetSafeHdc(), &down, 6);
}

void CR_EditClass::DoDataExchange(void* context)
{
    auto* dx = static_cast<CGDataExchange*>(context);
    // Before the fields are shown, the source that the mode does not use is emptied, so that the
    // base name and the query are not both on screen.
    if (!dx->m_bSaveAndValidate) {
        if (m_mode == 0)
            m_query.Empty();
        else
            m_baseName.Empty();
    }
    DDX_Text(dx, kNameId, m_name);
    DDX_Text(dx, kQueryId, m_query);
    DDX_Text(dx, kCommentId, m_comment);
    DDX_CBString(dx, kBaseId, m_baseName);
    DDX_CBString(dx, kConnectionId, m_connection);
    // On the way back m_mode stays as the radios set it, because OnOK uses it to choose between
    // the base and the query.
    if (dx->m_bSaveAndValidate)
        return;
    // The mode is worked out again from the query shown: mode 1 with a blank query falls back to
    // mode 0, and the base combo is enabled.
    m_mode = m_query.IsBlank() ? 0 : 1;
    ApplyMode();
    // This has to follow the exchange of kBaseId, because RebuildOverrideMenu reads the base name
    // from the combo and not from m_baseName.
    if (!m_baseName.IsBlank())
        RebuildOverrideMenu();
}

// Only the controls are switched here. The text of the other source stays in place, so the user
// can switch back without retyping; OnOK drops the unused one.
void CR_EditClass::ApplyMode()
{
    SetRadio(kBaseRadio, m_mode == 0);
    SetRadio(kQueryRadio, m_mode == 1);
    if (m_baseBox) {
        m_baseBox->SetEnabledState(m_mode == 0);
        m_baseBox->m_readOnly = m_mode != 0;
    }
    MarkEnabled(kQueryId, m_mode == 1);
    MarkEnabled(kQueryButton, m_mode == 1);
}

// Takes the id of the chosen radio, or 0 for no property, which matches none of them and so clears
// the set and disables the boxes. The initial value is not touched, as it does not depend on the
// source.
void CR_EditClass::ApplyPropertySource(int radio)
{
    for (int id : {kNoSourceRadio, kFieldRadio, kExpressionRadio})
        SetRadio(id, id == radio);
    MarkEnabled(kFieldId, radio == kFieldRadio);
    MarkEnabled(kExpressionId, radio == kExpressionRadio);
    MarkEnabled(kExpressionButton, radio == kExpressionRadio);
}

// As with property sources, 0 means that no method is shown and turns both kinds off.
void CR_EditClass::ApplyMethodKind(int radio)
{
    SetRadio(kDllRadio, radio == kDllRadio);
    SetRadio(kMethodTextRadio, radio == kMethodTextRadio);
    MarkEnabled(kDllId, radio == kDllRadio);
    MarkEnabled(kMethodTextId, radio == kMethodTextRadio);
    MarkEnabled(kMethodTextButton, radio == kMethodTextRadio);
}

// ---- the member tree ----

HTREEITEM CR_EditClass::InsertItem(HTREEITEM parent, const char* text, int picture, Member* member)
{
    // The address of the member entry goes into lParam, where ItemMember reads it back. The entry
    // must therefore stay at that address as long as the item exists; the root and the two folders
    // carry null.
    TVINSERTSTRUCTA in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = picture;
    in.item.iSelectedImage = picture;
    in.item.lParam = reinterpret_cast<LPARAM>(member);
    return reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

// The picture tells two things at once: whether the property has a class, and whether it is
// inherited or the class's own. It has to be worked out again when either changes, as CommitMember
// does.
int CR_EditClass::PropertyPicture(const CEvalClassProperty* property) const
{
    const bool withClass = !property->className.IsBlank();
    if (m_class->IsInherited(property))
        return withClass ? kPictureInheritedClassProperty : kPictureInheritedPlainProperty;
    return withClass ? kPictureClassProperty : kPicturePlainProperty;
}

void CR_EditClass::FillMemberTree()
{
    if (!m_tree)
        return;
    // Deleting items can raise selection notices. With m_current cleared, CommitMember has nothing
    // to write, and with the items deleted before m_members is emptied, no item is left pointing
    // at a dead entry.
    m_current = nullptr;
    m_currentItem = nullptr;
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    m_members.clear();
    m_root = InsertItem(TVI_ROOT, RootLabel(m_class ? m_class->m_name.GetText() : ""), kPictureRoot, nullptr);
    m_methodsFolder = InsertItem(m_root, "Методы", kPictureMethods, nullptr);
    m_propertiesFolder = InsertItem(m_root, "Свойства", kPictureProperties, nullptr);
    if (m_class) {
        for (const auto& [key, method] : m_class->m_methods) {
            // The item takes the address of the entry just pushed, so m_members has to be a
            // container that does not move its elements as it grows.
            m_members.push_back({nullptr, method.get()});
            InsertItem(m_methodsFolder, method->declaration, kPictureMethod, &m_members.back());
        }
        for (const auto& [key, property] : m_class->m_properties) {
            m_members.push_back({property.get(), nullptr});
            InsertItem(m_propertiesFolder, property->name, PropertyPicture(property.get()), &m_members.back());
        }
    }
    for (HTREEITEM item : {m_root, m_methodsFolder, m_propertiesFolder})
        SendMessageA(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(m_root));
    // Called directly, so that the member boxes and the delete button are reset even if selecting
    // the root raised no notice.
    OnSelectionChanged();
}

HTREEITEM CR_EditClass::Selected() const
{
    return m_tree ? reinterpret_cast<HTREEITEM>(SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) : nullptr;
}

HTREEITEM CR_EditClass::Child(HTREEITEM item) const
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM CR_EditClass::Next(HTREEITEM item) const
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(m_tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

CString CR_EditClass::ItemText(HTREEITEM item) const
{
    return TreeItemText(m_tree, item);
}

int CR_EditClass::ItemPicture(HTREEITEM item) const
{
    return TreeItemPicture(m_tree, item);
}

// Null comes back for no item, for a failed query and for the root and folders, so callers can
// treat these alike as "no member selected".
CR_EditClass::Member* CR_EditClass::ItemMember(HTREEITEM item) const
{
    TVITEMA it{};
    it.mask = TVIF_PARAM | TVIF_HANDLE;
    it.hItem = item;
    return item && SendMessageA(m_tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))
               ? reinterpret_cast<Member*>(it.lParam)
               : nullptr;
}

void CR_EditClass::SetItemText(HTREEITEM item, const char* text)
{
    SetTreeItemText(m_tree, item, text);
}

// The root and the folders are tried before the members, so on equal texts they win. When nothing
// matches, the selection stays as it was. A successful match goes through the usual selection
// change, which commits the member left behind.
bool CR_EditClass::SelectText(const char* text)
{
    for (HTREEITEM folder : {m_root, m_methodsFolder, m_propertiesFolder}) {
        if (ItemText(folder) == CString(text)) {
            SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(folder));
            return true;
        }
    }
    for (HTREEITEM folder : {m_methodsFolder, m_propertiesFolder})
        for (HTREEITEM item = Child(folder); item; item = Next(item))
            if (ItemText(item) == CString(text)) {
                SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
                return true;
            }
    return false;
}

// ---- one member ----

void CR_EditClass::SetMemberText(int id, const char* text)
{
    if (CCTextBox* box = Box(id))
        box->SetText(text ? text : "", true);
}

CString CR_EditClass::MemberText(int id) const
{
    const CCTextBox* box = Box(id);
    return box ? box->GetText() : CString();
}

// Empties both groups first and then fills the one that fits m_current, so nothing of the former
// member stays visible. With no member, both groups end up blank and disabled.
void CR_EditClass::ShowMember()
{
    m_memberChanged = false;
    CEvalClassProperty* property = m_current ? m_current->property : nullptr;
    CScriptFunction* method = m_current ? m_current->method : nullptr;
    // An inherited member can have its values edited, but its name or declaration box is enabled
    // only for the class's own members.
    const bool own = (property && !m_class->IsInherited(property)) || (method && !m_class->IsInherited(method));

    for (int id : {kPropertyNameId, kFieldId, kExpressionId, kInitialId})
        SetMemberText(id, "");
    for (int id : {kMethodId, kDllId, kMethodTextId})
        SetMemberText(id, "");
    m_propertyClassBox->SetCurSel(-1);

    for (int id : {kNoSourceRadio, kFieldRadio, kExpressionRadio, kInitialId, kPropertyNameId})
        MarkEnabled(id, property != nullptr);
    m_propertyClassBox->SetEnabledState(property != nullptr);
    m_propertyClassBox->m_readOnly = property == nullptr;
    for (int id : {kDllRadio, kMethodTextRadio, kMethodId})
        MarkEnabled(id, method != nullptr);
    if (property) {
        MarkEnabled(kPropertyNameId, own);
        SetMemberText(kPropertyNameId, property->name);
        SetMemberText(kFieldId, property->field);
        SetMemberText(kExpressionId, property->expression);
        SetMemberText(kInitialId, property->initialValue);
        // A class name missing from the list gives no selection, the same as a property without a
        // class.
        m_propertyClassBox->SetCurSel(
            property->className.IsBlank() ? -1 : m_propertyClassBox->FindStringExact(-1, property->className));
        // The field wins over the expression: a property with field "PRICE" and expression "A+B"
        // is shown with the field radio on, while one with neither gets the radio for no source.
        ApplyPropertySource(property->field.IsBlank() && property->expression.IsBlank() ? kNoSourceRadio
                            : property->field.IsBlank()                                 ? kExpressionRadio
                                                                                        : kFieldRadio);
    } else {
        ApplyPropertySource(0);
    }
    if (method) {
        MarkEnabled(kMethodId, own);
        SetMemberText(kMethodId, method->declaration);
        SetMemberText(kDllId, method->library);
        SetMemberText(kMethodTextId, method->sourceText);
        // The text decides the kind, so a method just added, with neither text nor DLL name, is
        // shown with the DLL radio on.
        ApplyMethodKind(method->sourceText.IsBlank() ? kDllRadio : kMethodTextRadio);
    } else {
        ApplyMethodKind(0);
    }
    // If filling the boxes raised EN_CHANGE, MemberChanged took it for an edit by the user.
    // Clearing the flag again keeps a mere selection from being committed.
    m_memberChanged = false;
}

// Writes the boxes back by removing the old member and adding a new one, then points m_current at
// the result. It has to run while m_current still names the member whose values are in the boxes,
// so callers run it before they change m_current. Without edits it does nothing.
void CR_EditClass::CommitMember()
{
    if (!m_current || !m_memberChanged || !m_class)
        return;
    m_memberChanged = false;
    if (CEvalClassProperty* old = m_current->property) {
        // Property names are compared in upper case without outer blanks, the same form
        // AddPropertyNode uses: " price " becomes "PRICE".
        CString name = Trimmed(MemberText(kPropertyNameId)).Upper();
        // A blank name keeps the old one; a name another property has is
        // refused, as adding it would drop this property's values.
        if (name.IsEmpty())
            name = old->name;
        // The comparison with the old name comes first, as otherwise an unchanged name would find
        // the property itself and be refused.
        if (name != old->name && m_class->FindProperty(name)) {
            MessageBoxA(m_hWnd, "Свойство, с указанным именем, уже есть в классе", "Изменение свойства",
                        MB_OK | MB_ICONINFORMATION);
            name = old->name;
        }
        // The text of a source counts only while its radio is on. With the field radio on,
        // whatever stands in the expression box is stored as empty.
        const CString field = RadioOn(kFieldRadio) ? MemberText(kFieldId) : CString();
        const CString expression = RadioOn(kExpressionRadio) ? MemberText(kExpressionId) : CString();
        const CString initial = MemberText(kInitialId);
        // A class name that the library cannot find is stored as blank, so a property does not
        // point to an unknown class.
        CString className = Trimmed(m_propertyClassBox->GetDisplayText());
        if (className.IsEmpty() || !m_library->GetClass(className))
            className.Empty();
        // An inherited property changed here becomes the class's own.
        if (m_class->IsInherited(old))
            m_class->m_properties.erase(std::string(old->name.GetText()));
        else
            m_class->RemoveMember(old);
        // The old property is out of the class by now and must not be read again; the name and the
        // values were copied before the removal for this reason.
        CEvalClassProperty* made = m_class->AddProperty(name, className, field, expression, initial);
        m_current->property = made;
        if (made && m_currentItem) {
            SetItemText(m_currentItem, made->name);
            TVITEMA it{};
            it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
            it.hItem = m_currentItem;
            it.iImage = it.iSelectedImage = PropertyPicture(made);
            SendMessageA(m_tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        }
        return;
    }
    if (CScriptFunction* old = m_current->method) {
        CString declaration = Trimmed(MemberText(kMethodId));
        // The name is taken from the edited declaration, so changing the parameters keeps the
        // method, while changing the name renames it if no other method has that name.
        const CString name = DeclaredName(declaration);
        // A declaration that does not parse, or that names another method,
        // keeps the old one.
        if (name.IsEmpty()) {
            declaration = old->declaration;
        } else if (name.CompareNoCase(old->exportName) != 0 && MethodNamed(m_class.get(), name)) {
            MessageBoxA(m_hWnd, "Метод, с указанным именем, уже есть в классе", "Изменение метода",
                        MB_OK | MB_ICONINFORMATION);
            declaration = old->declaration;
        }
        // One of library and text is kept, as the radio says; the other is stored empty.
        const bool dll = RadioOn(kDllRadio);
        const CString library = dll ? MemberText(kDllId) : CString();
        const CString text = dll ? CString() : MemberText(kMethodTextId);
        if (m_class->IsInherited(old))
            m_class->m_methods.erase(std::string(old->exportName.GetText()));
        else
            m_class->RemoveMember(old);
        // As with properties, the old method may no longer be used here, and the declaration was
        // copied beforehand.
        CScriptFunction* made = m_class->AddMethod(declaration, text, library);
        m_current->method = made;
        if (made)
            SetItemText(m_currentItem, made->declaration);
    }
}

// The order matters: the commit works on the member left behind, and only then is m_current moved
// to the new item and shown. Committing later would write the old boxes into the new member.
void CR_EditClass::OnSelectionChanged()
{
    CommitMember();
    HTREEITEM item = Selected();
    Member* member = ItemMember(item);
    // Inherited members are not the class's to remove, so the delete button is enabled for its own
    // members alone; OnDeleteMember relies on this mark.
    const bool deletable = member && ((member->method && !m_class->IsInherited(member->method)) ||
                                      (member->property && !m_class->IsInherited(member->property)));
    MarkEnabled(kDeleteId, deletable);
    m_current = member;
    m_currentItem = member ? item : nullptr;
    ShowMember();
}

// ---- adding, overriding and deleting ----

bool CR_EditClass::AskText(const char* title, const char* prompt, CString& value)
{
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    // A method declaration can be long, so its prompt takes nearly the whole dialog: a window 750
    // wide gives 700. Other prompts are 300 wide.
    CR_GetString ask(this, title, prompt,
                     CString(title) == "Описание метода" ? static_cast<int>(window.right - window.left) - 50 : 300);
    ask.m_value = value;
    if (ask.DoModal() != IDOK)
        return false;
    value = ask.m_value;
    return true;
}

void CR_EditClass::OnAddMember()
{
    if (!m_class)
        return;
    HTREEITEM item = Selected();
    if (!item || item == m_root) {
        MessageBoxA(m_hWnd, "Необходимо выбрать, что добавлять: метод или свойство.", "Новый элемент",
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The picture of the selected item decides what is added. A folder and a member inside it
    // count alike, so selecting a method also adds a method.
    const int picture = ItemPicture(item);
    const bool method = picture == kPictureMethods || picture == kPictureMethod;
    CString value;
    // Repeats until the member is added or the prompt is cancelled. The value lives outside the
    // loop, so a refused text comes back for correction.
    for (;;) {
        const bool answered = method ? AskText("Описание метода", "Введите описание метода", value)
                                     : AskText("Название свойства", "Введите название нового свойства", value);
        if (!answered || (method ? AddMethodNode(value, true) : AddPropertyNode(value, true)))
            return;
    }
}

bool CR_EditClass::AddMethodNode(const char* declaration, bool baseCheck)
{
    const CString name = DeclaredName(declaration);
    if (name.IsEmpty())
        return false;
    if (MethodNamed(m_class.get(), name)) {
        MessageBoxA(m_hWnd, "Метод, с указанным именем, уже есть в классе", "Новый метод", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The method starts with neither text nor DLL name, also when it overrides one of the base:
    // only the declaration is taken over.
    CScriptFunction* method = m_class->AddMethod(declaration, "", "");
    if (!method)
        return false;
    m_members.push_back({nullptr, method});
    HTREEITEM item = InsertItem(m_methodsFolder, method->declaration, kPictureMethod, &m_members.back());
    // Selecting the item leads to OnSelectionChanged, which commits the former member and shows
    // this one, so the entry in m_members has to be in place already.
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // A method typed by hand may happen to override one of the base and must then leave the menu.
    // OnNotify passes false because it rebuilds the menu itself.
    if (baseCheck && MethodNamed(m_class->m_base, name))
        RebuildOverrideMenu();
    return true;
}

bool CR_EditClass::AddPropertyNode(const char* name, bool baseCheck)
{
    const CString key = Trimmed(name).Upper();
    if (key.IsEmpty())
        return false;
    if (m_class->FindProperty(key)) {
        MessageBoxA(m_hWnd, "Свойство, с указанным именем, уже есть в классе", "Новое свойство",
                    MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // A property that the base also has starts with the base's class, field, expression and
    // initial value, so the override behaves the same until it is edited.
    const CEvalClassProperty* base = m_class->m_base ? m_class->m_base->FindProperty(key) : nullptr;
    CEvalClassProperty* property =
        base ? m_class->AddProperty(key, base->className, base->field, base->expression, base->initialValue)
             : m_class->AddProperty(key, "", "", "", "");
    if (!property)
        return false;
    m_members.push_back({property, nullptr});
    HTREEITEM item = InsertItem(m_propertiesFolder, property->name, PropertyPicture(property), &m_members.back());
    SendMessageA(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    if (baseCheck && base)
        RebuildOverrideMenu();
    return true;
}

CGMenuItems* CR_EditClass::OverrideMenu() const
{
    CCButton* add = Button(kAddId);
    return add ? &add->MenuItems() : nullptr;
}

// Does two jobs in order: it first puts the base named in the combo into m_class, then lists the
// base members that the class does not override yet.
void CR_EditClass::RebuildOverrideMenu()
{
    if (!m_class)
        return;
    const CString baseName = Trimmed(m_baseBox ? m_baseBox->GetDisplayText() : m_baseName);
    if (baseName.IsEmpty()) {
        // A blank name means no base: the menu is then cleared and left empty.
        m_class->m_base = nullptr;
    } else if (CEvalClass* base = m_library->GetClass(baseName)) {
        // A base whose chain leads back to this class is refused.
        bool loops = false;
        // Example: if C is built on B and B on A, choosing C as the base of A walks C, B, A and
        // finds A, so the choice is refused. A new class has neither name nor identity, so both
        // tests are skipped for it.
        for (const CEvalClass* c = base; c; c = c->m_base)
            loops = loops || (!m_class->m_name.IsBlank() && c->m_name.CompareNoCase(m_class->m_name) == 0) ||
                    (m_class->m_identity != 0 && c->m_identity == m_class->m_identity);
        if (!loops) {
            // The query is saved and put back around SetBaseClass, so that choosing a base leaves
            // the query of the class as it was.
            const CString query = m_class->m_mainQuery;
            if (m_class->SetBaseClass(base, false))
                m_class->m_base = base;
            m_class->m_mainQuery = query;
        }
    }
    CGMenuItems* menu = OverrideMenu();
    if (!menu)
        return;
    menu->Clear();
    // A refused or unknown name leaves the earlier base in force, and the entries come from that
    // one.
    const CEvalClass* base = m_class->m_base;
    if (!base)
        return;
    // Ids count up from 1 and the headers use one too: with two methods to override, the header is
    // 1, the methods 2 and 3, and the property header 4.
    int id = 1;
    auto add = [&](const char* text, const CString& attached) {
        CGMenuItemSpec spec;
        spec.text = text;
        spec.id = id++;
        spec.hintText = attached;
        menu->AddItem(spec);
    };
    const int methodHeader = id;
    add("Перекрыть метод:", "");
    for (const auto& [key, method] : base->m_methods)
        if (!MethodNamed(m_class.get(), method->exportName))
            add(method->exportName, CString(kOverrideMethod) + method->declaration);
    // If id moved by just one, no method followed the header, so the header is taken out again.
    // Its id is not reused: the property header then gets 2.
    if (id == methodHeader + 1)
        menu->RemoveItem(methodHeader);
    const int propertyHeader = id;
    add("Перекрыть свойство:", "");
    for (const auto& [key, property] : base->m_properties)
        if (!m_class->FindProperty(property->name))
            add(property->name, CString(kOverrideProperty) + property->name);
    if (id == propertyHeader + 1)
        menu->RemoveItem(propertyHeader);
}

void CR_EditClass::OnDeleteMember()
{
    Member* member = ItemMember(Selected());
    if (!member || !m_class || !MarkedEnabled(kDeleteId))
        return;
    const bool method = member->method != nullptr;
    // The name is copied now, because it is needed after the member has been removed, to look for
    // the same name in the base.
    const CString name = method ? member->method->exportName : member->property->name;
    const CString question =
        CString("Вы уверены, что хотите удалить ") + (method ? "метод" : "свойство") + " '" + name + "'?";
    if (MessageBoxA(m_hWnd, question, "Удаление", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    HTREEITEM item = m_currentItem == Selected() ? m_currentItem : Selected();
    // Deleting the selected item makes the tree select another one and call OnSelectionChanged.
    // With m_current cleared first, pending edits are not written to the removed member.
    m_current = nullptr;
    m_currentItem = nullptr;
    const bool removed = method ? m_class->RemoveMember(member->method) : m_class->RemoveMember(member->property);
    if (!removed)
        return;
    // The entry stays in m_members after its member has left the class, so both pointers are
    // cleared and it counts as no member if it is met again.
    member->method = nullptr;
    member->property = nullptr;
    const CEvalClass* base = m_class->m_base;
    // With the override gone, the member of the base can be overridden again and returns to the
    // menu.
    if (base && (method ? MethodNamed(base, name) != nullptr : base->FindProperty(name) != nullptr))
        RebuildOverrideMenu();
    SendMessageA(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

// ---- commands ----

bool CR_EditClass::MemberChanged(int id, int code)
{
    switch (id) {
    case kPropertyNameId:
    case kMethodId:
    case kFieldId:
    case kExpressionId:
    case kInitialId:
    case kMethodTextId:
    case kDllId:
        // Other notices of these boxes, such as focus changes, are not edits and go on to the rest
        // of OnCommand.
        if (code != EN_CHANGE)
            return false;
        break;
    case kPropertyClassId:
        if (code != CBN_SELENDOK)
            return false;
        break;
    default: return false;
    }
    // The boxes can also change while they are emptied with no member selected; the notice is then
    // consumed without marking anything.
    if (!m_current)
        return true;
    m_memberChanged = true;
    // The tree follows the typing at once. This is just the raw text: CommitMember later replaces
    // it with the name or declaration really stored.
    if (id == kPropertyNameId || id == kMethodId)
        SetItemText(m_currentItem, MemberText(id));
    return true;
}

BOOL CR_EditClass::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (MemberChanged(id, code))
        return TRUE;
    if (id == kNameId && code == EN_CHANGE) {
        if (CCTextBox* name = Box(kNameId))
            SetItemText(m_root, RootLabel(name->GetText()));
        return TRUE;
    }
    if (id == kBaseId && code == CBN_SELENDOK) {
        RebuildOverrideMenu();
        return TRUE;
    }
    // Clicks on buttons and radios arrive with code 0 (BN_CLICKED), so other codes do not reach
    // the switch.
    if (code != 0)
        return CR_CardFrame::OnCommand(wParam, lParam);
    switch (id) {
    case kBaseRadio: m_mode = 0, ApplyMode(); return TRUE;
    case kQueryRadio: m_mode = 1, ApplyMode(); return TRUE;
    case kNoSourceRadio:
    case kFieldRadio:
    case kExpressionRadio:
        // Without a property selected the click is consumed and the radios stay as they are.
        if (m_current && m_current->property)
            ApplyPropertySource(id);
        return TRUE;
    case kDllRadio:
    case kMethodTextRadio:
        if (m_current && m_current->method)
            ApplyMethodKind(id);
        return TRUE;
    case kQueryButton:
    case kCommentButton:
    case kExpressionButton:
    case kMethodTextButton: {
        // A click on a button marked disabled is swallowed, so the text of a source not in use
        // cannot be edited this way.
        if (!MarkedEnabled(id))
            return TRUE;
        const int box = id == kQueryButton        ? kQueryId
                        : id == kCommentButton    ? kCommentId
                        : id == kExpressionButton ? kExpressionId
                                                  : kMethodTextId;
        // The editors of a member's texts change the member.
        if (EditBoxText(box) && (id == kExpressionButton || id == kMethodTextButton) && m_current)
            m_memberChanged = true;
        return TRUE;
    }
    case kAddId: OnAddMember(); return TRUE;
    case kDeleteId: OnDeleteMember(); return TRUE;
    default: break;
    }
    return CR_CardFrame::OnCommand(wParam, lParam);
}

BOOL CR_EditClass::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && static_cast<int>(wParam) == kTreeId && header->code == static_cast<UINT>(TVN_SELCHANGEDA)) {
        OnSelectionChanged();
        return TRUE;
    }
    // A choice of the add button's menu: the entry's attached text names
    // the base member to override.
    if (header && static_cast<int>(wParam) == kAddId && static_cast<int>(header->code) > 1) {
        // Standard notification codes are negative when read as int (NM_CLICK is -2), so a code
        // above 1 is taken as a menu id; id 1 is the method header.
        CGMenuItems* menu = OverrideMenu();
        const int id = static_cast<int>(header->code);
        const CString attached = menu ? menu->GetItemText(id) : CString();
        const std::string text = attached.GetText();
        const size_t methodLength = std::char_traits<char>::length(kOverrideMethod);
        const size_t propertyLength = std::char_traits<char>::length(kOverrideProperty);
        bool added = false;
        // "PROPERTYPRICE" does not match the first prefix, matches the second, and gives "PRICE"
        // after 8 characters are cut off. A header has empty attached text, matches neither and
        // adds nothing.
        if (text.compare(0, methodLength, kOverrideMethod) == 0)
            added = AddMethodNode(text.substr(methodLength).c_str(), false);
        else if (text.compare(0, propertyLength, kOverrideProperty) == 0)
            added = AddPropertyNode(text.substr(propertyLength).c_str(), false);
        // The entry leaves the menu (with its header when it was the last).
        if (added)
            RebuildOverrideMenu();
        return TRUE;
    }
    return CR_CardFrame::OnNotify(wParam, lParam, result);
}

// Closes the dialog with IDOK only after a successful save; after a failed one it stays open with
// what was typed.
void CR_EditClass::OnOK()
{
    // The member still selected has not been left yet, so its edits would be lost without this
    // call.
    CommitMember();
    if (!UpdateData(TRUE))
        return;
    m_class->m_name = Trimmed(m_name);
    // A class is built on its base class or on its source query, never on
    // both.
    if (m_mode == 1) {
        m_class->m_base = nullptr;
        m_class->m_mainQuery = m_query;
    } else {
        m_class->m_mainQuery.Empty();
    }
    m_class->m_connectionName = m_connection;
    m_class->m_note = m_comment;
    // Without a database nothing can be stored, so the dialog ends as if it had been cancelled.
    if (!m_database) {
        EndDialog(IDCANCEL);
        return;
    }
    if (m_class->Save(m_database, m_folder)) {
        m_className = m_class->m_name;
        EndDialog(IDOK);
        return;
    }
    // Save reports just success or failure, so the message is inferred: a stored class gets the
    // write error, a new one without a name is asked for it, and a new one with a name is told
    // that the name is taken.
    const char* message = m_identity != 0 ? "Ошибка записи данных."
                          : m_class->m_name.IsBlank()
                              ? "Введите имя класса."
                              : "Класс с указанным именем уже есть в базе данных.\nИзмените имя и попробуйте записать "
                                "еще раз.";
    MessageBoxA(m_hWnd, message, "Запись описания класса", MB_OK | MB_ICONINFORMATION);
}
