/*
 * Keeps the five progress-window operations as global function pointers that start at do-nothing
 * stubs, so callers can use them whether or not the library is present. LoadGaugeon asks the
 * shared library to open the file in the folder and runs bindAll to point each global at the
 * library's export. If loading or any bind fails, unbind puts all five stubs back, so no operation
 * is left half bound. UnloadGaugeon resets the pointers before closing the library, so none of
 * them points into unloaded code.
 */
#include "Gaugeon.h"

#include "SharedLibrary.h"

namespace {

// Each stub matches its operation's signature; noCreateForm returns handle 0, meaning no window.
int32_t noCreateForm(void*) { return 0; }
void noSetApplicationHandle(void*) {}
void noProgressProcedure(int32_t, const char*, const char*, int32_t, int32_t, int32_t, TGaugeonCallback,
                         TGaugeonCallback) {}
void noSetPosition(int32_t, int32_t) {}
void noTerminate(int32_t) {}

// Never destroyed: the library stays loaded until the process ends.
TSharedLibrary& gLibrary = *new TSharedLibrary;

void unbind() {
    gaugeon_Create_Form = noCreateForm;
    gaugeon_SetApplicationHandle = noSetApplicationHandle;
    gaugeon_ProgressProcedure = noProgressProcedure;
    gaugeon_SetPosition = noSetPosition;
    gaugeon_Terminate = noTerminate;
}

}  // namespace

TGaugeonCreateForm gaugeon_Create_Form = noCreateForm;
TGaugeonSetApplicationHandle gaugeon_SetApplicationHandle = noSetApplicationHandle;
TGaugeonProgressProcedure gaugeon_ProgressProcedure = noProgressProcedure;
TGaugeonSetPosition gaugeon_SetPosition = noSetPosition;
TGaugeonTerminate gaugeon_Terminate = noTerminate;

const char* const GaugeonFileName = "Gaugeon.dll";

bool LoadGaugeon(const std::string& folder, std::string& message) {
    auto bindAll = [] {
        // The results are combined with &=, not &&, so every Bind is attempted even after an
        // earlier one fails.
        bool ok = true;
        ok &= gLibrary.Bind("gaugeon_Create_Form", gaugeon_Create_Form);
        ok &= gLibrary.Bind("gaugeon_SetApplicationHandle", gaugeon_SetApplicationHandle);
        ok &= gLibrary.Bind("gaugeon_ProgressProcedure", gaugeon_ProgressProcedure);
        ok &= gLibrary.Bind("gaugeon_SetPosition", gaugeon_SetPosition);
        ok &= gLibrary.Bind("gaugeon_Terminate", gaugeon_Terminate);
        return ok;
    };
    if (gLibrary.Load(folder, GaugeonFileName, bindAll, "進捗表示ライブラリを読み込めません。",
                      "進捗表示ライブラリに必要な関数がありません。", message))
        return true;
    unbind();
    return false;
}

bool GaugeonLoaded() { return gLibrary.IsOpen(); }

void UnloadGaugeon() {
    unbind();
    gLibrary.Close();
}
