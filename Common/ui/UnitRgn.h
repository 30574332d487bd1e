// TRegionEdit: the shape of a window from a bitmap. The colour of the
// bitmap's top-left pixel is transparent; every other pixel belongs to the
// shape.
#pragma once
#include "Classes.h"
#include "QtWindowShape.h"

class TBitmap;

class TRegionEdit : public TObject {
public:
    AnsiString ClassName() const override { return "TRegionEdit"; }

    // The region of the bitmap's non-transparent pixels, one rectangle per
    // run of them in a row (an empty region for an empty bitmap or one of a
    // single colour). The caller owns the region.
    HRGN CreateRegion(TBitmap* Bitmap);
    // Gives the window the bitmap's region and redraws it; the window then
    // owns the region.
    void SetWindowShape(HWND Window, TBitmap* Bitmap);
};
