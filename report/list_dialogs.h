// The template's numbered lists, each edited in a dialog of one list with
// add, change and delete buttons: the grouping expressions ("Группировка
// данных"), the cell output conditions ("Условия вывода ячеек") and the
// report variables ("Переменные "). They work on copies and hand the whole
// list back on OK; the two expression lists also hand back the numbers of
// the items deleted, by which the cells that referred to them are
// renumbered (RenumberReference).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CCListBox;
class CR_VariableProperties;
struct ReportExpression;
struct ReportVariable;

// A cell's reference (1-based, 0 none) after the items numbered `deleted`
// were deleted in that order: a reference to a deleted item becomes 0 and
// a greater one moves down by one; each later deleted number greater than
// the one before it moves down too, since it was counted before.
int32_t RenumberReference(const std::vector<int32_t>& deleted, int32_t reference);

// A list of the designer's dialogs: one or more text columns, the second
// (when asked) a hidden key column; the 8-point font.
std::unique_ptr<CCListBox> MakeDialogList(CGWnd* owner, int id, int x, int y, int width, int height, int columns = 1);

// The frame of the three list dialogs: label, frame, list 41001, the
// picture buttons 41002 add, 41003 change, 41004 delete, OK "Записать" and
// Cancel; a double click on a row changes it, Enter presses "Записать".
class CR_ItemListDialog : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kListId = 41001;
    static constexpr int kAddId = 41002;
    static constexpr int kChangeId = 41003;
    static constexpr int kDeleteId = 41004;

    struct Texts {
        const char* label;
        const char* addTip;
        const char* changeTip;
        const char* deleteTip;
    };
    CR_ItemListDialog(UINT templateId, const char* title, const Texts& texts, CGWnd* parent);
    ~CR_ItemListDialog() override;

    CCListBox* List() const { return m_list.get(); }
    // The selected row, -1 without one.
    int SelectedRow() const;

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // Fills the list when the dialog opens.
    virtual void FillList() = 0;
    virtual void OnAdd() = 0;
    virtual void OnChange() = 0;
    virtual void OnDelete() = 0;
    // "Вы уверены, что хотите удалить строку?" with `title`, Yes and No.
    static bool ConfirmRowDeletion(const char* title);

private:
    void OnAddButton() { OnAdd(); }
    void OnChangeButton() { OnChange(); }
    void OnDeleteButton() { OnDelete(); }

    Texts m_texts;
    std::unique_ptr<CCListBox> m_list;
    std::unique_ptr<CCButton> m_add, m_change, m_delete, m_ok, m_cancel;
};

// A list of expression texts whose rows keep, in their hidden column, the
// text's place in the list copied in (-1 for a row added here); deleting
// such a row records its place + 1.
class CR_ExpressionListDialog : public CR_ItemListDialog {
public:
    using CR_ItemListDialog::CR_ItemListDialog;

    void SetExpressionNames(const std::vector<CString>& texts);
    // The texts in list order.
    std::vector<CString> ExpressionTexts() const;
    // The numbers deleted, in the order of deletion.
    const std::vector<int32_t>& GetDeletedNumbers() const { return m_deleted; }

protected:
    void FillList() override;
    void OnAdd() override;
    void OnChange() override;
    void OnDelete() override;
    // The expression editor on `text`; a test stands in here.
    virtual bool EditExpression(CString& text);
    virtual const char* DeletionTitle() const = 0;

private:
    std::vector<CString> m_texts;
    std::vector<int32_t> m_deleted;
};

// "Группировка данных": the grouping expressions.
class CR_DataGrouping : public CR_ExpressionListDialog {
public:
    static constexpr UINT kTemplateId = 153;
    explicit CR_DataGrouping(CGWnd* parent);
    void SetExpressionNames(const std::vector<std::unique_ptr<ReportExpression>>& groupings);
    using CR_ExpressionListDialog::SetExpressionNames;
    // Empties `groupings` and appends one expression per row, in row
    // order, with empty values; the new count.
    int32_t CopyExpressionsTo(std::vector<std::unique_ptr<ReportExpression>>& groupings) const;

protected:
    const char* DeletionTitle() const override { return "Удаление группировки"; }
};

// "Условия вывода ячеек": the cell output conditions.
class CR_PrintExpression : public CR_ExpressionListDialog {
public:
    static constexpr UINT kTemplateId = 160;
    explicit CR_PrintExpression(CGWnd* parent);
    // Replaces `expressions` by the rows' texts in row order; the new count.
    int32_t CopyExpressionsTo(std::vector<CString>& expressions) const;

protected:
    const char* DeletionTitle() const override { return "Удаление выражения"; }
};

// "Переменные ": the report variables; row i names variable i.
class CR_DataVariable : public CR_ItemListDialog {
public:
    static constexpr UINT kTemplateId = 156;
    explicit CR_DataVariable(CGWnd* parent);
    ~CR_DataVariable() override;

    // Deep copies of the non-null variables.
    void SetVariables(const std::vector<std::unique_ptr<ReportVariable>>& variables);
    // Replaces `variables` by deep copies of the working ones; the count.
    int32_t CopyVariablesTo(std::vector<std::unique_ptr<ReportVariable>>& variables) const;
    const std::vector<std::unique_ptr<ReportVariable>>& Variables() const { return m_variables; }
    // The grouping texts the variable card's calculations offer.
    void SetGroupingTexts(std::vector<CString> texts) { m_groupings = std::move(texts); }

protected:
    void FillList() override;
    void OnAdd() override;
    void OnChange() override;
    void OnDelete() override;
    // Runs the variable card; a test stands in here.
    virtual INT_PTR RunProperties(CR_VariableProperties& card);

private:
    std::vector<std::unique_ptr<ReportVariable>> m_variables;
    std::vector<CString> m_groupings;
};
