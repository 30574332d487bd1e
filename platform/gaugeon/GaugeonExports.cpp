// The five operations of the progress window library. A handle is a
// positive 32-bit number naming a progress window; 0 is no handle. Texts
// are NUL-terminated Shift_JIS. The window lives in the caller's GUI
// thread and is kept painted while the work callback reports positions.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>

#include "Cp932.h"

#define GAUGEON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Gauge {
    QPointer<QWidget> owner;
    QPointer<QWidget> window;
    QProgressBar* bar = nullptr;
};

std::map<int32_t, Gauge> gGauges;
int32_t gLastHandle = 0;
void* gApplication = nullptr;

Gauge* find(int32_t h) {
    auto it = gGauges.find(h);
    return it == gGauges.end() ? nullptr : &it->second;
}

QString text(const char* s) { return QString::fromUtf8(cp932::toUtf8(s ? s : "").c_str()); }

// Lets the window paint itself between steps of the work.
void pump() {
    if (QApplication::instance()) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// owner: the owning window (a QWidget), or null.
GAUGEON_EXPORT int32_t gaugeon_Create_Form(void* owner) {
    do {
        gLastHandle = gLastHandle >= INT32_MAX ? 1 : gLastHandle + 1;
    } while (gGauges.count(gLastHandle) != 0);
    Gauge& g = gGauges[gLastHandle];
    g.owner = static_cast<QWidget*>(owner);
    return gLastHandle;
}

// The application the progress windows belong to (kept for the windows made
// after it; Qt itself has one application per process).
GAUGEON_EXPORT void gaugeon_SetApplicationHandle(void* application) { gApplication = application; }

// Shows the progress window, runs work, then finish, and returns. The two
// reserved numbers are ignored. Without a GUI application the work runs
// without a window.
GAUGEON_EXPORT void gaugeon_ProgressProcedure(int32_t h, const char* caption, const char* message,
                                              int32_t maximum, int32_t, int32_t, void (*work)(),
                                              void (*finish)()) {
    Gauge* g = find(h);
    if (!g) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !g->window) {
        auto* w = new QWidget(g->owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowModality(g->owner ? Qt::WindowModal : Qt::ApplicationModal);
        w->setWindowTitle(text(caption));
        auto* layout = new QVBoxLayout(w);
        auto* label = new QLabel(text(message), w);
        label->setObjectName("GaugeMessage");
        layout->addWidget(label);
        g->bar = new QProgressBar(w);
        g->bar->setObjectName("GaugeBar");
        g->bar->setRange(0, maximum > 0 ? maximum : 100);
        g->bar->setValue(0);
        layout->addWidget(g->bar);
        w->setMinimumWidth(360);
        g->window = w;
        w->show();
        pump();
    }
    if (work) work();
    if (finish) finish();
}

GAUGEON_EXPORT void gaugeon_SetPosition(int32_t h, int32_t position) {
    Gauge* g = find(h);
    if (!g || !g->window || !g->bar) return;
    g->bar->setValue(position);
    pump();
}

// Closes the window and frees the handle.
GAUGEON_EXPORT void gaugeon_Terminate(int32_t h) {
    Gauge* g = find(h);
    if (!g) return;
    if (g->window) g->window->close();
    gGauges.erase(h);
}

