// The widget panel object: caption and frame members, expansion, docking,
// the refresh timer, cells and the layout, beside the window object's
// members; the window members active (get) and refresh are the panel's.
#include "automation/widgetobject.h"

#include <iterator>

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/treeformat.h"
#include "automation/variantout.h"
#include "forms/widget/widgetctrl.h"
#include "ui/framework/imagelist.h"

// Wraps a widget panel for scripts. Invoke redirects two window ids to the panel's own members and
// hands the call to the base class; InvokeOwn then sends ids 1201 to 1206 to Method, answers 222
// with a new cell object and leaves the rest to Property. Plain fields are read and written
// directly, while changes that involve more work go through the panel's own functions. The optimal
// size is shared state: calculateoptimalrect fills m_optimal, and the optimalwidth and
// optimalheight members only read it.
const IID IID_IWidgetCtrl = {0x937300F5, 0xCBFA, 0x432E, {0xBF, 0xF1, 0x2C, 0x77, 0xC0, 0x21, 0xDD, 0xF0}};

namespace {

// The window object's members the panel answers itself.
constexpr DISPID kWindowActive = 50;
constexpr DISPID kWindowRefresh = 1018;

}  // namespace

CoIWidgetCtrl::CoIWidgetCtrl()
{
    m_classIID = IID_IWidgetCtrl;
    m_className = "WIDGET";
}

bool CoIWidgetCtrl::Answers(REFIID iid) const
{
    // The window interface is accepted too, so the object can be used where a window object is
    // asked for.
    return iid == IID_IWidgetCtrl || iid == IID_IWindow;
}

const CoIControlObject::MemberName* CoIWidgetCtrl::OwnNames(int32_t* count) const
{
    // Static, because the caller receives a pointer to the table and uses it after this function
    // has returned.
    static const MemberName kNames[] = {
        {"caption", 200},
        {"captionheight", 201},
        {"captionstyle", 202},
        {"infowindow", 203},
        {"imagewidth", 204},
        {"imageheight", 205},
        {"image", 206},
        {"imageset", 207},
        {"imagesetname", 208},
        {"transparent", 209},
        {"transparentcolor", 210},
        {"autosize", 211},
        {"optimalwidth", 212},
        {"optimalheight", 213},
        {"expanded", 214},
        {"docked", 215},
        {"dockable", 216},
        {"closeable", 217},
        {"active", 218},
        {"bordercx", 219},
        {"bordercy", 220},
        {"interval", 221},
        {"cell", 222},
        {"addcell", 1201},
        {"removecell", 1202},
        {"removeall", 1203},
        {"calculateoptimalrect", 1204},
        {"refresh", 1205},
        {"recalclayout", 1206},
    };
    *count = static_cast<int32_t>(std::size(kNames));
    return kNames;
}

CWidgetCtrl* CoIWidgetCtrl::Panel() const
{
    return WrappedAs<CWidgetCtrl>();
}

// The names active and refresh in the own table give 218 and 1205, so the redirection serves
// callers that come with the window ids 50 and 1018. A put of 50 keeps its id and stays with the
// window object.
HRESULT CoIWidgetCtrl::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* exception, UINT* argError)
{
    // The window's active flag (read) and refresh are the panel's.
    if (id == kWindowActive && !(flags & DISPATCH_PROPERTYPUT))
        id = 218;
    else if (id == kWindowRefresh)
        id = 1205;
    return CoIControlObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
}

// The call flags are ignored here: whether this is a put, and its value, arrive ready in the put
// argument. Unlike the cell objects, this method does not reverse the arguments itself.
HRESULT CoIWidgetCtrl::InvokeOwn(DISPID id, WORD, DISPPARAMS* params, const ControlPut& put, VARIANT* result)
{
    CWidgetCtrl* panel = Panel();
    if (!panel)
        return SetError(OLE_E_BLANK);
    MemberArgs a;
    if (!SplitMemberArgs(params, put.put, &a))
        return SetError(E_INVALIDARG);
    if (id >= 1201 && id <= 1206)
        return Method(panel, id, a, result);
    if (id == 222) {
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        if (!result)
            return SetError(E_INVALIDARG);
        // Cleared before the factory runs, so a failure leaves an empty result rather than an old
        // value.
        VariantClear(result);
        void* made = nullptr;
        const HRESULT hr = ObjectFactory(IID_IWidgetCell, &made);
        if (FAILED(hr))
            return hr;
        auto* cell = static_cast<CoIWidgetCell*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
        // The index is not checked here. An object is returned even for an index without a cell,
        // and the script sees the error at the first member it uses.
        cell->Bind(panel, a.Int(0, -1));
        cell->SetEvaluator(GetEvaluator());
        result->vt = VT_DISPATCH;
        result->pdispVal = static_cast<IDispatch*>(made);
        return S_OK;
    }
    return Property(panel, id, put, result);
}

