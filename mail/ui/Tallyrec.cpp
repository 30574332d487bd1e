/*
 * Loads the log library at run time and points the global tallyrec_ function pointers at its seven
 * entry points; until then each pointer holds a stub that returns zero. LoadTallyrec builds the
 * library's path, opens it and resolves every symbol, and it keeps the handle only when all seven
 * are found. Otherwise it puts the stubs back, closes the library and writes the reason into
 * message. UnloadTallyrec puts the stubs back before it closes the library, so no pointer is left
 * aimed into code that has been unloaded.
 */
#include "Tallyrec.h"

#include <dlfcn.h>

#include "Cp932.h"

// Until the library is loaded every operation fails quietly: no handle,
// nothing stored, no log.
namespace {

// The stubs match the library's signatures, so callers never need to check for null before
// calling.
int32_t noCreate(const char*, const char*) { return 0; }
int32_t noHandle(int32_t) { return 0; }
int32_t noAddLog(int32_t, const char*, const char*) { return 0; }
uint32_t noGetLogSize(int32_t, const char*) { return 0; }
int32_t noGetLog(int32_t, const char*, char*) { return 0; }
int32_t noLogExists(int32_t, const char*) { return 0; }

void* gLibrary = nullptr;

// Resets all seven pointers together, including any that a partial bind had already aimed into the
// library.
void unbind() {
    tallyrec_Create = noCreate;
    tallyrec_Delete = noHandle;
    tallyrec_AddLog = noAddLog;
    tallyrec_GetLogSize = noGetLogSize;
    tallyrec_GetLog = noGetLog;
    tallyrec_LogExists = noLogExists;
    tallyrec_GroupLog = noHandle;
}

template <class F>
bool bind(void* lib, const char* name, F& target, std::string& missing) {
    // Each missing name is added to a comma-separated list, for example "tallyrec_GetLog,
    // tallyrec_GroupLog", which then appears in the error message.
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

TTallyrecCreate tallyrec_Create = noCreate;
TTallyrecDelete tallyrec_Delete = noHandle;
TTallyrecAddLog tallyrec_AddLog = noAddLog;
TTallyrecGetLogSize tallyrec_GetLogSize = noGetLogSize;
TTallyrecGetLog tallyrec_GetLog = noGetLog;
TTallyrecLogExists tallyrec_LogExists = noLogExists;
TTallyrecGroupLog tallyrec_GroupLog = noHandle;

const char* const TallyrecFileName = "Tallyrec.dll";

bool LoadTallyrec(const std::string& folder, std::string& message) {
    message.clear();
    // A second call while the library is loaded does nothing and succeeds.
    if (gLibrary) return true;
    // An empty folder means the current directory, and a slash is added when the folder lacks one:
    // "/opt/app" becomes "/opt/app/Tallyrec.dll".
    std::string path = folder.empty() ? std::string("./") : folder;
    if (path.back() != '/') path += '/';
    path += TallyrecFileName;
    // The path is held in CP932 and converted for dlopen; RTLD_NOW resolves everything at load
    // time, so an unresolved dependency fails here rather than later.
    void* lib = ::dlopen(cp932::toUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        message = std::string("ログ管理ライブラリを読み込めないため、プログラムを開始できません。\r\n") + path;
        if (why) message += std::string("\r\n") + cp932::fromUtf8(why);
        return false;
    }
    std::string missing;
    bool ok = true;
    // The &= still calls every bind after a failure, so the message lists all the missing symbols,
    // not just the first.
    ok &= bind(lib, "tallyrec_Create", tallyrec_Create, missing);
    ok &= bind(lib, "tallyrec_Delete", tallyrec_Delete, missing);
    ok &= bind(lib, "tallyrec_AddLog", tallyrec_AddLog, missing);
    ok &= bind(lib, "tallyrec_GetLogSize", tallyrec_GetLogSize, missing);
    ok &= bind(lib, "tallyrec_GetLog", tallyrec_GetLog, missing);
    ok &= bind(lib, "tallyrec_LogExists", tallyrec_LogExists, missing);
    ok &= bind(lib, "tallyrec_GroupLog", tallyrec_GroupLog, missing);
    if (!ok) {
        unbind();
        ::dlclose(lib);
        message = std::string("ログ管理ライブラリに必要な関数がないため、プログラムを開始できません。\r\n") + path +
                  "\r\n" + missing;
        return false;
    }
    gLibrary = lib;
    return true;
}

bool TallyrecLoaded() { return gLibrary != nullptr; }

void UnloadTallyrec() {
    unbind();
    if (gLibrary) ::dlclose(gLibrary);
    gLibrary = nullptr;
}
