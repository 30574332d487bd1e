#include "Gaugeon.h"

#include "SharedLibrary.h"

namespace {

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
    message.clear();
    if (gLibrary.IsOpen()) return true;
    if (!gLibrary.Open(folder, GaugeonFileName)) {
        message = std::string("進捗表示ライブラリを読み込めません。\r\n") + gLibrary.Path();
        if (!gLibrary.Reason().empty()) message += "\r\n" + gLibrary.Reason();
        return false;
    }
    bool ok = true;
    ok &= gLibrary.Bind("gaugeon_Create_Form", gaugeon_Create_Form);
    ok &= gLibrary.Bind("gaugeon_SetApplicationHandle", gaugeon_SetApplicationHandle);
    ok &= gLibrary.Bind("gaugeon_ProgressProcedure", gaugeon_ProgressProcedure);
    ok &= gLibrary.Bind("gaugeon_SetPosition", gaugeon_SetPosition);
    ok &= gLibrary.Bind("gaugeon_Terminate", gaugeon_Terminate);
    if (!ok) {
        unbind();
        message = std::string("進捗表示ライブラリに必要な関数がありません。\r\n") + gLibrary.Path() +
                  "\r\n" + gLibrary.Missing();
        gLibrary.Close();
        return false;
    }
    return true;
}

bool GaugeonLoaded() { return gLibrary.IsOpen(); }

void UnloadGaugeon() {
    unbind();
    gLibrary.Close();
}
