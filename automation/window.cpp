#include "automation/window.h"

#include <string>
#include <typeinfo>

#include "automation/factory.h"
#include "core/text/textutil.h"

namespace {

struct SharedMember {
    DISPID id;
    const char* name;
};

// The members every window object shares ("menuimage" and
// "menuactiveimage" name one property).
const SharedMember kSharedMembers[] = {
    {20, "visible"},
    {21, "enabled"},
    {22, "fontname"},
    {23, "fontsize"},
    {24, "fontcharset"},
    {25, "fontbold"},
    {26, "fontitalic"},
    {27, "forecolor"},
    {28, "backcolor"},
    {29, "shadowcolor"},
    {30, "selbkcolor"},
    {31, "selforecolor"},
    {32, "tooltip"},
    {33, "borderstyle"},
    {34, "branchlist"},
    {35, "left"},
    {36, "top"},
    {37, "width"},
    {38, "clientwidth"},
    {39, "height"},
    {40, "clientheight"},
    {41, "scrollbars"},
    {42, "windowstate"},
    {43, "windowtype"},
    {44, "windowstyle"},
    {45, "windowstyleex"},
    {46, "alignment"},
    {47, "hwnd"},
    {48, "showtips"},
    {49, "lockscreen"},
    {50, "active"},
    {51, "menucount"},
    {52, "menuid"},
    {53, "menutext"},
    {54, "menuparam"},
    {55, "menudefault"},
    {56, "menugrayed"},
    {57, "menudisabled"},
    {58, "menuchecked"},
    {59, "menuseparator"},
    {60, "menuimageset"},
    {61, "menuimagesetname"},
    {62, "menuimage"},
    {62, "menuactiveimage"},
    {63, "menuinactiveimage"},
    {64, "menuparentid"},
    {65, "menutransparentcolor"},
    {66, "showmenuoncursor"},
    {67, "maxheight"},
    {68, "minheight"},
    {69, "maxwidth"},
    {70, "minwidth"},
    {71, "maxleft"},
    {72, "maxtop"},
    {73, "minleft"},
    {74, "mintop"},
    {76, "readonly"},
    {77, "modified"},
    {78, "anchor"},
    {79, "windowid"},
    {80, "commandid"},
    {81, "dragstate"},
    {82, "fontunderline"},
    {83, "fontstrikeout"},
    {1001, "addmenuitem"},
    {1002, "addmenuitemindirect"},
    {1003, "deletemenuitem"},
    {1004, "deletemenuitembyindex"},
    {1005, "clearmenu"},
    {1006, "activatepopup"},
    {1007, "deactivatepopup"},
    {1008, "setpopuptrackpoint"},
    {1009, "getmenuitem"},
    {1010, "setmenuitem"},
    {1011, "clearmenuitem"},
    {1012, "getlastmenu"},
    {1013, "getmenuitembyindex"},
    {1014, "setmenuitembyindex"},
    {1015, "processmessages"},
    {1016, "setreflect"},
    {1017, "show"},
    {1018, "refresh"},
    {1019, "loadimageset"},
    {1020, "getdatasource"},
    {1021, "getdatacursor"},
    {1022, "addxmldescription"},
    {1023, "hide"},
    {1024, "setfocus"},
    {1025, "zorder"},
    {1026, "move"},
    {1027, "onafterdeactivatepopup"},
    {1028, "onbeforeactivatepopup"},
    {1029, "onclick"},
    {1030, "onclose"},
    {1031, "ondblClick"},
    {1032, "ondestroy"},
    {1033, "ongotfocus"},
    {1034, "oninit"},
    {1035, "oninteractivechange"},
    {1036, "onlostfocus"},
    {1037, "onmiddleclick"},
    {1038, "onrightclick"},
    {1039, "onmoved"},
    {1040, "onvalid"},
    {1041, "onwhen"},
    {1042, "onactivate"},
    {1043, "ontimer"},
    {1044, "onresized"},
    {1045, "onhscrolled"},
    {1046, "onvscrolled"},
    {1047, "onkeypress"},
    {1048, "oncommand"},
    {1049, "onmousedown"},
    {1050, "onmiddledown"},
    {1051, "onrightdown"},
    {1052, "onmouseup"},
    {1053, "onmousemove"},
    {1054, "onmouseenter"},
    {1055, "onmouseleave"},
    {1056, "onmenuselected"},
    {1057, "onmousewheel"},
    {1058, "onprogrammaticchange"},
};

}  // namespace

IWindow::IWindow()
{
    m_classIID = IID_IWindow;
}

bool IWindow::Answers(REFIID iid) const
{
    return iid == IID_IWindow;
}

DISPID IWindow::SharedMemberId(const char* name)
{
    for (const SharedMember& member : kSharedMembers)
        if (SameTextNoCase(member.name, name))
            return member.id;
    return DISPID_UNKNOWN;
}

bool IWindow::KeepsDispatchIds() const
{
    return typeid(*this) == typeid(IWindow);
}

HRESULT IWindow::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids)
{
    if (!names || !names[0] || !ids)
        return E_INVALIDARG;
    try {
        const std::string name = AnsiFromBSTR(names[0]);
        const DISPID shared = SharedMemberId(name.c_str());
        if (shared == DISPID_UNKNOWN)
            return IObject::GetIDsOfNames(iid, names, count, lcid, ids);
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        ids[0] = shared;
        return S_OK;
    } catch (...) {
        return E_INVALIDARG;
    }
}

HRESULT IWindow::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argError)
{
    if (id < 20 || id >= kDynamicBase)
        return IObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
    if (result)
        VariantClear(result);
    if ((id >= 20 && id <= 83 && id != 75) || (id >= 1001 && id <= 1058))
        return SetError(DISP_E_MEMBERNOTFOUND, "Члены окна ещё не построены.");
    return S_OK;  // no member has this dispid
}
