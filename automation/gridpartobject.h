// CoIGridPart: the frame of the objects that address a part of a grid (a
// column, a cell, a style) by identifiers rather than by pointer. They are
// made anew on every request and look their part up again before every
// call, so an object kept after its part went answers 0x80040007 instead
// of reaching freed records. The base members (0-11) and dynamic members
// stay IObject's, so errorcode and errordescription tell a script why a
// call failed.
#pragma once

#include <cstdint>

#include "automation/object.h"

class CGridCtrl;

class CoIGridPart : public IObject {
protected:
    // The part still exists (the grid lives and holds it).
    virtual bool Bind() = 0;
    // A member of the part: put tells a put, value is the put's value.
    virtual HRESULT InvokePart(DISPID id, const VARIANT* value, DISPPARAMS* params, VARIANT* result) = 0;
    HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) override;

    // The grid while it lives, else null.
    CGridCtrl* LiveGrid() const;
    // The index arguments of a call: a get's arguments, a put's arguments
    // other than its value. *count their number; at most two listed.
    static void IndexArguments(const DISPPARAMS* params, const VARIANT* value, const VARIANT** out, int32_t* count);

    CGridCtrl* m_grid = nullptr;  // not owned
};

// The cell type of a name ("TEXTBOX" 16, "IMAGETEXTBOX" 32, "IMAGE" 48,
// "SELECTBOX" 64; any case); -1 for another name.
int32_t GridCellTypeOfName(const char* name);
// The stretch mode of a name ("clip" 0, "isometric" 1, "stretch" 2; any
// case); -1 for another name.
int32_t GridStretchOfName(const char* name);
