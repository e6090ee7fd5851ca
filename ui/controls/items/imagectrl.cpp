#include "ui/controls/items/imagectrl.h"

#include "platform/kernel/trynew.h"
#include "ui/controls/items/groupbox.h"
#include "ui/controls/items/static.h"
#include "ui/controls/items/windowless.h"

CG_IMPLEMENT_DYNCREATE(CImageCtrl, CObject)

CImageCtrl* CImageCtrl::Create()
{
    return TryNew<CImageCtrl>();
}

int CImageCtrl::Invalidate(bool updateNow)
{
    return InvalidateWindowlessItem(m_owner, m_state[2], GetRect(), updateNow) ? 1 : 0;
}

bool CImageCtrl::SetVisible(bool visible)
{
    Invalidate(false);
    m_state[2] = visible;
    return visible;
}

int SetItemVisible(CImageCtrl* item, bool visible)
{
    return item ? item->SetVisible(visible) : 0;
}

int SetItemVisible(CStatic* item, bool visible)
{
    return item ? item->SetVisible(visible) : 0;
}

int SetItemVisible(CGroupBox* item, bool visible)
{
    return item ? item->SetVisible(visible) : 0;
}
