#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CSVExportForm.h"
#include "CSVImport2Form.h"
#include "ExportMemberForm.h"
#include "GroupTestSupport.h"
#include "IDTVSelGroup.h"
#include "ImportMemberForm.h"
#include "MemberTable.h"
#include "SelectGroupForm.h"
#include "UiSupport.h"

namespace {

const char* const kGroup1 = "N_20261214100000";
const char* const kGroup2 = "N_20261214100001";
const std::string kFixture = std::string(CORVANE_SOURCE_DIR) + "/tests/fixtures/csv/members_sjis.csv";

std::string PageOf(TWizard* w) {
    TTabSheet* p = static_cast<TTabSheet*>(w->PageControl->ActivePage);
    return p ? p->Name.std() : "";
}

// Two groups under the root: 営業部 and 総務部.
class MemberIOTest : public ::testing::Test {
protected:
    MemberIOTest() {
        WriteFile(data.file("GTree.tv"),
                  "0,Corvane,0,0,1,S_KX\r\n1,営業部,1,2,0,N_20261214100000\r\n1,総務部,1,2,0,N_20261214100001\r\n");
    }

    std::vector<std::vector<std::string>> members(const char* group) {
        TMemberManager mm;
        TMemberTable table;
        std::vector<std::vector<std::string>> rows;
        if (!mm.ReadTable(group, table)) return rows;
        TStringList values;
        for (int i = 0; i < table.GetCount(); ++i) {
            table.GetValues(i, &values);
            rows.push_back(LinesOf(&values));
        }
        return rows;
    }

    // The import wizard from the file page up to the start page: the
    // fixture, its four columns assigned to 姓, 姓（フリガナ）, メールアドレス1 and メモ,
    // then the group.
    TImportMember* importUpToStart(const char* group, bool shots, const std::string& file = kFixture) {
        TImportMember* w = new TImportMember(Application);
        TStringList fields;
        TMemberFields::GetParamStrList(&fields);
        w->Execute("メンバーのインポート", &fields);
        EXPECT_EQ(PageOf(w), "ID_FILENAME");
        if (shots) SaveFormShot(w, "ImportMember_File");
        Dialogs().AnswerFile(file.c_str());
        w->ButtonRef->Click();
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_SETFIELD");
        // The longest guide, whole on its line with its margin on both
        // sides: the wizard is as wide as its widest text needs.
        EXPECT_EQ(AnsiString(w->LabelWizardGuide->Caption).std(),
                  "CSVファイル内のフィールドを、Corvaneのメンバーのどのフィールドに割り当てるかを決定してください。");
        EXPECT_LE(2 * w->LabelWizardGuide->Left + w->LabelWizardGuide->Width, w->PanelTop->ClientWidth);
        EXPECT_GE(w->ClientWidth, 606);
        const int targets[] = {TMemberFields::Sei, TMemberFields::SeiRubi, TMemberFields::Mail1, TMemberFields::Memo};
        for (int row = 0; row < 4; ++row) {
            TListItem* item = w->LVFields->Items->Item[row];
            w->LVFields->Selected = item;
            w->LVFields->ItemFocused = item;
            const int target = targets[row];
            Dialogs().AnswerModal([target](TForm* f) {
                TCSVImport2* d = static_cast<TCSVImport2*>(f);
                d->CBFields->ItemIndex = target + 1;
                d->ButtonOK->Click();
                return int(mrNone);
            });
            w->ButtonAssign->Click();
        }
        if (shots) SaveFormShot(w, "ImportMember_Fields");
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_SELTARGET");
        // The root is refused by the chooser; the wizard stays.
        w->SelectGroup->Tree->SelectID("S_KX");
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_SELTARGET");
        w->SelectGroup->Tree->SelectID(group);
        if (shots) SaveFormShot(w, "ImportMember_Group");
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_STARTRECORD");
        EXPECT_EQ(w->GroupID, group);
        w->RBDataNo->Checked = true;  // the first record names the columns
        if (shots) SaveFormShot(w, "ImportMember_Start");
        return w;
    }

