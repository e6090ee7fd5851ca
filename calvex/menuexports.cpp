// The host's context menus with images: items added one by one to a
// hidden window's menu description, then tracked at the mouse cursor; the
// chosen command id and the chosen item's parameter text go back to the
// host.
#include <cstdint>
#include <new>
#include <string>

#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/base/object.h"
#include "forms/libraryres.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

namespace {

// The hidden window that holds the menu being filled: its menu
// description, popup menu and image list.
class CKZMenuWnd : public CGWnd {
public:
    CKZMenuWnd() { CreateEx(0, "", WS_OVERLAPPEDWINDOW & ~WS_VISIBLE, 0, 0, 0, 0, nullptr, 0); }
    ~CKZMenuWnd() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
        delete m_imageList;
        m_imageList = nullptr;
    }
    CKZMenuWnd(const CKZMenuWnd&) = delete;
    CKZMenuWnd& operator=(const CKZMenuWnd&) = delete;

    // The chosen command id; 0 when dismissed or there is no menu.
    int TrackMenu()
    {
        CGMenuItems& items = MenuItems();
        HMENU menu = items.BuildPopupMenu(0, true, 0);
        if (!menu)
            return 0;
        items.m_menu = menu;
        SetFocus();
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        ShowCursor(TRUE);
        POINT at{};
        GetCursorPos(&at);
        const int chosen = static_cast<int>(
            TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, GetSafeHwnd(), nullptr));
        items.m_menu = nullptr;
        DestroyMenu(menu);
        return chosen;
    }

    // The parameter text of the first item with the id; empty for none.
    std::string GetItemParameter(int id)
    {
        return id == 0 ? std::string() : std::string(MenuItems().GetItemText(id).GetText());
    }

    CGImageList& Images()
    {
        if (!m_imageList)
            m_imageList = new CGImageList;
        return *m_imageList;
    }
};

CKZMenuWnd* g_pending = nullptr;
std::string g_parameter;

void DropPending()
{
    delete g_pending;
    g_pending = nullptr;
}

}  // namespace

int32_t kz_menuAddItem(const char* text, int32_t id, const char* parameter, bool isDefault, bool grayed, bool disabled,
                       bool checked, bool separator, int32_t strip, int32_t image, int32_t disabledImage,
                       int32_t parentId)
{
    if (!g_pending) {
        // The framework's window classes of this library's copy.
        InitFramework(static_cast<HINSTANCE>(Calvex().module), nullptr, "", 0);
        g_pending = new (std::nothrow) CKZMenuWnd;
        if (!g_pending || !g_pending->GetSafeHwnd()) {
            DropPending();
            return 0;
        }
    }
    CGImageList& images = g_pending->Images();
    if (strip != 0)
        // A strip the library does not have leaves the item without image.
        images.LoadBitmapStrip(LibraryModuleHandle(), strip, 17, 17, GetSysColor(COLOR_MENU), 0);
    CGMenuItemSpec spec;
    spec.text = text ? text : "";
    spec.id = id;
    spec.hintText = parameter ? parameter : "";
    spec.isDefault = isDefault;
    spec.grayed = grayed;
    spec.disabled = disabled;
    spec.checkMark = checked;
    spec.separator = separator;
    spec.bitmapId = strip;
    spec.image = strip != 0 ? image : -1;
    spec.disabledImage = strip != 0 ? disabledImage : -1;
    spec.parentId = parentId;
    spec.imageList = &images;
    return g_pending->MenuItems().AddItem(spec);
}

int32_t kz_menuActivate()
{
    if (!g_pending)
        return 0;
    const int chosen = g_pending->TrackMenu();
    g_parameter = g_pending->GetItemParameter(chosen);
    DropPending();
    return chosen;
}

const char* kz_menuParameter()
{
    return g_parameter.c_str();
}

int32_t kz_menuClear()
{
    DropPending();
    return 1;
}
