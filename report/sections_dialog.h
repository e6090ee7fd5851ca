// "Добавление / удаление секций": the template's horizontal or vertical
// sections, added, edited and deleted while the dialog is open. Additions
// and deletions are sent to the owner (the template view: 1144 insert,
// 1146 delete), edits are written straight into the owner's section
// records, and the dialog records that it changed the template so its
// opener marks it modified.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"
#include "ui/listview/lvtypes.h"

class CCButton;
class CCListBox;
class CR_SectionProperties;

class CR_DataSection : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr UINT kTemplateId = 155;
    static constexpr int kHorizontalId = 41001;
    static constexpr int kVerticalId = 41002;
    static constexpr int kListId = 41003;
    static constexpr int kAddFirstId = 41004;
    static constexpr int kAddAfterId = 41005;
    static constexpr int kDeleteId = 41006;
    static constexpr int kEditId = 41007;
    static constexpr UINT kInsertMessage = 1144;
    static constexpr UINT kDeleteMessage = 1146;
    static constexpr WORD kAtStart = 0xFFFF;

    // The owner's section records, read again after every change.
    class Sections {
    public:
        virtual ~Sections() = default;
        virtual int32_t Count(bool vertical) const = 0;
        virtual LVSection* At(bool vertical, int32_t index) = 0;
    };

    explicit CR_DataSection(CGWnd* parent);
    ~CR_DataSection() override;

    // The sections and the window that takes the insert and delete
    // messages (the template view).
    void SetSections(Sections* sections, HWND owner);
    void SetGroupingList(std::vector<CString> texts) { m_groupings = std::move(texts); }
    // Passed on to the section properties.
    void SetContextNames(std::vector<CString> names) { m_contexts = std::move(names); }
    BYTE m_restricted = 0;
    // The report's page settings, the sections' page breaks' defaults.
    LVPageBreak m_reportPage;

    // Whether anything was added, edited or deleted (out).
    bool m_changed = false;
    bool ShowsVertical() const { return m_vertical; }
    CCListBox* List() const { return m_list.get(); }

    // The handlers, as the buttons run them.
    void ShowKind(bool vertical);
    void OnAddFirst();
    void OnAddAfter();
    void OnEdit();
    void OnDelete();

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // Runs the section properties; a test stands in here.
    virtual INT_PTR RunProperties(CR_SectionProperties& dialog);

private:
    void ListKind();
    int SelectedRow() const;
    void Add(int after);
    void Prepare(CR_SectionProperties& dialog);
    void OnHorizontal() { ShowKind(false); }
    void OnVertical() { ShowKind(true); }

    Sections* m_sections = nullptr;
    HWND m_owner = nullptr;
    bool m_vertical = false;
    std::vector<CString> m_groupings, m_contexts;
    std::unique_ptr<CCListBox> m_list;
    std::vector<std::unique_ptr<CCButton>> m_buttons;
};

// The properties dialog's values from a section record and back: the
// type as four exclusive flags (types 1-4), the inside flag kept only for
// page headers and footers.
void LoadSectionProperties(CR_SectionProperties& dialog, const LVSection& section);
void StoreSectionProperties(const CR_SectionProperties& dialog, LVSection& section);
