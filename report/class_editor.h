// The class editor of the designer ("Карточка описания класса объектов"):
// one row of blankovar_classes. The class is built on a base class or on a
// source query, has a named connection and a comment, and keeps its
// properties and methods in a tree; one member at a time is edited in the
// property or the method group. Members added, overridden from the base
// class's menu and deleted change the class in memory only; "Сохранить"
// writes it through CEvalClass::Save (a new row and its values in one
// transaction).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/text/cstring.h"
#include "platform/window/commctrl.h"
#include "report/dictionary_cards.h"

class CCComboBox;
class CClassLibrary;
class CDatabase;
class CEvalClass;
class CEvaluate;
class CGImageList;
class CGMenuItems;
struct CEvalClassProperty;
struct CScriptFunction;

class CR_EditClass : public CR_CardFrame {
public:
    static constexpr int kWidth = 750;
    static constexpr int kHeight = 620;
    enum : int {
        kTreeId = 1020,
        kNameId = 41001,
        kBaseId = 41002,
        kBaseRadio = 41003,
        kConnectionId = 41004,
        kQueryId = 41005,
        kQueryButton = 41006,
        kQueryRadio = 41007,
        kAddId = 41008,
        kDeleteId = 41009,
        kPropertyNameId = 41010,
        kNoSourceRadio = 41011,
        kFieldRadio = 41012,
        kExpressionRadio = 41013,
        kFieldId = 41014,
        kExpressionId = 41015,
        kInitialId = 41016,
        kExpressionButton = 41017,
        kPropertyClassId = 41018,
        kMethodId = 41019,
        kMethodTextId = 41020,
        kMethodTextRadio = 41021,
        kDllRadio = 41022,
        kDllId = 41023,
        kMethodTextButton = 41024,
        kCommentId = 41025,
        kCommentButton = 41026,
    };
    // The tree's pictures (of image strip 149).
    enum : int {
        kPictureRoot = 5,
        kPictureMethods = 6,
        kPictureProperties = 16,
        kPictureMethod = 12,
        kPictureClassProperty = 5,
        kPicturePlainProperty = 11,
        kPictureInheritedClassProperty = 17,
        kPictureInheritedPlainProperty = 16,
    };

    // `identity` 0 makes a new class; `folder` is the parent of a new row.
    CR_EditClass(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder = 0);
    ~CR_EditClass() override;

    // The class's name after the dialog ended with IDOK.
    CString GetClassName() const { return m_className; }
    // The row's identity (a new class's after it was saved).
    int32_t Identity() const;
    CEvalClass* EditedClass() const { return m_class.get(); }

    // The member tree: all items again from the class, the root selected.
    void FillMemberTree();
    // Sets the base class from the base class box, and offers in the add
    // button's menu the base's methods and properties the class lacks.
    void RebuildOverrideMenu();
    // The menu of the add button: the entries' hint texts name the member.
    CGMenuItems* OverrideMenu() const;

    HWND Tree() const { return m_tree; }
    HTREEITEM Selected() const;
    CString ItemText(HTREEITEM item) const;
    int ItemPicture(HTREEITEM item) const;
    // Selects the first item (depth first) whose text is `text`.
    bool SelectText(const char* text);

    CString m_name, m_baseName, m_connection, m_query, m_comment;
    int m_mode = 0;  // 0 built on the base class, 1 on the source query

protected:
    // The one-line input of a new member's name or declaration; false when
    // cancelled. Tests answer it.
    virtual bool AskText(const char* title, const char* prompt, CString& value);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(void* context) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // What a tree item stands for: a property or a method record of the
    // class (neither for the root and the two folders).
    struct Member {
        CEvalClassProperty* property = nullptr;
        CScriptFunction* method = nullptr;
    };

    void CreateControls();
    bool LoadClass();
    void FillClassCombos();
    void ApplyMode();
    void ApplyPropertySource(int radio);
    void ApplyMethodKind(int radio);
    void ShowMember();
    void CommitMember();
    void OnSelectionChanged();
    void OnAddMember();
    void OnDeleteMember();
    bool AddMethodNode(const char* declaration, bool baseCheck);
    bool AddPropertyNode(const char* name, bool baseCheck);
    HTREEITEM InsertItem(HTREEITEM parent, const char* text, int picture, Member* member);
    Member* ItemMember(HTREEITEM item) const;
    HTREEITEM Child(HTREEITEM item) const;
    HTREEITEM Next(HTREEITEM item) const;
    void SetItemText(HTREEITEM item, const char* text);
    int PropertyPicture(const CEvalClassProperty* property) const;
    void SetMemberText(int id, const char* text);
    CString MemberText(int id) const;
    bool MemberChanged(int id, int code);

    CDatabase* m_database;
    int32_t m_identity;
    int32_t m_folder;
    std::unique_ptr<CEvaluate> m_evaluator;  // the private library's
    std::unique_ptr<CClassLibrary> m_library;
    std::unique_ptr<CEvalClass> m_class;
    CString m_className;

    HWND m_tree = nullptr;
    HIMAGELIST m_treeImages = nullptr;
    std::unique_ptr<CGImageList> m_images;
    std::unique_ptr<CCComboBox> m_baseBox, m_connectionBox, m_propertyClassBox;
    HTREEITEM m_root = nullptr, m_methodsFolder = nullptr, m_propertiesFolder = nullptr;
    std::deque<Member> m_members;  // the items' records, stable for the items
    Member* m_current = nullptr;
    HTREEITEM m_currentItem = nullptr;
    bool m_memberChanged = false;
};
