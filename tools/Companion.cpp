/*
 * Helpers shared by the launchers. They find the executable's folder, check that an on-disk path
 * survives a round trip through Shift_JIS, and show an information box, creating a QApplication
 * only when a real display exists and none is running yet.
 */
#include "Companion.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>

#include "Cp932.h"
#include "DialogHost.h"
#include "QtDialogHost.h"
#include "SpecialFolders.h"
#include "WinDefs.h"

namespace companion {

std::string OwnFolder() {
    const std::string exe = winfs::NativeExecutablePath();
    // For "/opt/app/Launch" the result is "/opt/app/", with the slash kept.
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

bool ToSystemPath(const std::string& native, std::string& cp932) {
    cp932 = cp932::fromUtf8(native);
    // Converting back and comparing catches characters that Shift_JIS cannot hold.
    return cp932::toUtf8(cp932) == native;
}

namespace {

// A display the user can see: an X or Wayland session, and not Qt's
// offscreen platform.
bool hasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strcmp(platform, "offscreen") == 0) return false;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

void ShowInfo(const char* text) {
    std::unique_ptr<QApplication> app;
    if (hasDisplay() && !QApplication::instance()) {
        // These are static because QApplication keeps argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "companion";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        InstallQtPlatform();
    }
    ::MessageBox(nullptr, text, "", MB_OK | MB_ICONINFORMATION);
}

}  // namespace companion
