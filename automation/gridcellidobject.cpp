/*
 * Carries the address of a grid cell as a script object whose five properties read and write one
 * GridCellAddress held by value. Names resolve to ids 930-934, which Invoke handles itself, while
 * other names and ids go to IObject. Native code uses the two functions at the end: one wraps an
 * address in a new object, the other copies it back out of an object a script hands in.
 */
#include "automation/gridcellidobject.h"

#include "automation/dispargs.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "core/value/variantconv.h"

const IID IID_IGridCellID = {0xE7910A70, 0x5FD1, 0x44D1, {0xB6, 0xDF, 0x17, 0x0E, 0xED, 0xC6, 0xF0, 0x5A}};

namespace {

// The ids must stay in step with the range test and the switch in Invoke; a sixth name needs a
// change in both.
const DispatchName kCellIdNames[] = {
    {"row", 930}, {"subrow", 931}, {"columnid", 932}, {"fixedcolumn", 933}, {"header", 934},
};

}  // namespace

CoIGridCellID::CoIGridCellID()
{
    m_classIID = IID_IGridCellID;
}

bool CoIGridCellID::Answers(REFIID iid) const
{
    return iid == IID_IGridCellID;
}

HRESULT CoIGridCellID::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    if (FindOwnDispatchIds(kCellIdNames, names, count, ids))
        return S_OK;
    return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
}

HRESULT CoIGridCellID::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* exception, UINT* argError)
{
    if (id < 930 || id > 934)
        return IObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    // Its own members leave the error state alone.
    if (flags & DISPATCH_PROPERTYPUTREF)
        return E_INVALIDARG;
    // Stands in for missing parameters, so a put without them finds no value and ends in
    // E_INVALIDARG.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    const VARIANT* value = nullptr;
    // Without the put flag value stays null, and that alone makes the switch below read instead of
    // write.
    if (flags & DISPATCH_PROPERTYPUT) {
        value = PutValueOf(params);
        if (!value)
            return E_INVALIDARG;
    }
    VARIANT local;
    VariantInit(&local);
    // Lets the reads write without a check when the caller wants no result; local is cleared on
    // both ways out.
    VARIANT* out = result ? result : &local;
    try {
        const bool flag = value && VariantToBool(value) == VARIANT_TRUE;
        switch (id) {
        case 930:
        case 931:
        case 932: {
            // Binds to the chosen field itself, so the put below changes the stored address: id
            // 931 writes subrow.
            int32_t& field = id == 930 ? m_address.row : id == 931 ? m_address.subrow : m_address.columnId;
            if (value)
                field = VariantToInt(value);
            else
                SetVariantLong(out, field);
            break;
        }
        case 933:
            if (value)
                m_address.fixed = flag;
            else
                SetVariantBool(out, m_address.fixed);
            break;
        // Only 934 can arrive here, after the range test above.
        default:
            if (value)
                m_address.header = flag;
            else
                SetVariantBool(out, m_address.header);
            break;
        }
    } catch (...) {
        VariantClear(&local);
        if (exception) {
            *exception = EXCEPINFO{};
            exception->bstrSource = SysAllocStringFromAnsi("CoIGridCellID");
            exception->bstrDescription = SysAllocStringFromAnsi("Неизвестное исключение.");
            exception->scode = DISP_E_EXCEPTION;
        }
        return DISP_E_EXCEPTION;
    }
    VariantClear(&local);
    return S_OK;
}

bool CellAddressOfObject(IDispatch* object, GridCellAddress* out)
{
    void* answered = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IGridCellID, &answered)) || !answered)
        return false;
    // The cast relies on CoIGridCellID being the only class that answers this identifier.
    auto* cell = static_cast<CoIGridCellID*>(static_cast<IObject*>(static_cast<IDispatch*>(answered)));
    *out = cell->GetAddress();
    // Gives back the reference QueryInterface took, after the address has been copied.
    cell->Release();
    return true;
}

IDispatch* MakeCellAddressObject(const GridCellAddress& address)
{
    void* made = nullptr;
    if (FAILED(ObjectFactory(IID_IGridCellID, &made)) || !made)
        return nullptr;
    auto* cell = static_cast<CoIGridCellID*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    cell->SetAddress(address);
    // The factory's reference passes to the caller, who must release it.
    return cell;
}
