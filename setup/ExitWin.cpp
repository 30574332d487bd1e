/*
 * Enables the shutdown privilege where the OS allows, then hands the flags to Hook when set,
 * otherwise asks the user to restart.
 */
#include "ExitWin.h"

#include "AccessToken.h"
#include "Forms.h"
#include "OSVersion.h"

std::function<void(UINT)> TExitWin::Hook;

void TExitWin::ExitWindows(UINT Flags) {
    TOSVersion version;
    if (version.IsNT4OrLater()) TAccessToken::EnableShutdownPrivilege();
    if (Hook) {
        Hook(Flags);
        return;
    }
    Application->MessageBox("設定を有効にするために、コンピュータを再起動してください。", "",
                            MB_OK | MB_ICONINFORMATION);
}
