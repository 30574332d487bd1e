/*
 * Holds the entry points of the log library as function pointers that start bound to stubs
 * returning 0, so callers can use them before, without or after loading. LoadTallyrec loads the
 * library through the shared gLibrary and binds every pointer; on failure, and in UnloadTallyrec
 * before the library closes, unbind puts all eight stubs back.
 */
#include "Tallyrec.h"

#include "SharedLibrary.h"

// Until the library is loaded every operation fails quietly: no handle,
// nothing stored, no log.
namespace {

int32_t noCreate(const char*, const char*) { return 0; }
int32_t noHandle(int32_t) { return 0; }
int32_t noAddLog(int32_t, const char*, const char*) { return 0; }
uint32_t noGetLogSize(int32_t, const char*) { return 0; }
int32_t noGetLog(int32_t, const char*, char*) { return 0; }
int32_t noLogExists(int32_t, const char*) { return 0; }
int32_t noHold(int32_t, int32_t) { return 0; }

// Never destroyed: the library stays loaded until the process ends.
TSharedLibrary& gLibrary = *new TSharedLibrary;

// Rebinds every pointer to its stub, so none keeps a value from a partial bind or from a library
// being closed.
void unbind() {
    tallyrec_Create = noCreate;
    tallyrec_Delete = noHandle;
    tallyrec_AddLog = noAddLog;
    tallyrec_GetLogSize = noGetLogSize;
    tallyrec_GetLog = noGetLog;
    tallyrec_LogExists = noLogExists;
    tallyrec_GroupLog = noHandle;
    tallyrec_Hold = noHold;
}

}  // namespace

TTallyrecCreate tallyrec_Create = noCreate;
TTallyrecDelete tallyrec_Delete = noHandle;
TTallyrecAddLog tallyrec_AddLog = noAddLog;
TTallyrecGetLogSize tallyrec_GetLogSize = noGetLogSize;
TTallyrecGetLog tallyrec_GetLog = noGetLog;
TTallyrecLogExists tallyrec_LogExists = noLogExists;
TTallyrecGroupLog tallyrec_GroupLog = noHandle;
TTallyrecHold tallyrec_Hold = noHold;

const char* const TallyrecFileName = "Tallyrec.dll";

bool LoadTallyrec(const std::string& folder, std::string& message) {
    // Uses &= rather than && so every name is still tried after one fails.
    auto bindAll = [] {
        bool ok = true;
        ok &= gLibrary.Bind("tallyrec_Create", tallyrec_Create);
        ok &= gLibrary.Bind("tallyrec_Delete", tallyrec_Delete);
        ok &= gLibrary.Bind("tallyrec_AddLog", tallyrec_AddLog);
        ok &= gLibrary.Bind("tallyrec_GetLogSize", tallyrec_GetLogSize);
        ok &= gLibrary.Bind("tallyrec_GetLog", tallyrec_GetLog);
        ok &= gLibrary.Bind("tallyrec_LogExists", tallyrec_LogExists);
        ok &= gLibrary.Bind("tallyrec_GroupLog", tallyrec_GroupLog);
        // Optional (see Tallyrec.h).
        if (ok && !gLibrary.Bind("tallyrec_Hold", tallyrec_Hold)) tallyrec_Hold = noHold;
        return ok;
    };
    if (gLibrary.Load(folder, TallyrecFileName, bindAll, "ログ管理ライブラリを読み込めないため、プログラムを開始できません。",
                      "ログ管理ライブラリに必要な関数がないため、プログラムを開始できません。", message))
        return true;
    unbind();
    return false;
}

bool TallyrecLoaded() { return gLibrary.IsOpen(); }

void UnloadTallyrec() {
    unbind();
    gLibrary.Close();
}
