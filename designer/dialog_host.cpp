/*
 * Answers what the report designer's dialogs ask by looking up the current application anew at
 * each call, so the host object keeps no state of its own. Without a designer application the
 * concepts table and the choice of a report fall back to the base class, while the connection is
 * null and a picker list is empty.
 */
#include "designer/dialog_host.h"

#include "core/tables/table.h"
#include "designer/app.h"
#include "designer/saveopen.h"
#include "platform/kernel/msgbox.h"
#include "report/dialog_frame.h"
#include "ui/framework/app.h"

namespace {

CBlankovarApp* DesignerApp()
{
    // Null when the current application is of another class, which is why each caller tests the
    // result.
    return dynamic_cast<CBlankovarApp*>(CurrentWinApp());
}

class CBlankovarDialogHost : public DesignerDialogHost {
public:
    CDatabase* Connection() override
    {
        CBlankovarApp* app = DesignerApp();
        return app && app->Database().IsOpen() ? &app->Database() : nullptr;
    }

    CString ConceptsTable() override
    {
        CBlankovarApp* app = DesignerApp();
        return app ? app->ConceptsTable() : DesignerDialogHost::ConceptsTable();
    }

    // Dictionaries (4): name shown, code kept; views (3) and connections
    // (8): their names.
    std::vector<PickerEntry> PickerList(int kind) override
    {
        std::vector<PickerEntry> entries;
        CBlankovarApp* app = DesignerApp();
        CTable* list = app ? app->GetPickerList(kind) : nullptr;
        if (!list)
            return entries;
        for (list->GoTop(); !list->IsEof(); list->Skip(1)) {
            const CString first(list->GetFieldText(0));
            if (first.IsBlank())
                continue;
            // This kind alone reads field 1: a row "12", "Units" shows Units and keeps 12.
            if (kind == kPickerSheetTabs)
                entries.push_back({CString(list->GetFieldText(1)), first});
            else
                entries.push_back({first, first});
        }
        // The walk moved the table's own cursor, so it is put back on the first row.
        list->GoTop();
        return entries;
    }

    bool ChooseReport(CGWnd* parent, CString& name) override
    {
        CBlankovarApp* app = DesignerApp();
        if (!app)
            return DesignerDialogHost::ChooseReport(parent, name);
        CR_SaveOpenReport dialog(parent, &app->Database());
        dialog.m_mode = CR_SaveOpenReport::kOpen;
        if (dialog.DoModal() != IDOK || dialog.m_name.IsBlank())
            return false;
        // The caller's name changes only here, so a cancelled dialog or a blank choice leaves it
        // as it was.
        name = dialog.m_name;
        return true;
    }
};

}  // namespace

void InstallDesignerDialogHost()
{
    static CBlankovarDialogHost host;
    SetDialogHost(&host);
}
