#include "formwindow/form.h"

#include "core/base/process.h"
#include "datasource/datasource.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "formwindow/formcontrols.h"
#include "formwindow/formobject.h"
#include "formwindow/layout.h"
#include "formwindow/selectimage.h"

CG_IMPLEMENT_DYNAMIC(CForm, CGView)

void DescriptionParseState::ResetControl()
{
    level = 0;
    current = nullptr;
    currentInserted = false;
    type = 0;
    classId.Clear();
    objectName.Clear();
    left = top = width = height = -1;
    layout = 0;
    tabIndex = 0;
    tabStop = true;
    visible = enabled = -1;
    commandId = -1;
    anchor = 0;
    anchorKoefLeft = anchorKoefWidth = anchorKoefTop = anchorKoefHeight = 0;
    page.Clear();
    pageId = -1;
}

CForm::CForm(CDataSource* source, CMetaData* metadata, CEvaluate* evaluator)
{
    // Forms come with their automation objects: the factory knows them
    // from the first form on.
    RegisterFormObjects();
    // Selection boxes on forms open the image selection form.
    InstallSelectImageForm();
    // The focus rules and events of the controls go through the forms
    // handling of messages, also for a form without metadata.
    InstallFormsLink();
    m_metadata = metadata;
    m_evaluator = evaluator;
    m_dataSource = source ? source : (metadata ? metadata->GetDataSource() : nullptr);
    CGWnd::m_dataSource = m_dataSource;
    if (m_dataSource)
        m_branchList = m_dataSource->GetBranchCode();
    m_objectName = MakeUniqueName("FORM");
    m_controls = new CFormControlsArray(this, m_branchList.GetText(), evaluator);
    m_layout = new CFormLayout(this, m_controls);
}

CForm::~CForm()
{
    if (m_hWnd && IsWindow(m_hWnd)) {
        NotifyOwner(CGN_DESTROYING);
        DestroyWindow();
    }
    EndDescription(0);  // a description cut short leaves its state (and a pending entry)
    delete m_layout;
    m_layout = nullptr;
    delete m_controls;
    m_controls = nullptr;
    ReleaseFormObject(this);
}

CFormControl* CForm::FindControl(const char* objectName) const
{
    return m_controls ? m_controls->FindByName(objectName) : nullptr;
}
