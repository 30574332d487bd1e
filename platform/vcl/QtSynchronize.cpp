/*
 * Sets the WakeMainThread hook to queue CheckSynchronize on the Qt application's event loop;
 * without an application, nothing is queued.
 */
#include "QtSynchronize.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "Thread.h"

void InstallQtSynchronize() {
    WakeMainThread = [] {
        QCoreApplication* app = QCoreApplication::instance();
        if (app) QMetaObject::invokeMethod(app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    };
}