    void runImport(TImportMember* w) {
        w->ButtonNext->Click();
        ASSERT_EQ(PageOf(w), "ID_IMPORT");
        ASSERT_TRUE(w->TimerImport->Enabled);
        w->TimerImport->Fire();
        ASSERT_TRUE(WaitFor([w] { return !w->Importing; }));
    }

    // A field checked as the user checks it: the row focused, then Space.
    static void checkField(TExportMember* w, int field) {
        w->CLBFieldList->ItemIndex = field;
        w->CLBFieldList->SetFocus();
        PressKey(w->CLBFieldList, Qt::Key_Space, Qt::NoModifier, " ");
    }

    // The export wizard from the group page to the file-name page with the
    // fields checked in the order given (comma separated).
    TExportMember* exportUpToFileName(const char* group, std::initializer_list<int> checks, bool shots) {
        TExportMember* w = new TExportMember(Application);
        w->Start();
        EXPECT_EQ(PageOf(w), "ID_SELGROUP");
        w->SelectGroup->Tree->SelectID(group);
        if (shots) SaveFormShot(w, "ExportMember_Group");
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_SELFIELD");
        for (int i : checks) checkField(w, i);
        for (int i : checks) EXPECT_TRUE(w->CLBFieldList->Checked[i]);
        if (shots) SaveFormShot(w, "ExportMember_Fields");
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_FILETYPE");
        w->CSVExport->CBFileType->ItemIndex = 0;
        if (shots) SaveFormShot(w, "ExportMember_FileType");
        w->ButtonNext->Click();
        EXPECT_EQ(PageOf(w), "ID_FILENAME");
        return w;
    }

    GroupData data;
    TempDir out;
};

}  // namespace

