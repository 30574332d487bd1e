/*
 * Shows the bitmap-shaped splash form centred on screen and paints it at once, unless its mode or
 * the system version rules that out.
 */
#include "RgnSplashForm.h"

#include "OSVersion.h"

TRgnSplash::TRgnSplash(TComponent* Owner, TBitmap* ABitmap) : TRgnForm(Owner, ABitmap) {
    Name = "RgnSplash";
    Position = poScreenCenter;
}

void TRgnSplash::ShowSplash(int Mode) {
    bool show = Mode == 0;
    if (Mode == 1) {
        TOSVersion version;
        show = version.IsNT4OrLater();
    }
    if (!show) return;
    Show();
    Update();
}
