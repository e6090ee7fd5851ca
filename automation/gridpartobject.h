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
class DataFormatList;
struct CellStyle;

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

    // The grid's metadata and evaluator become the object's (image sets by
    // name, conditions evaluated in the grid's evaluator).
    void AdoptGridEnvironment(bool evaluator);
    // A member of a style record by the style object's dispid (230-256):
    // fonts, alignments, borders, colours, picture, tooltip, stretch mode
    // and cell type. `rawFlags`: a transparent get answers the stored byte
    // as the logical, as the cell object does.
    HRESULT StyleMember(DISPID id, CellStyle* style, const VARIANT* value, VARIANT* result, bool rawFlags);
    // The image set of a put value: a text looked up by name in the grid's
    // form resources (-1 when none has it), else the number.
    int32_t ImageSetOfValue(const VARIANT& value);
    // The name of an image set; an empty text without one.
    void ImageSetNameResult(int32_t set, VARIANT* result);

    CGridCtrl* m_grid = nullptr;  // not owned
};

// Whether a flag put is true: VARIANT_TRUE, or a real whose integer part
// is nonzero in its low 16 bits.
bool PutIsTrue(const VARIANT* value);
// Removes every display format of a kind (a negative kind: all of them).
void RemoveFormatsOfKind(DataFormatList* list, int32_t kind);
// A new part object of an interface as its IObject (one reference),
// borrowing `evaluator` (see ObjectFactoryBorrowing), or null with *hr the
// factory's failure.
IObject* MakePartObject(REFIID iid, CEvaluate* evaluator, HRESULT* hr);

// The cell type of a name ("TEXTBOX" 16, "IMAGETEXTBOX" 32, "IMAGE" 48,
// "SELECTBOX" 64; any case); -1 for another name.
int32_t GridCellTypeOfName(const char* name);
// The stretch mode of a name ("clip" 0, "isometric" 1, "stretch" 2; any
// case); -1 for another name.
int32_t GridStretchOfName(const char* name);
