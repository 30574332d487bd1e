/*
 * Implements Windows-style regions as heap TRegionObjects wrapping a QRegion, combined with Qt's
 * set operations and classified with the Windows region kinds. SetWindowRgn makes a region the
 * widget's mask and hands it to a named QObject child, so Qt deletes the region with the window; a
 * later call deletes the earlier holder, and with it the earlier region, first. SetWindowPicture
 * paints a pixmap as the window background through the palette.
 */
#include "QtWindowShape.h"

#include <QPalette>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

struct TRegionObject {
    QRegion region;
};

namespace {

// Each window's region, kept with the window and deleted with it.
class WindowRegion : public QObject {
public:
    // The window as QObject parent is what deletes the keeper, and so its region, when the window
    // goes.
    WindowRegion(QWidget* window, HRGN region) : QObject(window), region_(region) {}
    ~WindowRegion() override { delete region_; }

private:
    HRGN region_;
};

// The object name lets SetWindowRgn find the previous keeper among the window's direct children.
const char kRegionChild[] = "corvane_window_region";

int kindOf(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    // One rectangle is simple (0,0,10,10); an L shape made of two rectangles is complex.
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new TRegionObject;
    // Right and bottom are exclusive: 0,0,10,5 gives a 10x5 region of 50 pixels; equal or reversed
    // edges leave it empty.
    if (right > left && bottom > top) r->region = QRegion(left, top, right - left, bottom - top);
    return r;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    if (!dest || !src1 || (mode != RGN_COPY && !src2)) return RGN_ERROR;
    switch (mode) {
    case RGN_AND: dest->region = src1->region.intersected(src2->region); break;
    case RGN_OR: dest->region = src1->region.united(src2->region); break;
    case RGN_XOR: dest->region = src1->region.xored(src2->region); break;
    case RGN_DIFF: dest->region = src1->region.subtracted(src2->region); break;
    case RGN_COPY: dest->region = src1->region; break;
    default: return RGN_ERROR;
    }
    // Checked after the assignment, so it reports the result even when dest is also a source.
    return kindOf(dest->region);
}

BOOL DeleteRgn(HRGN region) {
    if (!region) return FALSE;
    delete region;
    return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y) { return region && region->region.contains(QPoint(x, y)) ? TRUE : FALSE; }

const QRegion& RegionOf(HRGN region) {
    static const QRegion none;
    return region ? region->region : none;
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
    auto* w = static_cast<QWidget*>(window);
    if (!w) return 0;
    // Deleting the old keeper deletes the region it held; when none is found, deleting nullptr
    // does nothing.
    delete w->findChild<WindowRegion*>(kRegionChild, Qt::FindDirectChildrenOnly);
    if (!region) {
        w->clearMask();
    } else {
        auto* keeper = new WindowRegion(w, region);
        keeper->setObjectName(kRegionChild);
        if (region->region.isEmpty())
            // Qt reads an empty mask as none: a pixel outside the window
            // leaves nothing of it.
            w->setMask(QRegion(-1, -1, 1, 1));
        else
            w->setMask(region->region);
    }
    if (redraw) w->update();
    return 1;
}

void SetWindowPicture(HWND window, const QPixmap& picture) {
    auto* w = static_cast<QWidget*>(window);
    if (!w || picture.isNull()) return;
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, QBrush(picture));
    w->setPalette(pal);
    // Without auto fill, the palette's Window brush is not painted behind the widget.
    w->setAutoFillBackground(true);
}
