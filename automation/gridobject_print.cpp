// The grid object's print settings: texts, paper by number or name, the
// orientation in either language, margins in millimetres, copies, scale
// and flags. Sizes are kept in hundredths of a millimetre.
#include <string>

#include "automation/gridobject.h"
#include "automation/variantout.h"
#include "core/text/textutil.h"
#include "core/value/oleobject.h"
#include "forms/automationtext.h"
#include "forms/grid/gridctrl.h"

namespace {

// A paper of the table as for portrait; swapped in landscape, as the grid
// keeps the dimensions as they are printed.
void SetPaperSize(GridPrintSettings& print, int32_t width, int32_t height)
{
    // For a paper of 21000 by 29700, portrait stores it unchanged, while orientation 1 stores
    // width 29700 and height 21000.
    print.pageWidth = print.orientation == 1 ? height : width;
    print.pageHeight = print.orientation == 1 ? width : height;
}

void SetOrientation(GridPrintSettings& print, int32_t orientation)
{
    // Without this test, setting the same orientation twice would swap the dimensions back. From
    // 21000 by 29700, the first change to 1 gives 29700 by 21000 and a second one leaves it so.
    if (orientation == print.orientation)
        return;
    std::swap(print.pageWidth, print.pageHeight);
    print.orientation = orientation;
}

}  // namespace

// Works in two stages. The first switch points one of four pointers at the setting behind the id,
// and the block for that type does the read or write. Ids that need more than a plain copy leave
// all four null and reach the second switch.
HRESULT CoIGridCtrl::PrintProperty(DISPID id, const ControlPut& put, VARIANT* result)
{
    if (id == 1220 || id == 1222)
        return PageStyle(id, put, result);
    // A reference into the grid, so a put changes the grid's own settings at once.
    GridPrintSettings& print = Grid()->m_print;
    // Millimetres in, hundredths kept; the read truncates.
    int32_t* millimetres = nullptr;
    int32_t* plain = nullptr;
    bool* flag = nullptr;
    CString* text = nullptr;
    switch (id) {
    case 1219: text = &print.headerText; break;
    case 1221: text = &print.footerText; break;
    case 1223: millimetres = &print.pageWidth; break;
    case 1224: millimetres = &print.pageHeight; break;
    case 1227: plain = &print.copies; break;
    case 1228: millimetres = &print.marginLeft; break;
    case 1229: millimetres = &print.marginRight; break;
    case 1230: millimetres = &print.marginTop; break;
    case 1231: millimetres = &print.marginBottom; break;
    case 1232: plain = &print.pagesInJob; break;
    case 1234: flag = &print.autoScale; break;
    case 1235: plain = &print.autoScaleHPages; break;
    case 1236: plain = &print.autoScaleVPages; break;
    case 1237: flag = &print.pageNumbers; break;
    case 1238: flag = &print.header; break;
    case 1239: flag = &print.fixedColumn; break;
    default: break;
    }
    if (text) {
        if (!put.put) {
            result->vt = VT_BSTR;
            // The return code is that of the conversion, so a failed string allocation reaches the
            // caller.
            return AnsiToBstr(&result->bstrVal, text->GetText());
        }
        *text = AnsiFromBSTR(put.value->bstrVal).c_str();
        return S_OK;
    }
    // A stored 21590 reads as 215, and putting 215 back stores 21500, so reading a size and
    // writing it back can drop the fraction of a millimetre.
    if (millimetres) {
        // A width or height put is the dimension as printed in either
        // orientation, so it reads back as it was put.
        if (!put.put)
            SetVariantLong(result, *millimetres / 100);
        else
            *millimetres = put.integer * 100;
        return S_OK;
    }
    if (plain) {
        if (!put.put)
            SetVariantLong(result, *plain);
        else
            *plain = put.integer;
        return S_OK;
    }
    if (flag) {
        if (!put.put)
            SetVariantBool(result, *flag);
        else
            *flag = put.IsTrue();
        return S_OK;
    }
    switch (id) {
    case 1225:
        if (!put.put) {
            SetVariantLong(result, print.paperIndex);
        } else {
            // A text is looked up by paper name, and anything else is taken as the index itself.
            const int32_t index =
                put.value->vt == VT_BSTR ? FindGridPaper(AnsiFromBSTR(put.value->bstrVal).c_str()) : put.integer;
            // An unknown name leaves both the index and the dimensions as they were.
            if (put.value->vt == VT_BSTR && index < 0)
                return S_OK;
            print.paperIndex = index;
            // The range test guards the table lookup. A number outside the table is still kept as
            // the index, but the page keeps its dimensions. Paper and orientation may be set in
            // either order: 21000 by 29700 in landscape ends as 29700 by 21000 both ways.
            if (index >= 0 && index < kGridPaperCount)
                SetPaperSize(print, GetGridPaper(index).width, GetGridPaper(index).height);
        }
        return S_OK;
    case 1226:
        if (!put.put) {
            SetVariantLong(result, print.orientation);
        } else if (put.value->vt == VT_BSTR) {
            // Either language works and case is ignored; any other word changes nothing and still
            // answers S_OK.
            const std::string word = AnsiFromBSTR(put.value->bstrVal);
            if (SameTextNoCase(word.c_str(), "PORTRAIT") || SameTextNoCase(word.c_str(), "КНИЖНАЯ"))
                SetOrientation(print, 0);
            else if (SameTextNoCase(word.c_str(), "LANDSCAPE") || SameTextNoCase(word.c_str(), "АЛЬБОМНАЯ"))
                SetOrientation(print, 1);
        } else {
            SetOrientation(print, put.integer);
        }
        return S_OK;
    // The two floating types are read directly to keep their fraction, so 0.5 stays 0.5. Every
    // other type arrives through put.integer as a whole number.
    case 1233:
        if (!put.put) {
            result->vt = VT_R8;
            result->dblVal = print.scale;
        } else if (put.value->vt == VT_R8) {
            print.scale = put.value->dblVal;
        } else if (put.value->vt == VT_R4) {
            print.scale = put.value->fltVal;
        } else {
            print.scale = put.integer;
        }
        return S_OK;
    case 1240:
    case 1241:
    case 1242:
    case 1243: {
        // What the last print run laid out; puts are ignored.
        if (put.put)
            return S_OK;
        const CGridCtrl* grid = Grid();
        // Only 1241 is a flag; the other three are page counts, with 1243 as the last branch.
        if (id == 1241)
            SetVariantBool(result, grid->m_printSelected);
        else
            SetVariantLong(result, id == 1240   ? grid->GetPrintPageCount()
                                   : id == 1242 ? grid->GetPrintXPages()
                                                : grid->GetPrintYPages());
        return S_OK;
    }
    default: return NotBuilt(id);
    }
}
