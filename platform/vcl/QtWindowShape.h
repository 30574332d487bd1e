// Window regions: a region is a set of pixels (a union of rectangles); a
// window given a region shows and takes the mouse only inside it. A
// region is made, combined and deleted by its owner until SetWindowRgn
// hands it to the window, which then owns it.
#pragma once
#include "WinDefs.h"

class QRegion;
class QPixmap;

struct TRegionObject;
typedef TRegionObject* HRGN;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// CombineRgn results.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// The pixels from left,top up to (not including) right,bottom; an empty
// region when the rectangle is empty.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// dest becomes src1 combined with src2 (src2 unused for RGN_COPY); dest
// may be one of the sources. The kind of region that results.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
// Deletes a region that no window owns.
BOOL DeleteRgn(HRGN region);
BOOL PtInRegion(HRGN region, int x, int y);
// The region's pixels (for the window layer and tests).
const QRegion& RegionOf(HRGN region);

// Gives the window (a form's Handle) the region, which the window then
// owns (nullptr: the whole window again). An empty region leaves nothing
// of the window visible. redraw repaints the window. 0 on failure.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);

// The window's background shows the picture at 0,0 (a null pixmap:
// nothing changes). window: a form's Handle or client widget.
void SetWindowPicture(HWND window, const QPixmap& picture);
