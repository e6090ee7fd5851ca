// The form's description reader and the two loads.
#include "forms/window/form.h"

// Each call starts from a fresh state, discarding one still in progress. The delete also accepts
// null.
BOOL CForm::BeginDescription(int)
{
    delete m_parse;
    m_parse = new DescriptionParseState;
    return TRUE;
}

// Nulls the pointer after the delete so that a repeated call does nothing; CForm's destructor
// relies on this by calling it unconditionally.
BOOL CForm::EndDescription(int)
{
    delete m_parse;
    m_parse = nullptr;
    return TRUE;
}

BOOL CForm::ApplyDescription(const char*, int)
{
    return FALSE;
}

void CForm::SetProperty(DescriptionRecord*, const char*, int, const char*, const char*, int, CTagTextParser*) {}

void CForm::ReadDescriptionElement(const char*, int, const char*, const char*, int, CTagTextParser*, int) {}

BOOL CForm::LoadByIdentity(CGWnd*, const char*, int32_t, const char*)
{
    return FALSE;
}

BOOL CForm::LoadByObjectId(CGWnd*, const char*, const char*, const char*)
{
    return FALSE;
}
