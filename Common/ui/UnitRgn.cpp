#include "UnitRgn.h"

#include <QImage>
#include <QPixmap>

#include <vector>

#include "Graphics.h"

HRGN TRegionEdit::CreateRegion(TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->Empty) return CreateRectRgn(0, 0, 0, 0);
    // A 24-bit copy: every pixel compares as its colour alone.
    const QImage image = Bitmap->Pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0) return CreateRectRgn(0, 0, 0, 0);
    const uchar* first = image.constScanLine(0);
    const uchar transparent[3] = {first[0], first[1], first[2]};
    auto isTransparent = [&](const uchar* p) {
        return p[0] == transparent[0] && p[1] == transparent[1] && p[2] == transparent[2];
    };
    // Each run of non-transparent pixels in a row is a rectangle one pixel
    // high.
    std::vector<HRGN> parts;
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        int start = -1;  // first pixel of the open run
        for (int x = 0; x < width; ++x) {
            const bool clear = isTransparent(row + 3 * x);
            if (!clear && start < 0) {
                start = x;
            } else if (clear && start >= 0) {
                parts.push_back(CreateRectRgn(start, y, x, y + 1));
                start = -1;
            }
        }
        if (start >= 0) parts.push_back(CreateRectRgn(start, y, width, y + 1));
    }
    if (parts.empty()) return CreateRectRgn(0, 0, 0, 0);
    // Their union, joined in pairs (a bitmap with many runs costs n log n,
    // not n squared).
    while (parts.size() > 1) {
        size_t kept = 0;
        for (size_t i = 0; i < parts.size(); i += 2) {
            if (i + 1 < parts.size()) {
                CombineRgn(parts[i], parts[i], parts[i + 1], RGN_OR);
                DeleteRgn(parts[i + 1]);
            }
            parts[kept++] = parts[i];
        }
        parts.resize(kept);
    }
    return parts[0];
}

void TRegionEdit::SetWindowShape(HWND Window, TBitmap* Bitmap) {
    HRGN region = CreateRegion(Bitmap);
    if (SetWindowRgn(Window, region, TRUE) == 0) DeleteRgn(region);
}
