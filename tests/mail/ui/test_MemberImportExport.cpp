#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWindow>
#include <QtTest/QTest>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "MenuKeys.h"
#include "CSVExportForm.h"
#include "CSVImport2Form.h"
#include "ExportMemberForm.h"
#include "GroupTestSupport.h"
#include "IDTVSelGroup.h"
#include "ImportMemberForm.h"
#include "MemberTable.h"
#include "QtDialogHost.h"
#include "SearchMemberForm.h"
#include "UnitPersonalInfo.h"
#include "UnitQDB.h"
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
        // Each letter of the page reaches one control (次へ keeps N).
        EXPECT_EQ(ControlMnemonicClashes(w->Widget()), std::vector<std::string>{});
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

// Characters Shift_JIS codes twice: the NEC-selected IBM extensions and
// the signs that two code sets hold. A member named with one is stored in
// the form typing gives, whichever way it came in (a Shift_JIS file with
// the other form, a UTF-8 file, the member form), and a member stored in
// the other form before is found by the typed text all the same.
TEST_F(MemberIOTest, ACharacterCodedTwiceIsStoredInOneFormAndFoundEitherWay) {
    struct Char {
        const char* utf8;   // the character
        const char* other;  // its second Shift_JIS form
        const char* typed;  // the form typing gives
    } chars[] = {
        {u8"德", "\xED\x9E", "\xFA\xBA"}, {u8"髙", "\xEE\xE0", "\xFB\xFC"}, {u8"ⅰ", "\xEE\xEF", "\xFA\x40"},
        {u8"Ⅰ", "\xFA\x4A", "\x87\x54"}, {u8"≒", "\x87\x90", "\x81\xE0"}, {u8"￢", "\xEE\xF9", "\x81\xCA"},
        {u8"∵", "\x87\x9A", "\x81\xE6"}, {u8"㈱", "\xFA\x58", "\x87\x8A"},
    };
    // One family name per character: the character and 永.
    const std::string nagaSjis = "\x89\x69", nagaUtf8 = u8"永";
    std::string sjisCsv = "氏名,フリガナ,メールアドレス,備考\r\n", utf8Csv = u8"氏名,フリガナ,メールアドレス,備考\r\n";
    for (const Char& c : chars) {
        sjisCsv += c.other + nagaSjis + ",トクナガ,sjis@example.jp,\r\n";
        utf8Csv += c.utf8 + nagaUtf8 + u8",トクナガ,utf8@example.jp,\r\n";
    }
    const std::string sjisFile = out.file("sjis.csv"), utf8File = out.file("utf8.csv");
    WriteFile(sjisFile, sjisCsv);
    WriteFile(utf8File, utf8Csv);
    for (const std::string& file : {sjisFile, utf8File}) {
        TImportMember* imp = importUpToStart(kGroup1, false, file);
        runImport(imp);
        EXPECT_EQ(imp->ImportedCount, 8) << file;
        delete imp;
    }
    TMemberManager mm;
    for (const Char& c : chars) {
        // Typed into the member form and stored as its OK stores it.
        TPersonalInfo form(Application, "メンバーの新規作成");
        form.EditMode = 0;
        form.Show();
        ProcessEvents();
        TypeText(form.EDSei, QString::fromUtf8(c.utf8) + QString::fromUtf8(nagaUtf8.c_str()));
        form.ButtonOKClick(form.ButtonOK);
        ASSERT_TRUE(form.Accepted);
        ASSERT_GE(mm.AddMember(kGroup1, form.Values), 0);
    }
    // Stored before the ways in agreed: the other form as the file had it.
    {
        TQuickDB table(mm.GetGroupFileName(kGroup1), mm.FieldDefs);
        for (const Char& c : chars) {
            TStringList values;
            const std::string name = c.other + nagaSjis;
            MemberValues(&values, {{TMemberFields::Sei, name.c_str()}, {TMemberFields::DispName, name.c_str()}});
            ASSERT_GE(table.AddRecord(&values), 0);
        }
    }

    const auto rows = members(kGroup1);
    ASSERT_EQ(rows.size(), 4 * std::size(chars));
    for (size_t way = 0; way < 3; ++way) {
        for (size_t i = 0; i < std::size(chars); ++i) {
            const auto& row = rows[way * std::size(chars) + i];
            const std::string typed = chars[i].typed + nagaSjis;
            EXPECT_EQ(row[TMemberFields::Sei], typed) << "way " << way << ", " << chars[i].utf8;
            // (The form's display name keeps the blank before an empty given name.)
            EXPECT_EQ(row[TMemberFields::DispName], way == 2 ? typed + " " : typed)
                << "way " << way << ", " << chars[i].utf8;
        }
    }

    // The member search with the text as typed finds the four of each.
    auto* search = new TSearchMember(nullptr, kGroup1, "営業部");
    search->Show();
    ProcessEvents();
    search->CBSub->Checked = false;
    for (const Char& c : chars) {
        search->EDName->Text = "";
        search->EDName->SetFocus();
        TypeText(search->EDName, QString::fromUtf8(c.utf8) + QString::fromUtf8(nagaUtf8.c_str()));
        search->ButtonSearchStartClick(nullptr);
        EXPECT_EQ(search->LVResult->Items->Count, 4) << c.utf8;
        EXPECT_EQ(search->StatusBar->SimpleText, "4件見つかりました。") << c.utf8;
    }
    delete search;
}

