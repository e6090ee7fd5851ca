// The regions a form's separators cut its client area into, and their
// rectangles (layout.cpp); CFormLayout (layout.h) builds its windows from
// them.
//
// Rows and columns: with H horizontal and V vertical separators, row i
// (i < H) is the band above horizontal separator i and row H the band below
// the last one; column k lies left of vertical separator k, column V right
// of the last one. A vertical separator spans the rows i with
// StartAnchor < i <= EndAnchor, a horizontal one the columns likewise. The
// row below the last horizontal separator takes the same test as the
// others: a vertical separator whose EndAnchor is H ends above that row.
#pragma once

#include <vector>

#include "platform/kernel/windef.h"

class CFormControlsArray;
class CGWnd;
class CFormSeparator;

// The separators a layout is built from, in the order of their lists.
struct FormSeparatorLists {
    std::vector<CFormSeparator*> vertical;
    std::vector<CFormSeparator*> horizontal;
};

// The bounds of one region: separator indexes, -1 for the form's left or
// top edge and 32767 for its right or bottom edge.
struct FormLayoutBounds {
    int left = -1;
    int top = -1;
    int right = 32767;
    int bottom = 32767;
};

// Five pixels for a visible separator, none for an invisible one.
int SeparatorThicknessOf(const CFormSeparator* separator);
// The separators of a control list (its lists 1 vertical, 0 horizontal).
FormSeparatorLists SeparatorListsOf(const CFormControlsArray* controls);
// The regions of the separators, numbered in creation order.
std::vector<FormLayoutBounds> BuildLayoutBounds(const FormSeparatorLists& lists);
// The rectangle (left, top, right, bottom) of a region in a client area of
// that size, from the separators' current positions.
RECT LayoutRectOf(const FormLayoutBounds& bounds, const FormSeparatorLists& lists, int width, int height);

// Paints a form's or a layout window's client area (WM_PAINT): the drawn
// objects of the layout (-1: the separators and what lies on the form),
// each taken out of the area, then the rest in the window's background
// colour; nothing but the validation while the window's painting is
// suspended.
void PaintLayoutArea(CGWnd* window, CFormControlsArray* controls, int layout);