TEST_F(MemberIOTest, ASpreadsheetCSVImportedIntoAGroupIsExportedBackToTheSameValues) {
    TImportMember* imp = importUpToStart(kGroup1, true);
    Dialogs().Clear();
    runImport(imp);
    SaveFormShot(imp, "ImportMember_Import");
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"インポート処理が完了しました。"});
    EXPECT_EQ(imp->ImportedCount, 3);
    EXPECT_EQ(imp->FailedCount, 0);
    delete imp;

    // One member per data row, the display name completed from the name.
    auto rows = members(kGroup1);
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<std::vector<std::string>> expected = {
        {"山田 太郎", "ヤマダ タロウ", "taro@example.jp", "東京都港区1-2-3, 5階"},
        // A cell's line break is kept as the memo's line break.
        {"鈴木 \"スズ\" 花子", "スズキ ハナコ", "hanako@example.jp", "表示ソフト\r\n2行目"},
        {"佐藤 次郎", "サトウ ジロウ", "jiro@example.jp", ""},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][TMemberFields::Sei], expected[i][0]);
        EXPECT_EQ(rows[i][TMemberFields::SeiRubi], expected[i][1]);
        EXPECT_EQ(rows[i][TMemberFields::DispName], expected[i][0]);
        EXPECT_EQ(rows[i][TMemberFields::Mail1], expected[i][2]);
        EXPECT_EQ(rows[i][TMemberFields::Memo], expected[i][3]);
    }
    EXPECT_TRUE(members(kGroup2).empty());

    // Fields checked out of order are written in field order.
    Dialogs().Clear();
    TExportMember* exp = exportUpToFileName(
        kGroup1, {TMemberFields::Memo, TMemberFields::Mail1, TMemberFields::DispName, TMemberFields::Sei}, true);
    const std::string path = out.file("members.csv");
    WriteFile(path, "old contents\r\n");
    Dialogs().AnswerFile(path.c_str());
    exp->ButtonRef->Click();
    ASSERT_EQ(Dialogs().FilePickers().size(), 1u);
    const auto& picker = Dialogs().FilePickers()[0];
    EXPECT_TRUE(picker.save);
    EXPECT_TRUE(picker.overwritePrompt);  // an existing file is asked about first
    EXPECT_EQ(picker.title, "保存するファイル名を入力して[保存]ボタンを押してください");
    EXPECT_EQ(picker.filter, "CSVファイル(*.csv)|*.csv");
    EXPECT_EQ(picker.defaultExt, "csv");
    EXPECT_EQ(exp->EDPath->Text, path.c_str());
    SaveFormShot(exp, "ExportMember_FileName");
    bool destroyed = false;
    exp->OnDestroy = [&destroyed](TObject*) { destroyed = true; };
    Dialogs().OnShow = [exp](const ShownMessageBox&) {
        // The progress page at the moment the end is reported.
        EXPECT_EQ(exp->LabelStatus->Caption, "3 / 3 件");
        EXPECT_EQ(exp->ProgressBar->Position, 3);
        EXPECT_FALSE(exp->ButtonCancel->Enabled);
        SaveFormShot(exp, "ExportMember_Export");
    };
    exp->ButtonNext->Click();
    Dialogs().OnShow = nullptr;
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"エクスポートが正常に終了しました。"});
    EXPECT_TRUE(WaitFor([&destroyed] { return destroyed; }));  // the wizard freed itself

    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 10), "山田 太郎,");  // no header line
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    // Python's csv module reads the same values back.
    const std::string script = out.file("check.py");
    WriteFile(script,
              "import csv, sys\n"
              "rows = list(csv.reader(open(sys.argv[1], encoding='shift_jis', newline='')))\n"
              "want = [\n"
              u8" ['山田 太郎', '山田 太郎', 'taro@example.jp', '東京都港区1-2-3, 5階'],\n"
              u8" ['鈴木 \"スズ\" 花子', '鈴木 \"スズ\" 花子', 'hanako@example.jp', '表示ソフト\\r\\n2行目'],\n"
              u8" ['佐藤 次郎', '佐藤 次郎', 'jiro@example.jp', ''],\n"
              "]\n"
              "if rows != want:\n"
              "    print(rows)\n"
              "    sys.exit(1)\n");
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A member list saved as UTF-8 (with or without its byte-order mark) gives
// the same members as the Shift_JIS one: names stored in Shift_JIS, never
// garbled.
TEST_F(MemberIOTest, AUtf8CSVGivesTheSameMembersAsAShiftJISOne) {
    const std::string utf8 = std::string(CORVANE_SOURCE_DIR) + "/tests/fixtures/csv/members_utf8.csv";
    const std::string bom = out.file("bom.csv");
    WriteFile(bom, "\xEF\xBB\xBF" + ReadFile(utf8));
    const std::pair<const char*, std::string> files[] = {{kGroup1, kFixture}, {kGroup2, utf8}, {kGroup2, bom}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.second);
        TMemberManager mm;
        TStringList ids;
        mm.GetMemberIDList(f.first, &ids);
        mm.DeleteMembers(f.first, &ids);
        TImportMember* imp = importUpToStart(f.first, false, f.second);
        Dialogs().Clear();
        runImport(imp);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"インポート処理が完了しました。"});
        EXPECT_EQ(imp->ImportedCount, 3);
        delete imp;
    }
    auto sjisRows = members(kGroup1), utf8Rows = members(kGroup2);
    ASSERT_EQ(sjisRows.size(), 3u);
    EXPECT_EQ(utf8Rows, sjisRows);
    EXPECT_EQ(utf8Rows[0][TMemberFields::DispName], "山田 太郎");
    EXPECT_EQ(utf8Rows[1][TMemberFields::SeiRubi], "スズキ ハナコ");
}

TEST_F(MemberIOTest, RecordsTheMemberTableRefusesAreCountedAndReported) {
    // A folder where the group's member table belongs: nothing can be stored.
    ASSERT_EQ(::mkdir(data.file(std::string(kGroup2) + ".gml").c_str(), 0755), 0);
    TImportMember* imp = importUpToStart(kGroup2, false);
    Dialogs().Clear();
    runImport(imp);
    EXPECT_EQ(imp->ImportedCount, 0);
    EXPECT_EQ(imp->FailedCount, 3);
    // The table's own messages come first; the end message counts the refusals.
    ASSERT_GE(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "インポート処理が完了しました。\r\n3 件中 3 件はインポートできませんでした。");
    delete imp;
}

