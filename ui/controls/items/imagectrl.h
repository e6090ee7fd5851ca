// CImageCtrl: a windowless picture item: its place and state, painted by
// the window it belongs to (the settings' meaning lies with that owner).
#pragma once

#include "core/base/object.h"
#include "ui/framework/colorset.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/wnd.h"

class CImageCtrl : public CObject {
    CG_DECLARE_DYNCREATE(CImageCtrl)

public:
    CImageCtrl() = default;
    // A new item with the start values; null when memory runs out.
    static CImageCtrl* Create();

    // Invalidates the rectangle in the owner (erase) and, with `updateNow`,
    // paints the owner at once; 0 without an owner or while hidden.
    int Invalidate(bool updateNow);
    // Invalidates the current area (nothing while hidden), then stores the
    // flag; answers the new flag. A caller that shows an item invalidates
    // it again afterwards.
    bool SetVisible(bool visible);
    bool IsVisible() const { return m_state[2]; }
    RECT GetRect() const { return RECT{m_x, m_y, m_x + m_width, m_y + m_height}; }

    // The picture as its owner paints it: the rectangle in the background
    // colour (`background` when transparent), then the current picture
    // (the active one when enabled, else the inactive one; an inactive
    // number below -1 stands for the active one, -1 shows none) keyed by
    // the transparent colour, then the border. Stretch mode 0 sets the
    // picture in its own size by the alignment and clips it, 1 scales it
    // into the rectangle keeping its proportions, 2 stretches it over the
    // rectangle. With auto size the rectangle takes the picture's size
    // first. Without an image list only the background and the border.
    // Nothing while hidden.
    void Draw(HDC dc, COLORREF background);
    // The picture shown now, or -1.
    int CurrentPicture() const;
    // The rectangle takes the current picture's cell size (nothing without
    // one).
    bool UpdateImageSize();
    // Borders: 0 none, 1 raised, 2 sunken, 3 flat, 6 3D shape.
    static void DrawBorder(HDC dc, const RECT& r, int style, COLORREF shadow, COLORREF light);

    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_value = 0;
    bool m_state[4] = {false, true, true, true};  // the third is "visible"
    int m_setting1 = 1;
    int m_setting2 = 0;
    int m_settings[5] = {-1, -1, -1, -1, -1};
    CGColorValue m_colour = -3;
    CGWnd* m_owner = nullptr;
    int m_setting3 = 0;
    CGShapeColors m_colors;
    // The pictures (not owned): strip m_settings[0], cells m_settings[1]
    // (active) and m_settings[2] (inactive).
    CGImageList* m_images = nullptr;
    // Minimum left, top, maximum left, top, minimum width, height, maximum
    // width, height; below 0 is none.
    int m_limits[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The visibility switch of the three windowless kinds; a null item
// answers 0.
class CStatic;
class CGroupBox;
int SetItemVisible(CImageCtrl* item, bool visible);
int SetItemVisible(CStatic* item, bool visible);
int SetItemVisible(CGroupBox* item, bool visible);
