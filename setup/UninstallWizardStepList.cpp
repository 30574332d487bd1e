/*
 * Adds the uninstall wizard's four pages in order (start, progress, failure, completion), the
 * order GetNextStep follows through each step's Next.
 */
#include "UninstallWizardStepList.h"

TUninstallWizardStepList::TUninstallWizardStepList() {
    AddStep("PID_START", "アンインストールの開始", "アンインストールを開始しようとしています。", "", "実行(&R)");
    AddStep("PID_UNINSTALL", "アンインストール", "アンインストールしています。", "", "");
    AddStep("PID_FAILURE", "削除に失敗", "以下のファイルの削除に失敗しました。手動で削除してください。", "",
            "終了(&E)");
    AddStep("PID_COMPLETE", "アンインストールの完了", "アンインストールが完了しました。", "", "");
}
