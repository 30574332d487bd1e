/*
 * Backs the tray icon with a QSystemTrayIcon, whose activation reasons become mouse messages, and
 * a 100 ms timer that reports a mouse move while the cursor lies in the icon's rectangle. Both Qt
 * objects are made by the first Add that finds a notification area and are reused by later calls.
 * Remove only hides and stops them, and the destructor schedules their deletion. The test
 * overrides for availability and area are file-level state shared by every icon.
 */
#include "QtTrayIcon.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>

#include <map>
#include <string>

#include "QtText.h"

namespace {

// Set only through SetNotifyAreaForTests; while it is set, GetAreaRect ignores the desktop for
// every icon.
bool gTestAreaSet = false;
TRect gTestArea;
// -1: the desktop says; 0 or 1: a test says.
int gTestAvailable = -1;

bool inside(const TRect& r, const TPoint& p) {
    return p.x >= r.Left && p.x < r.Right && p.y >= r.Top && p.y < r.Bottom;
}

}  // namespace

UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    static std::map<std::string, UINT> numbers;
    auto it = numbers.find(name);
    if (it != numbers.end()) return it->second;
    // The first new name gets 0xC000 and the next 0xC001; a repeated name gets its earlier number
    // back.
    const UINT number = 0xC000 + static_cast<UINT>(numbers.size());
    numbers.emplace(name, number);
    return number;
}

TPoint GetCursorPos() {
    const QPoint p = QCursor::pos();
    return TPoint(p.x(), p.y());
}

void SetCursorPos(int x, int y) { QCursor::setPos(x, y); }

TNotifyIcon::TNotifyIcon(TMouseHandler OnMouse) : onMouse_(std::move(OnMouse)) {}

TNotifyIcon::~TNotifyIcon() {
    Remove();
    // The owner may go from inside one of the icon's own signals (a click
    // that restores the program's window): the Qt objects go once it ends.
    for (QObject* o : {static_cast<QObject*>(icon_), static_cast<QObject*>(poll_)}) {
        if (!o) continue;
        QObject::disconnect(o, nullptr, nullptr, nullptr);
        o->deleteLater();
    }
}

bool TNotifyIcon::Available() {
    if (gTestAvailable >= 0) return gTestAvailable == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TNotifyIcon::Add(const QIcon* Icon, const AnsiString& Tip) {
    if (!Available()) return false;
    // The icon, its signal connection and the timer are made once; a later Add only changes the
    // picture and the tip.
    if (!icon_) {
        icon_ = new QSystemTrayIcon;
        QObject::connect(icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // A middle click and unknown reasons are dropped; only these three reasons reach the
            // handler.
            switch (reason) {
            case QSystemTrayIcon::Trigger: Deliver(WM_LBUTTONDOWN); break;
            case QSystemTrayIcon::DoubleClick: Deliver(WM_LBUTTONDBLCLK); break;
            case QSystemTrayIcon::Context: Deliver(WM_RBUTTONDOWN); break;
            default: break;
            }
        });
        poll_ = new QTimer;
        poll_->setInterval(100);
        QObject::connect(poll_, &QTimer::timeout, [this] { poll(); });
    }
    QIcon icon = Icon && !Icon->isNull() ? *Icon : QApplication::windowIcon();
    icon_->setIcon(icon);
    icon_->setToolTip(ToQString(Tip));
    icon_->show();
    // Add restarts the timer after a Remove, so polling runs exactly while the icon should be
    // shown.
    poll_->start();
    return true;
}

void TNotifyIcon::Remove() {
    // Stopping the timer keeps a hidden icon from reporting moves; the objects stay for the next
    // Add.
    if (poll_) poll_->stop();
    if (icon_) icon_->hide();
}

bool TNotifyIcon::Shown() const { return icon_ && icon_->isVisible(); }

bool TNotifyIcon::GetAreaRect(TRect& Rect) const {
    // A test area wins even when the icon is hidden or was never added.
    if (gTestAreaSet) {
        Rect = gTestArea;
        return true;
    }
    if (!Shown()) return false;
    const QRect g = icon_->geometry();
    // The desktop may not tell where the icon is; an empty geometry then counts as unknown.
    if (g.isEmpty()) return false;
    // Right and bottom are exclusive, as inside() expects: a 16x16 icon at 10,20 gives
    // 10,20,26,36.
    Rect = TRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    return true;
}

void TNotifyIcon::Deliver(UINT MouseMessage) {
    if (onMouse_) onMouse_(MouseMessage);
}

void TNotifyIcon::SetNotifyAreaForTests(const TRect* Rect) {
    gTestAreaSet = Rect != nullptr;
    if (Rect) gTestArea = *Rect;
}

void TNotifyIcon::SetAvailableForTests(const bool* IsAvailable) {
    // true gives 1, false gives 0 and nullptr gives -1, so Available asks the desktop again.
    gTestAvailable = IsAvailable ? (*IsAvailable ? 1 : 0) : -1;
}

void TNotifyIcon::poll() {
    TRect area;
    // A cursor resting in the area gets WM_MOUSEMOVE again on each tick, one message per 100 ms.
    if (GetAreaRect(area) && inside(area, GetCursorPos())) Deliver(WM_MOUSEMOVE);
}
