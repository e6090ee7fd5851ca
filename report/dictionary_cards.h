// The cards of the designer's dictionaries: a concept ("Карточка понятия",
// one row of the concepts table) and a user function ("Карточка описания
// функции пользователя", one row of blankovar_functions). Each opens for a
// new row, for a new row copied from another, or on an existing row, and
// saves through one transaction: a new row's INSERT and its UPDATE
// together, rolled back when either fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCTextBox;
class CDatabase;

// A user function's declaration split into its parts.
struct FunctionDeclaration {
    CString name;
    CString parameters;  // "A INT, B": each name with its type, joined by ", "
    CString library;     // after IN; empty for a function in the language
};
// "NAME (params) [IN library]"; false when there is no parameter list.
bool SplitFunctionDeclaration(const char* text, FunctionDeclaration& out);
// name + " (" + parameters + ")" [+ " IN " + library].
CString JoinFunctionDeclaration(const char* name, const char* parameters, const char* library);

// The frame of the dictionary cards and the class editor: the empty
// designer template, and the controls a card makes by id (labels it draws,
// text boxes, radio buttons, picture buttons that open the text editor on
// a box) with the drawn enabled state.
class CR_CardFrame : public CGDialog {
public:
    static constexpr UINT kTemplateId = 177;

    explicit CR_CardFrame(CGWnd* parent);
    ~CR_CardFrame() override;

protected:
    // The text editor on a box's text; false when cancelled. Tests answer
    // it.
    virtual bool EditText(CString& text);

    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

    CCTextBox* AddBox(int id, int x, int y, int width);
    // The picture button that opens the text editor on a box.
    void AddEditorButton(int id, int x, int y, const char* tip);
    CCButton* AddButton(int id, std::unique_ptr<CCButton> button);
    void AddLabel(const char* text, int x, int y, int width, int points = 8, bool bold = false);
    void AddRadio(int id, const char* caption, const char* tip, int x, int y, int height, int group = 0);
    void SetRadio(int id, bool on);
    bool RadioOn(int id) const;
    // The drawn enabled state; a box marked disabled takes no input.
    void MarkEnabled(int id, bool on);
    bool MarkedEnabled(int id) const;
    // The text editor on the box's text; true when it was changed.
    bool EditBoxText(int boxId);
    CCTextBox* Box(int id) const;
    CCButton* Button(int id) const;

private:
    struct BoxEntry {
        int id;
        std::unique_ptr<CCTextBox> box;
    };
    struct ButtonEntry {
        int id;
        std::unique_ptr<CCButton> button;
    };
    std::vector<BoxEntry> m_boxes;
    std::vector<ButtonEntry> m_buttons;
    struct LabelEntry {
        CString text;
        RECT place;
        int points;
        bool bold;
    };
    std::vector<LabelEntry> m_labels;
};

// The shared part of the cards: construction, load, save sequence and
// button row.
class CR_DictionaryCard : public CR_CardFrame {
public:
    static constexpr int kWidth = 550;
    static constexpr int kHeight = 285;

    CR_DictionaryCard(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder, int32_t copyFrom);

    int32_t Identity() const { return m_identity; }
    int32_t Folder() const { return m_folder; }
    int m_kind = 0;

protected:
    // The window's title.
    virtual const char* Title() const = 0;
    // Makes the controls of the card.
    virtual void CreateControls() = 0;
    // Reads the row (the copied one for a new card) into the texts; false
    // when it cannot be read.
    virtual bool LoadRow(int32_t identity) = 0;
    virtual void ClearTexts() {}
    // The statements of the save; the caption of the duplicate message.
    virtual std::string NameCheckSql() const = 0;
    virtual std::string InsertSql() const = 0;
    virtual std::string UpdateSql() const = 0;
    virtual const char* SaveCaption() const = 0;
    // Before the statements: trims and composes the values.
    virtual void ComposeValues() {}
    // The kind's marking of the controls.
    virtual void ApplyKind() = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;

    CDatabase* m_database;
    int32_t m_identity;
    int32_t m_folder;
    int32_t m_copyFrom;
};

class CR_EditConcept : public CR_DictionaryCard {
public:
    enum : int {
        kNameId = 41001,
        kFieldId = 41002,
        kExpressionId = 41003,
        kSqlId = 41004,
        kResultId = 41005,
        kInitialId = 41006,
        kCommentId = 41007,
        kExpressionButton = 41008,
        kSqlButton = 41009,
        kCommentButton = 41010,
        kFieldRadio = 41011,
        kExpressionRadio = 41012,
        kSqlRadio = 41013,
    };

    CR_EditConcept(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder = 0, int32_t copyFrom = 0);

    CString GetConceptName() const { return m_name; }
    // The stored e_type of a dialog kind (0 field, 1 expression, 2 SQL):
    // 0, 2 and 1.
    static int StoredType(int kind) { return kind == 1 ? 2 : kind == 2 ? 1 : 0; }

    CString m_table = "blankovar_concepts";
    CString m_name, m_field, m_expression, m_sql, m_result, m_initial, m_comment;

protected:
    const char* Title() const override { return "Карточка понятия"; }
    void CreateControls() override;
    bool LoadRow(int32_t identity) override;
    void ClearTexts() override { m_name = "@"; }
    std::string NameCheckSql() const override;
    std::string InsertSql() const override;
    std::string UpdateSql() const override;
    const char* SaveCaption() const override { return "Запись понятия"; }
    void ApplyKind() override;
    void DoDataExchange(void* context) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CR_EditFunction : public CR_DictionaryCard {
public:
    enum : int {
        kNameId = 41001,
        kParametersId = 41002,
        kTextId = 41003,
        kLibraryId = 41004,
        kLibraryRadio = 41005,
        kTextRadio = 41006,
        kTextButton = 41007,
        kCommentId = 41008,
        kCommentButton = 41009,
    };

    CR_EditFunction(CGWnd* parent, CDatabase* database, int32_t identity, int32_t folder = 0, int32_t copyFrom = 0);

    CString GetFunctionName() const { return m_name; }

    CString m_name, m_parameters, m_text, m_library, m_comment;

protected:
    const char* Title() const override { return "Карточка описания функции пользователя"; }
    void CreateControls() override;
    bool LoadRow(int32_t identity) override;
    std::string NameCheckSql() const override;
    std::string InsertSql() const override;
    std::string UpdateSql() const override;
    const char* SaveCaption() const override { return "Запись функции"; }
    void ComposeValues() override;
    void ApplyKind() override;
    void DoDataExchange(void* context) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CString m_declaration;
};