TEST_F(MemberIOTest, ExportPagesStayUntilTheirChoiceIsUsable) {
    data.addMember(kGroup1, "山田 太郎", "taro@example.jp");
    TMemberManager mm;
    data.addMember(kGroup2, "消える人", "gone@example.jp");
    TStringList ids;
    mm.GetMemberIDList(kGroup2, &ids);
    mm.DeleteMembers(kGroup2, &ids);

    TExportMember* w = new TExportMember(Application);
    w->Start();
    EXPECT_EQ(w->Caption, "メンバーのエクスポート");
    w->SelectGroup->Tree->SelectID(kGroup2);  // every member deleted
    w->ButtonNext->Click();
    EXPECT_EQ(PageOf(w), "ID_SELGROUP");
    w->SelectGroup->Tree->SelectID(kGroup1);
    w->ButtonNext->Click();
    ASSERT_EQ(PageOf(w), "ID_SELFIELD");
    EXPECT_EQ(w->CLBFieldList->Items->Count, TMemberFields::Count);
    EXPECT_EQ(w->CLBFieldList->Items->Strings[0], "姓");
    w->ButtonNext->Click();
    EXPECT_EQ(PageOf(w), "ID_SELFIELD");
    checkField(w, TMemberFields::Mail1);
    w->ButtonNext->Click();
    ASSERT_EQ(PageOf(w), "ID_FILETYPE");
    w->ButtonNext->Click();
    EXPECT_EQ(PageOf(w), "ID_FILETYPE");
    w->CSVExport->CBFileType->ItemIndex = 1;  // tabs
    w->ButtonNext->Click();
    ASSERT_EQ(PageOf(w), "ID_FILENAME");
    w->ButtonNext->Click();
    w->EDPath->Text = out.file("no-such-folder/members.csv").c_str();
    w->ButtonNext->Click();
    EXPECT_EQ(PageOf(w), "ID_FILENAME");
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{
                                "選択されたグループにはメンバーが含まれていません。", "フィールドに１つもチェックされていません。",
                                "ファイルの形式を選択してください。", "ファイル名が入力されていません。",
                                "指定されたフォルダが存在しません。"}));
    delete w;
}

TEST_F(MemberIOTest, AFailedWriteIsReportedAndLeavesTheWizardOpen) {
    data.addMember(kGroup1, "山田 太郎", "taro@example.jp");
    // A folder stands where the file is to go: the write cannot replace it.
    const std::string path = out.file("taken.csv");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    TExportMember* w = exportUpToFileName(kGroup1, {TMemberFields::Mail1}, false);
    w->EDPath->Text = path.c_str();
    Dialogs().Clear();
    bool destroyed = false;
    w->OnDestroy = [&destroyed](TObject*) { destroyed = true; };
    w->ButtonNext->Click();
    EXPECT_EQ(PageOf(w), "ID_EXPORT");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text,
              AnsiString("ファイル \"") + path.c_str() + "\" に書き込めませんでした。\r\nエクスポートを中断しました。");
    EXPECT_TRUE(w->ButtonCancel->Enabled);
    ProcessEvents();
    EXPECT_FALSE(destroyed);
    struct stat st {};
    EXPECT_TRUE(::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    w->ButtonCancel->Click();
    EXPECT_TRUE(WaitFor([&destroyed] { return destroyed; }));
}

TEST_F(MemberIOTest, EscIsIgnoredWhileTheExportRuns) {
    data.addMember(kGroup1, "山田 太郎", "taro@example.jp");
    TExportMember* w = exportUpToFileName(kGroup1, {TMemberFields::Mail1, TMemberFields::DispName}, false);
    const std::string path = out.file("members.csv");
    w->EDPath->Text = path.c_str();
    Dialogs().Clear();
    bool destroyed = false;
    w->OnDestroy = [&destroyed](TObject*) { destroyed = true; };
    // Esc waits in the queue and arrives while the export lets it run.
    QCoreApplication::postEvent(w->EDPath->Widget(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27))));
    bool closedEarly = false;
    Dialogs().OnShow = [&](const ShownMessageBox&) { closedEarly = destroyed || !w->Visible; };
    w->ButtonNext->Click();
    Dialogs().OnShow = nullptr;
    EXPECT_FALSE(closedEarly);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"エクスポートが正常に終了しました。"});
    EXPECT_EQ(ReadFile(path), "山田 太郎,taro@example.jp\r\n");
    EXPECT_TRUE(WaitFor([&destroyed] { return destroyed; }));
}