// The search matches whole characters: a letter is not found in the
// second byte of a double-byte character ("ア" is 0x83 0x41, "A" 0x41).
TEST_F(MemberIOTest, TheMemberSearchMatchesWholeCharactersOnly) {
    data.addMember(kGroup1, "アイ", "ai@example.jp");
    data.addMember(kGroup1, "Aさん", "a@example.jp");
    auto* search = new TSearchMember(nullptr, kGroup1, "営業部");
    search->Show();
    ProcessEvents();
    search->CBSub->Checked = false;
    search->EDName->Text = "A";
    search->ButtonSearchStartClick(nullptr);
    EXPECT_EQ(ListColumn(search->LVResult, -1), std::vector<std::string>{"Aさん"});
    delete search;
}

namespace {

QMessageBox* OpenBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// A click on a row of a list, through its window.
void ClickListRow(TControl* list, int row) {
    auto* view = qobject_cast<QAbstractItemView*>(list->Widget());
    ASSERT_NE(view, nullptr);
    const QRect r = view->visualRect(view->model()->index(row, 0));
    const QPoint at = view->viewport()->mapTo(view->window(), r.center());
    QWindow* window = view->window()->windowHandle();
    window->requestActivate();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

bool ChooserShown() {
    for (int i = Screen->FormCount - 1; i >= 0; --i)
        if (auto* f = dynamic_cast<TCSVImport2*>(Screen->Forms[i]))
            if (f->Visible) return true;
    return false;
}

}  // namespace

// The wizard as a user walks it, every key and click through Qt's
// window-system interface and the real file dialog, chooser and message
// box: a file of signs in UTF-8 reads as half-width kana in Shift_JIS too;
// the file page takes Shift_JIS, shows so with the first lines, and the
// user switches to UTF-8 with the keyboard before the import.
TEST_F(MemberIOTest, TheUserSwitchesTheCodeOfAFileThatReadsBothWays) {
    const std::string file = out.file("signs.csv");
    WriteFile(file, "\xC2\xB1\r\n\xC2\xB0\r\n");  // "±", "°" in UTF-8; "ﾂｱ", "ﾂｰ" in Shift_JIS
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    TImportMember* wizard = new TImportMember(Application);
    TStringList fields;
    TMemberFields::GetParamStrList(&fields);
    std::string before, after;

    UserScript user(15000);
    user.Then("参照(&R)", [&] { return wizard->Visible && PageOf(wizard) == "ID_FILENAME"; },
              [&] { UserKey(wizard, Qt::Key_R, Qt::AltModifier); })
        .Then("the file's name in the file dialog",
              [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
              [&] {
                  QWindow* dialog = QApplication::activeModalWidget()->windowHandle();
                  UserKeyTo(dialog, Qt::Key_End);
                  for (char c : file) QTest::keyClick(dialog, c);
                  // The name completer's list goes first.
                  if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
                  UserKeyTo(dialog, Qt::Key_Return);
              })
        .Then("文字コード(&C), then the next entry",
              [&] { return !QApplication::activeModalWidget() && wizard->EDPath->Text.std() == file; },
              [&] {
                  EXPECT_EQ(wizard->CBCharCode->ItemIndex, TCSVImport::ccShiftJIS);
                  EXPECT_TRUE(wizard->CBCharCode->Enabled);
                  before = wizard->MemoPreview->Text.std();
                  SaveFormShot(wizard, "ImportMember_FileCode");
                  UserKey(wizard, Qt::Key_C, Qt::AltModifier);
                  UserKey(wizard, Qt::Key_Down);
              })
        .Then("次へ(&N)", [&] { return wizard->CBCharCode->ItemIndex == TCSVImport::ccUTF8; },
              [&] {
                  after = wizard->MemoPreview->Text.std();
                  SaveFormShot(wizard, "ImportMember_FileCodeUTF8");
                  UserKey(wizard, Qt::Key_N, Qt::AltModifier);
              })
        .Then("the first column, 割り当て(&A)", [&] { return PageOf(wizard) == "ID_SETFIELD"; },
              [&] {
                  ClickListRow(wizard->LVFields, 0);
                  UserKey(wizard, Qt::Key_A, Qt::AltModifier);
              })
        .Then("姓, OK", [] { return ChooserShown(); },
              [] {
                  TCSVImport2* d = nullptr;
                  for (int i = Screen->FormCount - 1; i >= 0 && !d; --i)
                      if (auto* f = dynamic_cast<TCSVImport2*>(Screen->Forms[i]))
                          if (f->Visible) d = f;
                  for (int i = 0; i <= TMemberFields::Sei; ++i) UserKey(d, Qt::Key_Down);
                  UserKey(d, Qt::Key_Return);
              })
        .Then("次へ(&N)", [] { return !ChooserShown(); }, [&] { UserKey(wizard, Qt::Key_N, Qt::AltModifier); })
        .Then("a group, 次へ(&N)", [&] { return PageOf(wizard) == "ID_SELTARGET"; },
              [&] {
                  UserClick(wizard->SelectGroup->TVGroups);
                  UserKey(wizard, Qt::Key_End);
                  UserKey(wizard, Qt::Key_N, Qt::AltModifier);
              })
        .Then("実行(&E)", [&] { return PageOf(wizard) == "ID_STARTRECORD"; },
              [&] { UserKey(wizard, Qt::Key_E, Qt::AltModifier); })
        .Then("the import's end",
              [] { return OpenBox() && OpenBox()->text().contains(QString::fromUtf16(u"インポート処理が完了しました")); },
              [] { UserKeyTo(OpenBox()->windowHandle(), Qt::Key_Return); });
    wizard->Execute("メンバーのインポート", &fields);
    user.Start();
    const bool done = WaitFor([&] { return user.Done() && !OpenBox() && !wizard->Importing; }, 30000);
    SetDialogHost(&Dialogs());
    ASSERT_TRUE(done) << user.Failed();

    EXPECT_EQ(before, "ﾂｱ\r\nﾂｰ\r\n");
    EXPECT_EQ(after, "±\r\n°\r\n");
    const AnsiString group = wizard->GroupID;
    delete wizard;
    ASSERT_FALSE(group.IsEmpty());
    const auto rows = members(group.c_str());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][TMemberFields::Sei], "±");
    EXPECT_EQ(rows[1][TMemberFields::Sei], "°");
}
