#include "UnitRgn.h"

#include <QImage>
#include <QPixmap>

#include "Graphics.h"

HRGN TRegionEdit::CreateRegion(TBitmap* Bitmap) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!Bitmap || Bitmap->Empty) return region;
    // A 24-bit copy: every pixel compares as its colour alone.
    const QImage image = Bitmap->Pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0) return region;
    const uchar* first = image.constScanLine(0);
    const uchar transparent[3] = {first[0], first[1], first[2]};
    auto isTransparent = [&](const uchar* p) {
        return p[0] == transparent[0] && p[1] == transparent[1] && p[2] == transparent[2];
    };
    auto addRun = [&](int left, int right, int y) {
        HRGN run = CreateRectRgn(left, y, right, y + 1);
        CombineRgn(region, region, run, RGN_OR);
        DeleteRgn(run);
    };
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        int start = -1;  // first pixel of the open run
        for (int x = 0; x < width; ++x) {
            const bool clear = isTransparent(row + 3 * x);
            if (!clear && start < 0) {
                start = x;
            } else if (clear && start >= 0) {
                addRun(start, x, y);
                start = -1;
            }
        }
        if (start >= 0) addRun(start, width, y);
    }
    return region;
}

void TRegionEdit::SetWindowShape(HWND Window, TBitmap* Bitmap) {
    HRGN region = CreateRegion(Bitmap);
    if (SetWindowRgn(Window, region, TRUE) == 0) DeleteRgn(region);
}