HRESULT CoIWidgetCtrl::Property(CWidgetCtrl* panel, DISPID id, const ControlPut& put, VARIANT* result)
{
    VARIANT scratch;
    VariantInit(&scratch);
    VARIANT* out = result ? result : &scratch;
    const int32_t n = put.integer;
    const bool on = put.IsTrue();
    // This and number suit only fields where storing the value is all a put has to do. Where the
    // panel must react to the change, the case calls flag for the read alone and handles the put
    // itself.
    auto flag = [&](bool& field) {
        if (put.put)
            field = on;
        else
            SetVariantBool(out, field);
        return S_OK;
    };
    auto number = [&](int32_t& field) {
        if (put.put)
            field = n;
        else
            SetVariantLong(out, field);
        return S_OK;
    };
    CGImageList* list = GetSharedImageList();
    switch (id) {
    case 200:
        if (put.put)
            panel->m_captionText = TextOfVariant(*put.value).c_str();
        else
            SetVariantText(out, panel->m_captionText.GetText());
        return S_OK;
    case 201:
        if (put.put)
            panel->SetCaptionHeight(n);
        else
            SetVariantLong(out, panel->m_captionHeight);
        return S_OK;
    case 202:
        if (put.put)
            panel->SetCaptionStyle(n);
        else
            SetVariantLong(out, panel->m_captionStyle);
        return S_OK;
    case 203: return flag(panel->m_infoWindow);
    case 204:
    case 205: {
        // Width and height are kept in the image list under the set's number, not in the panel. A
        // put therefore changes the set itself, for everything that takes its size from this list.
        const int32_t set = panel->m_imageSetDefault;
        if (put.put) {
            if (id == 204)
                list->SetCellWidth(n, set);
            else
                list->SetCellHeight(n, set);
        } else {
            SetVariantLong(out, id == 204 ? list->GetCellWidth(set) : list->GetCellHeight(set));
        }
        return S_OK;
    }
    case 206: return number(panel->m_imageDefault);
    case 207:
        if (put.put)
            panel->m_imageSetDefault = ImageSetOfArgument(*put.value);
        else
            SetVariantLong(out, panel->m_imageSetDefault);
        return S_OK;
    case 208:
        if (put.put) {
            panel->m_imageSetDefault = LoadImageSet(TextOfVariant(*put.value).c_str());
            return S_OK;
        }
        return ImageSetNameResult(panel->m_imageSetDefault, out);
    case 209: {
        // The field is not a bool, so flag works on a local copy that is then written back. The
        // write happens on a read as well and turns any nonzero value into 1.
        bool transparent = panel->m_transparentDefault != 0;
        flag(transparent);
        panel->m_transparentDefault = transparent ? 1 : 0;
        return S_OK;
    }
    case 210: return number(panel->m_transparentColorDefault);
    case 211:
        if (!put.put)
            return flag(panel->m_autoSize);
        panel->m_autoSize = on;
        // Runs on every put, whether the flag is turned on or off and even if it does not change.
        panel->AdjustSize(false);
        return S_OK;
    // Gives the width found by the last calculateoptimalrect; a script must call that again after
    // changing cells, or it reads the old size. Edges 10 and 110 give 100.
    case 212: SetVariantLong(out, m_optimal.right - m_optimal.left); return S_OK;
    case 213: SetVariantLong(out, m_optimal.bottom - m_optimal.top); return S_OK;
    case 214:
        if (!put.put)
            return flag(panel->m_expanded);
        // The field is not written here: Expand and Collapse do the work, so setting m_expanded
        // directly would bypass them.
        if (on)
            panel->Expand();
        else
            panel->Collapse();
        return S_OK;
    case 215:
        if (!put.put)
            return flag(panel->m_docked);
        if (on)
            panel->Dock();
        else
            panel->Undock();
        return S_OK;
    case 216:
        if (put.put)
            panel->SetDockable(on);
        else
            SetVariantBool(out, panel->m_dockable);
        return S_OK;
    case 217:
        if (put.put)
            panel->SetCloseable(on);
        else
            SetVariantBool(out, panel->m_closeable);
        return S_OK;
    case 218:
        if (put.put)
            panel->SetActive(on);
        else
            SetVariantBool(out, panel->m_active);
        return S_OK;
    case 219:
        if (put.put)
            panel->SetBorderCX(n);
        else
            SetVariantLong(out, panel->m_curBorderCX);
        return S_OK;
    case 220:
        if (put.put)
            panel->SetBorderCY(n);
        else
            SetVariantLong(out, panel->m_curBorderCY);
        return S_OK;
    case 221:
        if (put.put)
            panel->SetInterval(n);
        else
            SetVariantLong(out, panel->m_interval);
        return S_OK;
    // An id without a case succeeds and leaves the result untouched.
    default: return S_OK;
    }
}

HRESULT CoIWidgetCtrl::Method(CWidgetCtrl* panel, DISPID id, const MemberArgs& a, VARIANT* result)
{
    VARIANT scratch;
    VariantInit(&scratch);
    VARIANT* out = result ? result : &scratch;
    switch (id) {
    case 1201: SetVariantLong(out, panel->AddCell()); return S_OK;
    case 1202:
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        // Cell objects that scripts already hold are not told. They keep their index and look it
        // up again at their next call, so they may then find another cell or none.
        panel->RemoveCell(a.Int(0, -1));
        return S_OK;
    case 1203: panel->ClearCells(); return S_OK;
    // Returns nothing to the script; the rectangle is kept for members 212 and 213.
    case 1204: panel->CalcOptimalRect(&m_optimal, false); return S_OK;
    case 1205: panel->RefreshAllCells(); return S_OK;
    case 1206:
        if (a.count != 1)
            return SetError(E_INVALIDARG);
        // The same adjustment that a put of autosize makes with false, but here the script chooses
        // the argument.
        panel->AdjustSize(a.Bool(0, false));
        return S_OK;
    default: return S_OK;
    }
}

HRESULT CoIWidgetCtrl::WindowMethod(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    // For this id the panel's info window is recreated before the base class does its part. The
    // panel must be alive for that; if it is missing or destroyed, the step is skipped and the
    // base class is still called.
    if (id == 1017)
        if (CWidgetCtrl* panel = Panel(); panel && IsLiveObject(panel))
            panel->RecreateInfoWindow();
    return CoIControlObject::WindowMethod(id, flags, params, result);
}
