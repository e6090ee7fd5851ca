// The tree view ("SysTreeView32") and the list view in report mode
// ("SysListView32"), registered with the standard controls and made by
// class name (dialog templates too), with Win32's messages, structures and
// notifications; and the image list both draw their pictures from: cells of
// one bitmap strip, one colour transparent.
//
// The list view knows report mode only: columns with a header, items of one
// text column with a picture and an item value, one selected item.
#pragma once

#include "platform/window/winuser.h"

// ---- image lists ---------------------------------------------------------------
struct ImageListData;
using HIMAGELIST = ImageListData*;

// An image list over cells of `cx` x `cy` of the bitmap (copied; the caller
// keeps its own); `mask` is the transparent colour (CLR_NONE: none).
HIMAGELIST ImageList_CreateFromBitmap(HBITMAP strip, int cx, int cy, COLORREF mask);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Draws cell `index` at (x, y), leaving the transparent colour alone.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
#define CLR_NONE 0xFFFFFFFFu
#define ILD_NORMAL 0x0000u

// ---- common notifications --------------------------------------------------------

#define NM_CLICK (-2)
#define NM_DBLCLK (-3)
#define NM_RETURN (-4)
#define NM_SETFOCUS (-7)
#define NM_KILLFOCUS (-8)

// ---- tree view ------------------------------------------------------------------
#define WC_TREEVIEWA "SysTreeView32"

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_NOTOOLTIPS 0x0080u

struct TreeItemData;
using HTREEITEM = TreeItemData*;
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD)))

#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

#define TVIS_SELECTED 0x0002u
#define TVIS_EXPANDED 0x0020u

struct TVITEMA {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCTA {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEMA item;
};

#define TVM_INSERTITEMA 0x1100u
#define TVM_DELETEITEM 0x1101u
#define TVM_EXPAND 0x1102u
#define TVM_GETITEMRECT 0x1104u
#define TVM_GETCOUNT 0x1105u
#define TVM_GETINDENT 0x1106u
#define TVM_SETIMAGELIST 0x1109u
#define TVM_GETNEXTITEM 0x110Au
#define TVM_SELECTITEM 0x110Bu
#define TVM_GETITEMA 0x110Cu
#define TVM_SETITEMA 0x110Du
#define TVM_GETVISIBLECOUNT 0x1110u
#define TVM_HITTEST 0x1111u
#define TVM_ENSUREVISIBLE 0x1114u

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
#define TVE_TOGGLE 0x0003u

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
#define TVGN_CARET 0x0009u

#define TVSIL_NORMAL 0

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL)
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u

struct TVHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

#define TVC_UNKNOWN 0x0000u
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVN_SELCHANGINGA (-401)
#define TVN_SELCHANGEDA (-402)
#define TVN_ITEMEXPANDINGA (-405)
#define TVN_ITEMEXPANDEDA (-406)
#define TVN_DELETEITEMA (-409)

struct NMTREEVIEWA {
    NMHDR hdr;
    UINT action = 0;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag{};
};

// ---- list view (report mode) ------------------------------------------------------
#define WC_LISTVIEWA "SysListView32"

#define LVS_REPORT 0x0001u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_NOCOLUMNHEADER 0x4000u

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u

#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u

struct LVITEMA {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u

struct LVCOLUMNA {
    UINT mask = 0;
    int fmt = 0;
    int cx = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1

#define LVM_SETIMAGELIST 0x1003u
#define LVM_GETITEMCOUNT 0x1004u
#define LVM_GETITEMA 0x1005u
#define LVM_SETITEMA 0x1006u
#define LVM_INSERTITEMA 0x1007u
#define LVM_DELETEITEM 0x1008u
#define LVM_DELETEALLITEMS 0x1009u
#define LVM_GETNEXTITEM 0x100Cu
#define LVM_GETITEMRECT 0x100Eu
#define LVM_HITTEST 0x1012u
#define LVM_ENSUREVISIBLE 0x1013u
#define LVM_GETCOLUMNA 0x1019u
#define LVM_INSERTCOLUMNA 0x101Bu
#define LVM_GETCOLUMNWIDTH 0x101Du
#define LVM_SETCOLUMNWIDTH 0x101Eu
#define LVM_SETITEMSTATE 0x102Bu
#define LVM_GETITEMSTATE 0x102Cu
#define LVM_GETITEMTEXTA 0x102Du

struct LVHITTESTINFO {
    POINT pt{};
    UINT flags = 0;
    int iItem = -1;
};
#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEM 0x000Eu

#define LVN_ITEMCHANGING (-100)
#define LVN_ITEMCHANGED (-101)

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{};
    LPARAM lParam = 0;
};
