// A new grid control as a plain window object, for the object factory
// (which does not see the grid's own records).
#pragma once

class CGWnd;

CGWnd* NewGridControl();
