// The frame a popup or child form draws for itself: caption bar with its
// picture, text and buttons, a sizing frame or a thin border, their hit testing,
// the smallest size the user may drag the window to, and the frame's
// colours and painting. Geometry comes from the system metrics
// (SM_CYCAPTION, SM_CXFRAME, SM_CXSIZE, ...), so the frame looks the same
// standing alone or embedded in a host window.
#pragma once

#include "formwindow/form.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

class CGImageList;
class CGWnd;

// The frame keys of a form's description.
struct FormFrameFlags {
    bool titlebar = false;
    bool closable = false;
    bool maxButton = false;
    bool minButton = false;
    bool sizable = false;
    bool thickFrame = false;
    bool border = false;
    bool moveable = true;
};

enum FormCaptionPart { kCaptionImage = 0, kCaptionMinimise = 1, kCaptionMaximise = 2, kCaptionClose = 3 };

// What a caption button shows.
struct FormCaptionState {
    bool hover[4] = {false, false, false, false};  // by FormCaptionPart
    bool pressed[4] = {false, false, false, false};
    bool maximised = false;
    bool minimised = false;
    // The caption picture: image of strip imageSet of the list; none
    // without a list or with an image below 0.
    CGImageList* images = nullptr;
    int32_t imageSet = -1;
    int32_t image = -1;
    int32_t imageStyle = 0;
};

constexpr int kCaptionGlyph = 17;

// Caption height SM_CYCAPTION with a title bar; frame SM_CXFRAME with a
// thick frame, 1 with a border, else 0.
FormFrameMetrics GetFormFrameMetrics(const FormFrameFlags& flags);
// The client rectangle of a window of that size, in window coordinates:
// less the frame at the left, right and bottom and the caption at the top.
RECT FormClientRect(const FormFrameMetrics& m, int width, int height);
// A caption part's rectangle in window coordinates.
RECT FormCaptionButtonRect(const FormFrameMetrics& m, int part, int windowWidth);
// The HT* code of a point relative to the window's top-left corner.
int HitTestFormFrame(const FormFrameFlags& flags, int x, int y, int width, int height);
// The smallest width and height the user may size the window to.
SIZE FormMinimumTrackSize(const FormFrameFlags& flags);
// Widens or heightens a sizing rectangle (WM_SIZING) to the minimum, moving
// the edge that is being dragged.
void ApplyFormSizingMinimum(const FormFrameFlags& flags, UINT edge, RECT* rect);

// The caption colour and its dark and light edges for a background: a
// bright background (mean of red, green, blue above 127) gets a darker
// caption, a dark one a lighter caption.
struct FormFrameColours {
    COLORREF caption;
    COLORREF dark;
    COLORREF light;
};
FormFrameColours FormFrameColoursFor(COLORREF background);

// The caption's text and buttons (window coordinates) on a window DC.
void DrawFormCaptionContents(CGWnd* window, HDC dc, const FormFrameFlags& flags, int windowWidth, bool active,
                             const char* caption, const FormCaptionState& state);
// Paints the whole frame of the window on a window DC (window
// coordinates): caption (gradient when active), buttons, text, and the
// sizing bands or the window's border in its border style.
void PaintFormFrame(CGWnd* window, HDC dc, const FormFrameFlags& flags, bool active, COLORREF background,
                    const char* caption, const FormCaptionState& state);
