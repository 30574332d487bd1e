// TRgnSplash: the start-up splash window, shaped by its bitmap.
#pragma once
#include "UnitRgnForm.h"

class TRgnSplash : public TRgnForm {
public:
    TRgnSplash(TComponent* Owner, TBitmap* ABitmap);
    AnsiString ClassName() const override { return "TRgnSplash"; }

    // Mode 0 shows the window in the middle of the screen and paints it at
    // once; mode 1 does so on a modern system only; any other mode shows
    // nothing.
    void ShowSplash(int Mode);
};
