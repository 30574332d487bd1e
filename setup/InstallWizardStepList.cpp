/*
 * Fills the install wizard's default page list with nine pages, from PID_WELCOME to PID_COMPLETE
 * in order, each with a title, a line of text and two button captions.
 */
#include "InstallWizardStepList.h"

TInstallWizardStepList::TInstallWizardStepList() {
    AddStep("PID_WELCOME", "ようこそ", "Tarrow インストール・ウィザードを開始します。", "", "次へ(&N) >");
    AddStep("PID_LICENSE", "ライセンス規約", "以下の契約条項を慎重にお読みください", "< 戻る(&B)", "次へ(&N) >");
    AddStep("PID_USER", "インストールユーザーの選択", "インストールするユーザーを選択してください。", "< 戻る(&B)",
            "次へ(&N) >");
    AddStep("PID_PATH", "インストールフォルダの設定",
            "以下のフォルダへソフトウェアをインストールしようとしています。", "< 戻る(&B)", "次へ(&N) >");
    AddStep("PID_START", "インストールの開始", "インストールをする準備ができました。", "< 戻る(&B)",
            "インストール(&I)");
    // This page, like PID_REBOOT and PID_COMPLETE, leaves both captions empty; PID_WELCOME leaves
    // only the first one empty.
    AddStep("PID_INSTALL", "インストール", "インストールしています。", "", "");
    AddStep("PID_ICON", "アイコンの作成", "作成したいアイコンにチェックを入れてください。", "", "次へ(&N) >");
    AddStep("PID_REBOOT", "再起動",
            "インストールが完了しました。インストールを有効にするには再起動する必要があります。", "", "");
    AddStep("PID_COMPLETE", "インストールの完了", "インストールが正常に完了しました。", "", "");
}
