/*
 * Loads the progress display library at run time and binds its five functions to global pointers.
 * Until loading succeeds, and again after unloading, each pointer refers to a do-nothing stub.
 * Callers can therefore call them without checking GaugeonLoaded. LoadGaugeon either binds all
 * five and keeps the library open, or restores the stubs, closes the library and returns a message
 * naming what failed.
 */
#include "Gaugeon.h"

#include <dlfcn.h>

#include "Cp932.h"

namespace {

// The stub form call reports 0.
int32_t noCreateForm(void*) { return 0; }
void noSetApplicationHandle(void*) {}
void noProgressProcedure(int32_t, const char*, const char*, int32_t, int32_t, int32_t, TGaugeonCallback,
                         TGaugeonCallback) {}
void noSetPosition(int32_t, int32_t) {}
void noTerminate(int32_t) {}

void* gLibrary = nullptr;

// Restores every pointer to its stub. This must run before the library is closed, or the pointers
// would point into unloaded code.
void unbind() {
    gaugeon_Create_Form = noCreateForm;
    gaugeon_SetApplicationHandle = noSetApplicationHandle;
    gaugeon_ProgressProcedure = noProgressProcedure;
    gaugeon_SetPosition = noSetPosition;
    gaugeon_Terminate = noTerminate;
}

// Appends a missing name to the comma-separated list; the target is left unchanged in that case.
template <class F>
bool bind(void* lib, const char* name, F& target, std::string& missing) {
    void* p = ::dlsym(lib, name);
    if (!p) {
        if (!missing.empty()) missing += ", ";
        missing += name;
        return false;
    }
    target = reinterpret_cast<F>(p);
    return true;
}

}  // namespace

TGaugeonCreateForm gaugeon_Create_Form = noCreateForm;
TGaugeonSetApplicationHandle gaugeon_SetApplicationHandle = noSetApplicationHandle;
TGaugeonProgressProcedure gaugeon_ProgressProcedure = noProgressProcedure;
TGaugeonSetPosition gaugeon_SetPosition = noSetPosition;
TGaugeonTerminate gaugeon_Terminate = noTerminate;

const char* const GaugeonFileName = "Gaugeon.dll";

bool LoadGaugeon(const std::string& folder, std::string& message) {
    message.clear();
    // A second call while loaded returns true with an empty message and does not reopen the
    // library.
    if (gLibrary) return true;
    // An empty folder means "./", and a trailing "/" is added when absent. For example, "lib"
    // becomes "lib/" followed by GaugeonFileName.
    std::string path = folder.empty() ? std::string("./") : folder;
    if (path.back() != '/') path += '/';
    path += GaugeonFileName;
    // The path is converted from CP932 to UTF-8 for dlopen; dlerror's text is converted back for
    // the message.
    void* lib = ::dlopen(cp932::toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        message = std::string("進捗表示ライブラリを読み込めません。\r\n") + path;
        if (why) message += std::string("\r\n") + cp932::fromUtf8(why);
        return false;
    }
    std::string missing;
    bool ok = true;
    // Combined with &= rather than &&, so every symbol is looked up and the message lists all
    // missing names, not just the first.
    ok &= bind(lib, "gaugeon_Create_Form", gaugeon_Create_Form, missing);
    ok &= bind(lib, "gaugeon_SetApplicationHandle", gaugeon_SetApplicationHandle, missing);
    ok &= bind(lib, "gaugeon_ProgressProcedure", gaugeon_ProgressProcedure, missing);
    ok &= bind(lib, "gaugeon_SetPosition", gaugeon_SetPosition, missing);
    ok &= bind(lib, "gaugeon_Terminate", gaugeon_Terminate, missing);
    if (!ok) {
        // Some pointers may already be bound into lib, so the stubs are restored before it is
        // closed.
        unbind();
        ::dlclose(lib);
        message = std::string("進捗表示ライブラリに必要な関数がありません。\r\n") + path + "\r\n" + missing;
        return false;
    }
    gLibrary = lib;
    return true;
}

bool GaugeonLoaded() { return gLibrary != nullptr; }

void UnloadGaugeon() {
    // When nothing is loaded, only the stubs are reset.
    unbind();
    if (gLibrary) ::dlclose(gLibrary);
    gLibrary = nullptr;
}
