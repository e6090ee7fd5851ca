/*
 * Gives the designer dialogs the connection and concepts table of the application that
 * GetBlankovarApp returns; a closed database counts as no connection, and without an application
 * the base class names the table.
 */
#include "designer/dialoghost.h"

#include "designer/app.h"
#include "report/dialog_frame.h"

namespace {

class CBv_DialogHost : public DesignerDialogHost {
public:
    CDatabase* Connection() override
    {
        CBlankovarApp* app = GetBlankovarApp();
        return app && app->Database().IsOpen() ? &app->Database() : nullptr;
    }
    CString ConceptsTable() override
    {
        CBlankovarApp* app = GetBlankovarApp();
        return app ? app->ConceptsTable() : DesignerDialogHost::ConceptsTable();
    }
};

}  // namespace

void InstallDesignerDialogHost()
{
    static CBv_DialogHost host;
    SetDialogHost(&host);
}
