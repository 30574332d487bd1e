/*
 * Tests for the CSV member-import wizard, which drive it page by page as a user would, plus tests
 * for its field-mapping list and the CSV export panel. Each test gets a fresh TTestImport owned by
 * Application. Dialogs() answers are queued before the click that opens the dialog. The subclass
 * records every record handed to ImportRecord, so a test can compare what the wizard produced
 * column by column. runImport clicks Next on the start page and fires the import timer once; the
 * tests then expect every record to be stored. The export tests build lines with BuildLine and
 * read them back through Python's csv module and through TCSVEditEx.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CSVEditEx.h"
#include "CSVExportForm.h"
#include "CSVImport2Form.h"
#include "CSVImportForm.h"
#include "DialogTestSupport.h"
#include "LVFieldList.h"

namespace {

// Interpreter run by PythonRows through std::system; the round-trip export test needs one at this
// path.
const char PYTHON[] = "/usr/bin/python3";

// One record's fields in order, or one row of a list view read back as strings.
typedef std::vector<std::string> Row;

// A member importer as the mail program builds one: the four steps, a
// target page that can refuse, and a store that records what it is given
// and can refuse records.
class TTestImport : public TCSVImport {
public:
    // Adds the four steps in page order. The first argument is the sheet name that page() returns,
    // and the last argument is the Next caption shown on that page. The start step's caption
    // "実行(&E)" is checked after the target page is passed.
    explicit TTestImport(TComponent* owner) : TCSVImport(owner) {
        StepList->AddStep("ID_FILENAME", "CSVファイルの選択",
                          "メンバーのデータがCSV形式で格納されているファイルを指定してください。", "", "次へ(&N)");
        StepList->AddStep("ID_SETFIELD", "取りこみフィールドの設定",
                          "CSVファイル内のフィールドを、どのフィールドに割り当てるかを決定してください。",
                          "前へ(&P)", "次へ(&N)");
        StepList->AddStep("ID_SELTARGET", "インポート先グループの選択",
                          "メンバーをインポートする先のグループを選択してください。", "前へ(&P)", "次へ(&N)");
        StepList->AddStep("ID_STARTRECORD", "インポート開始行の設定",
                          "何行目からインポートするか、インポートの開始行を入力してください。", "前へ(&P)",
                          "実行(&E)");
    }
    // Returning false keeps the wizard on ID_SELTARGET when Next is clicked there, as
    // TheTargetPageCanKeepTheWizard shows.
    bool SelectTargetProcedure() override { return TargetChosen; }
    // Counts every call from 1, refused or not, and calls OnStore before answering, so the hook
    // sees the wizard mid-import. With Refuse = {2} the second call returns false and the first
    // and third return true.
    bool ImportRecord(TStrings* values) override {
        Stored.push_back(LinesOf(values));
        int n = static_cast<int>(Stored.size());
        if (OnStore) OnStore(n);
        return Refuse.count(n) == 0;
    }

    // Read by SelectTargetProcedure each time Next is clicked on the target page.
    bool TargetChosen = true;
    // Every record passed to ImportRecord, in the order given, five fields each in Targets()
    // order.
    std::vector<Row> Stored;
    std::set<int> Refuse;  // the n-th record stored (from 1) fails
    // Optional hook, skipped when empty; receives the 1-based count of records stored so far.
    std::function<void(int n)> OnStore;
};

// Five import targets shared by every test, in index order 0 to 4. The chooser lists "(割り当てない)"
// first, so target t sits at chooser index t+1. The static list is filled only while empty, so
// repeated calls do not add duplicates.
TStringList* Targets() {
    static TStringList list;
    if (list.Count == 0) Fill(&list, {"表示名", "姓", "名", "メールアドレス", "メモ"});
    return &list;
}

// Fixture: a temporary directory for written CSV files, the wizard under test, and helpers that
// click through its pages.
class CSVImportTest : public ::testing::Test {
protected:
    TempDir dir;
    // Freed by the destructor unless a test sets owned to false and hands the deletion to the
    // close callback.
    TTestImport* w = new TTestImport(Application);
    bool owned = true;

    ~CSVImportTest() override {
        if (owned) delete w;
    }

    // Name of the active tab sheet, compared with the step names; empty when no page is active.
    std::string page() const {
        TTabSheet* p = static_cast<TTabSheet*>(w->PageControl->ActivePage);
        return p ? p->Name.std() : "";
    }
    // Writes the bytes as given, with no newline or encoding added, and returns the full path.
    std::string csv(const std::string& name, const std::string& bytes) {
        WriteFile(dir.file(name), bytes);
        return dir.file(name);
    }
    // The answer must be queued first, because clicking ButtonRef opens the file picker straight
    // away.
    void chooseFile(const std::string& path) {
        Dialogs().AnswerFile(path.c_str());
        w->ButtonRef->Click();
    }
    // Sets both selection and focus so that assign and un-assign act on this row.
    void selectRow(int row) {
        TListItem* item = w->LVFields->Items->Item[row];
        w->LVFields->Selected = item;
        w->LVFields->ItemFocused = item;
    }
    // Assign (ButtonAssign, the chooser's list, OK) the target to a row.
    void assign(int row, int target) {
        // Chooser index is target + 1 because index 0 is "(割り当てない)". assign(row, -1) therefore
        // picks that entry and removes the row's mapping.
        selectRow(row);
        Dialogs().AnswerModal([target](TForm* f) {
            TCSVImport2* d = static_cast<TCSVImport2*>(f);
            d->CBFields->ItemIndex = target + 1;
            d->ButtonOK->Click();
            return mrNone;
        });
        w->ButtonAssign->Click();
    }
    // Each row as {CSV column caption, assigned target name}; the second field is empty when the
    // column is unassigned.
    std::vector<Row> columnTable() {
        std::vector<Row> rows;
        for (int i = 0; i < w->LVFields->Items->Count; ++i) {
            TListItem* item = w->LVFields->Items->Item[i];
            rows.push_back({item->Caption.std(), AnsiString(item->SubItems->Strings[0]).std()});
        }
        return rows;
    }
    // Each progress row as {file line number, image index (0 success, 1 failure in these tests),
    // the record text, status text}.
    std::vector<Row> progress() {
        std::vector<Row> rows;
        for (int i = 0; i < w->LVProg->Items->Count; ++i) {
            TListItem* item = w->LVProg->Items->Item[i];
            rows.push_back({item->Caption.std(), std::to_string(item->ImageIndex),
                            AnsiString(item->SubItems->Strings[0]).std(),
                            AnsiString(item->SubItems->Strings[1]).std()});
        }
        return rows;
    }
    // From the file page up to the start page, with the assignments given.
    void walkToStart(const std::string& path, std::initializer_list<std::pair<int, int>> assignments) {
        // Every page change is asserted, so a refused step stops the walk at the page where it
        // happened.
        w->Execute("メンバーのインポート", Targets());
        chooseFile(path);
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_SETFIELD");
        // Each pair is (CSV column row, target index), applied in the given order through the
        // chooser.
        for (auto a : assignments) assign(a.first, a.second);
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_SELTARGET");
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_STARTRECORD");
    }
    // The start page's Next only starts the timer; Fire drives the import, which the callers
    // expect to have finished on return.
    void runImport() {
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_IMPORT");
        ASSERT_TRUE(w->TimerImport->Enabled);
        w->TimerImport->Fire();
    }
};

}  // namespace

TEST_F(CSVImportTest, TheFormsAreBuiltAsDesigned) {
    // Sizes, colours and column captions of the designed main form, and every named component must
    // be findable by name.
    EXPECT_EQ(w->ClientWidth, 554);
    EXPECT_EQ(w->ClientHeight, 372);
    EXPECT_EQ(w->EDPath->ReadOnly, true);
    EXPECT_EQ(w->EDPath->Color, clSilver);
    EXPECT_EQ(w->PanelAssignTop->Height, 26);
    EXPECT_EQ(w->PanelAssignTop->Color, TColor(RGB(255, 255, 221)));
    EXPECT_EQ(w->PanelAssignBottom->Height, 41);
    EXPECT_EQ(w->LVFields->Columns->Items[0]->Caption, "インポートするファイルのフィールド");
    EXPECT_EQ(w->LVFields->Columns->Items[1]->Caption, "割り当てたいフィールド");
    EXPECT_TRUE(w->RBDataYes->Checked);
    EXPECT_FALSE(w->RBDataNo->Checked);
    EXPECT_EQ(w->LVProg->Columns->Count, 3);
    EXPECT_EQ(w->LVProg->Columns->Items[2]->Caption, "インポート状況");
    EXPECT_EQ(w->ILProg->Count, 2);
    EXPECT_FALSE(w->TimerImport->Enabled);
    EXPECT_EQ(w->TimerImport->Interval, 100u);
    for (const char* name : {"ID_FILENAME", "ID_SETFIELD", "ID_SELTARGET", "ID_STARTRECORD", "ID_IMPORT", "EDPath",
                             "ButtonRef", "LVFields", "ButtonAssign", "ButtonUnAssign", "RBDataYes", "RBDataNo",
                             "LVProg", "StatusBar", "TimerImport"})
        EXPECT_NE(w->FindComponent(name), nullptr) << name;

    // Built with current mapping 2, so the combo opens on index 3 (2 + 1). Selected stays -1
    // because OK was never pressed.
    TCSVImport2 chooser(Application, 2, Targets());
    EXPECT_EQ(chooser.Caption, "フィールドの選択");
    EXPECT_EQ(chooser.ClientWidth, 323);
    EXPECT_EQ(chooser.ClientHeight, 117);
    EXPECT_TRUE(chooser.KeyPreview);
    EXPECT_EQ(chooser.Color, TColor(RGB(255, 255, 221)));
    // Six entries: the five targets plus "(割り当てない)" at index 0.
    EXPECT_EQ(chooser.CBFields->Items->Count, 6);
    EXPECT_EQ(chooser.CBFields->Items->Strings[0], "(割り当てない)");
    EXPECT_EQ(chooser.CBFields->ItemIndex, 3);
    EXPECT_EQ(chooser.Selected, -1);
    chooser.Show();
    SaveFormShot(&chooser, "CSVImport2");
}

TEST_F(CSVImportTest, TheFilePageRefusesNoFileAMissingFileAndAnEmptyFile) {
    w->Execute("メンバーのインポート", Targets());
    EXPECT_EQ(w->Caption, "メンバーのインポート");
    EXPECT_EQ(page(), "ID_FILENAME");
    SaveFormShot(w, "CSVImport_File");
    // Each Next below is refused with one message, in this order: no file, missing file, empty
    // file, and a quote left open at the end, which counts as having no data.
    w->ButtonNext->Click();
    chooseFile(dir.file("gone.csv"));
    ASSERT_EQ(Dialogs().FilePickers().size(), 1u);
    // The picker offers *.csv first and all files second, with csv as the default extension.
    EXPECT_EQ(Dialogs().FilePickers()[0].filter, "CSVファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*");
    EXPECT_EQ(Dialogs().FilePickers()[0].defaultExt, "csv");
    EXPECT_EQ(w->EDPath->Text, dir.file("gone.csv").c_str());
    w->ButtonNext->Click();
    chooseFile(csv("empty.csv", ""));
    w->ButtonNext->Click();
    chooseFile(csv("open.csv", "\"never closed\r\n"));
    w->ButtonNext->Click();
    Dialogs().CancelFile();
    w->ButtonRef->Click();  // a cancelled chooser keeps the file
    EXPECT_EQ(w->EDPath->Text, dir.file("open.csv").c_str());
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"ファイル名を指定してください。", "指定されたファイルが存在しません。",
                                                      "指定されたファイルには、情報が含まれていないようです。",
                                                      "指定されたファイルには、情報が含まれていないようです。"}));
    // After four refusals the wizard is still on the file page.
    EXPECT_EQ(page(), "ID_FILENAME");
}

TEST_F(CSVImportTest, ColumnsAreAssignedChangedAndRemovedInTheChooser) {
    w->Execute("メンバーのインポート", Targets());
    // The quoted header "住所,番地" keeps its comma and becomes one column, so three columns result,
    // not four.
    chooseFile(csv("a.csv", "名前,\"住所,番地\",メール\r\nx,y,z\r\n"));
    w->ButtonNext->Click();
    ASSERT_EQ(page(), "ID_SETFIELD");
    EXPECT_EQ(columnTable(), (std::vector<Row>{{"名前", ""}, {"住所,番地", ""}, {"メール", ""}}));
    // The first column row is selected on entry so that Assign works at once.
    EXPECT_EQ(w->LVFields->Selected, w->LVFields->Items->Item[0]);
    w->ButtonNext->Click();
    // Next with no column assigned is refused and the page stays.
    EXPECT_EQ(ShownTexts().back(), "割り当てられているフィールドが１つもありません。");
    EXPECT_EQ(page(), "ID_SETFIELD");

    // Column 0 to 表示名 (target 0) and column 2 to メールアドレス (target 3).
    assign(0, 0);
    assign(2, 3);
    // The chooser starts on the row's target; Enter in it is OK.
    selectRow(2);
    Dialogs().AnswerModal([](TForm* f) {
        TCSVImport2* d = static_cast<TCSVImport2*>(f);
        // The chooser opens at 4, that is target 3 + 1. Choosing 5 moves column 2 to メモ (target
        // 4).
        EXPECT_EQ(d->CBFields->ItemIndex, 4);
        d->CBFields->ItemIndex = 5;
        PressEnter(d->CBFields);
        return mrNone;
    });
    w->ButtonAssign->Click();
    EXPECT_EQ(columnTable(), (std::vector<Row>{{"名前", "表示名"}, {"住所,番地", ""}, {"メール", "メモ"}}));
    // Cancel (and Esc) leave the assignment; "(割り当てない)" with OK removes it.
    selectRow(2);
    Dialogs().AnswerModal([](TForm* f) {
        TCSVImport2* d = static_cast<TCSVImport2*>(f);
        d->CBFields->ItemIndex = 0;
        d->ButtonCancel->Click();
        return mrNone;
    });
    w->ButtonAssign->Click();
    Dialogs().AnswerModal([](TForm* f) {
        TCSVImport2* d = static_cast<TCSVImport2*>(f);
        d->CBFields->ItemIndex = 0;
        PressEsc(d->CBFields);
        return mrNone;
    });
    w->ButtonAssign->Click();
    // Neither Cancel nor Esc changed column 2: its mapping is still target 4.
    EXPECT_EQ(w->FieldList->GetMapping(2), 4);
    assign(2, -1);
    // Picking "(割り当てない)" and OK removes the mapping, which reads back as -1.
    EXPECT_EQ(w->FieldList->GetMapping(2), -1);
    // Un-assign on the selected row.
    selectRow(0);
    w->ButtonUnAssign->Click();
    EXPECT_EQ(columnTable(), (std::vector<Row>{{"名前", ""}, {"住所,番地", ""}, {"メール", ""}}));
    EXPECT_FALSE(w->FieldList->HasAssignment(3));
    SaveFormShot(w, "CSVImport_Fields");
}

TEST_F(CSVImportTest, AnotherFileKeepsTheAssignmentsOnlyWhenItHasAsManyColumns) {
    // Column 1 is assigned 名 (target 2). After going back, a second two-column file keeps it,
    // while a three-column file clears every assignment.
    w->Execute("メンバーのインポート", Targets());
    chooseFile(csv("a.csv", "a,b\r\n"));
    w->ButtonNext->Click();
    assign(1, 2);
    w->ButtonBack->Click();
    chooseFile(csv("b.csv", "c,d\r\n"));
    w->ButtonNext->Click();
    EXPECT_EQ(columnTable(), (std::vector<Row>{{"c", ""}, {"d", "名"}}));
    w->ButtonBack->Click();
    chooseFile(csv("c.csv", "e,f,g\r\n"));
    w->ButtonNext->Click();
    EXPECT_EQ(columnTable(), (std::vector<Row>{{"e", ""}, {"f", ""}, {"g", ""}}));
    EXPECT_FALSE(w->FieldList->HasAssignment(3));
}

TEST_F(CSVImportTest, TheTargetPageCanKeepTheWizard) {
    // With the target page refusing, the second Next stays on ID_SELTARGET until TargetChosen is
    // set to true again.
    w->TargetChosen = false;
    w->Execute("メンバーのインポート", Targets());
    chooseFile(csv("a.csv", "a\r\n"));
    w->ButtonNext->Click();
    assign(0, 0);
    w->ButtonNext->Click();
    w->ButtonNext->Click();
    EXPECT_EQ(page(), "ID_SELTARGET");
    w->TargetChosen = true;
    w->ButtonNext->Click();
    EXPECT_EQ(page(), "ID_STARTRECORD");
    EXPECT_EQ(w->ButtonNext->Caption, "実行(&E)");
}

TEST_F(CSVImportTest, ASpreadsheetFileIsImportedRowByRow) {
    // Column 0 to 表示名, column 2 to メールアドレス and column 3 to メモ; column 1 is left unassigned, so
    // targets 1 and 2 stay empty in every stored record.
    walkToStart(std::string(CORVANE_FIXTURES) + "/csv/members_sjis.csv", {{0, 0}, {2, 3}, {3, 4}});
    // Marks the first line as a header, so only the three data lines are imported.
    w->RBDataNo->Checked = true;
    SaveFormShot(w, "CSVImport_Start");
    runImport();
    EXPECT_EQ(w->Stored, (std::vector<Row>{
                             {"山田 太郎", "", "", "taro@example.jp", "東京都港区1-2-3, 5階"},
                             {"鈴木 \"スズ\" 花子", "", "", "hanako@example.jp", "表示ソフト\r\n2行目"},
                             {"佐藤 次郎", "", "", "jiro@example.jp", ""},
                         }));
    // Rows numbered from 2 (the header line was not imported).
    std::vector<Row> rows = progress();
    ASSERT_EQ(rows.size(), 3u);
    // The progress text is the whole source record joined with commas, including the unassigned
    // column; image 0 marks success.
    EXPECT_EQ(rows[0], (Row{"2", "0", "山田 太郎,ヤマダ タロウ,taro@example.jp,東京都港区1-2-3, 5階", "インポート成功"}));
    EXPECT_EQ(rows[2][0], "4");
    EXPECT_EQ(w->LabelWizardTitle->Caption, "インポート完了");
    EXPECT_EQ(w->LabelWizardGuide->Caption, "インポート処理が完了いたしました。");
    EXPECT_FALSE(w->ButtonBack->Visible);
    EXPECT_FALSE(w->ButtonNext->Visible);
    EXPECT_EQ(w->StatusBar->SimpleText, "インポート完了");
    EXPECT_EQ(w->ButtonCancel->Caption, "閉じる");
    EXPECT_TRUE(w->ButtonCancel->Enabled);
    // Once finished, the import flag is cleared and the reader is released.
    EXPECT_FALSE(w->Importing);
    EXPECT_EQ(w->Reader, nullptr);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"インポート処理が完了しました。"}));
    EXPECT_EQ(w->ImportedCount, 3);
    SaveFormShot(w, "CSVImport_Done");
}

// The same spreadsheet saved as Shift_JIS, as UTF-8 and as UTF-8 with its
// byte-order mark: the same names reach the importer, in Shift_JIS.
TEST_F(CSVImportTest, AUtf8FileIsReadAsTheSameNamesAsAShiftJISFile) {
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/csv/";
    const std::string utf8 = ReadFile(fixtures + "members_utf8.csv");
    ASSERT_NE(utf8.find("\xE5\xB1\xB1\xE7\x94\xB0"), std::string::npos);  // 山田 in UTF-8
    const std::string files[] = {fixtures + "members_sjis.csv", fixtures + "members_utf8.csv",
                                 csv("bom.csv", "\xEF\xBB\xBF" + utf8)};
    // Each encoding gets a new wizard and cleared dialogs, so no choice or message carries over
    // between files.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        delete w;
        w = new TTestImport(Application);
        Dialogs().Clear();
        w->Execute("メンバーのインポート", Targets());
        chooseFile(file);
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_SETFIELD");
        EXPECT_EQ(columnTable(), (std::vector<Row>{{"氏名", ""}, {"フリガナ", ""}, {"メールアドレス", ""}, {"備考", ""}}));
        assign(0, 0);
        assign(3, 4);
        w->ButtonNext->Click();
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_STARTRECORD");
        runImport();
        // With RBDataYes left at its default, the header line is imported as a record too, giving
        // four records.
        EXPECT_EQ(w->Stored, (std::vector<Row>{
                                 {"氏名", "", "", "", "備考"},
                                 {"山田 太郎", "", "", "", "東京都港区1-2-3, 5階"},
                                 {"鈴木 \"スズ\" 花子", "", "", "", "表示ソフト\r\n2行目"},
                                 {"佐藤 次郎", "", "", "", ""},
                             }));
        EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"インポート処理が完了しました。"}));
    }
}

// Files whose names could only be stored garbled are refused on the file
// page with what is wrong; nothing is imported.
TEST_F(CSVImportTest, AFileThatCannotBeReadAsJapaneseTextIsRefused) {
    // Shared message for files whose encoding cannot be decided.
    const char* const kUnknown =
        "指定されたファイルの文字コードを判別できません。\nShift_JIS か UTF-8 で保存したファイルを指定してください。";
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"utf16.csv", std::string("\xFF\xFE\x71\x5C,\0\r\0\n\0", 10),
         "指定されたファイルは UTF-16 で保存されているため、読み込めません。\n"
         "Shift_JIS か UTF-8 で保存したファイルを指定してください。"},
        // Without the byte-order mark, either byte order: a NUL in every
        // comma and line break.
        {"utf16le.csv", std::string("\x71\x5C,\0\x30\x75\r\0\n\0", 10),
         "指定されたファイルは UTF-16 で保存されているため、読み込めません。\n"
         "Shift_JIS か UTF-8 で保存したファイルを指定してください。"},
        {"utf16be.csv", std::string("\x5C\x71\0,\x75\x30\0\r\0\n", 10),
         "指定されたファイルは UTF-16 で保存されているため、読み込めません。\n"
         "Shift_JIS か UTF-8 で保存したファイルを指定してください。"},
        // A NUL byte with no such pattern.
        {"binary.csv", std::string("a\0\0b\r\n", 6), kUnknown},
        // An emoji on the third line has no Shift_JIS form.
        {"emoji.csv", "\xE6\xB0\x8F\xE5\x90\x8D\r\n\xE5\xB1\xB1\xE7\x94\xB0\r\nabc \xF0\x9F\x98\x80\r\n",
         "指定されたファイルの 3 行目に、Shift_JIS で表せない文字が含まれています。\n"
         "その文字を書き換えてから、もう一度指定してください。"},
        // A byte-order mark over bytes that are not UTF-8.
        {"bom.csv", "\xEF\xBB\xBF\x8E\x52\x93\x63\r\n", kUnknown},
        // Neither UTF-8 nor Shift_JIS (a lead byte with no trail byte).
        {"broken.csv", "abc,\x82\r\n", kUnknown},
    };
    // All cases run on one wizard; each refusal leaves it on the file page, ready for the next
    // file.
    w->Execute("メンバーのインポート", Targets());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs().Clear();
        chooseFile(csv(c.name, c.bytes));
        w->ButtonNext->Click();
        // Exactly one message per file, and no record is imported by any case.
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.shown});
        EXPECT_EQ(page(), "ID_FILENAME");
    }
    EXPECT_TRUE(w->Stored.empty());
}

// The file page tells the code a file is read in, shows its first lines
// so, and offers the other code where the file reads both ways; the
// import reads the file as the page says.
TEST_F(CSVImportTest, TheFilePageShowsTheCodeTheFileIsReadInAndItsFirstLines) {
    // Note shown beside the code choice only when both readings are possible.
    const char* const kBoth =
        "このファイルは Shift_JIS としても UTF-8 としても読めます。下の内容が正しく読める方を選んでください。";
    struct Case {
        const char* name;
        std::string bytes;
        // Compared with CBCharCode's ItemIndex, which uses the ccShiftJIS and ccUTF8 constants.
        int code;       // the entry chosen: 0 Shift_JIS, 1 UTF-8
        bool both;      // the other can be chosen
        std::string preview;
        std::string stored;  // the first field imported
    } cases[] = {
        // Half-width kana in Shift_JIS that are UTF-8 too ("ﾂｱ" is the UTF-8
        // of "±"): Shift_JIS, with the choice.
        {"kana.csv", "\xC2\xB1,x\r\n", TCSVImport::ccShiftJIS, true, "ﾂｱ,x\r\n", "ﾂｱ"},
        // UTF-8 Japanese reads as Shift_JIS too: UTF-8, with the choice.
        {"utf8.csv", u8"山田,x\r\n", TCSVImport::ccUTF8, true, "山田,x\r\n", "山田"},
        // Shift_JIS whose UTF-8 reading ("ä") Shift_JIS cannot hold: read
        // as Shift_JIS (it was refused).
        {"latin.csv", "\xC3\xA4,x\r\n", TCSVImport::ccShiftJIS, false, "ﾃ､,x\r\n", "ﾃ､"},
        {"sjis.csv", "山田,x\r\n", TCSVImport::ccShiftJIS, false, "山田,x\r\n", "山田"},
        // The byte-order mark settles it.
        {"bom.csv", "\xEF\xBB\xBF\xC2\xB1,x\r\n", TCSVImport::ccUTF8, false, "±,x\r\n", "±"},
        {"ascii.csv", "abc,x\r\n", TCSVImport::ccShiftJIS, false, "abc,x\r\n", "abc"},
    };
    // A new wizard per case, so each detection starts with nothing chosen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete w;
        w = new TTestImport(Application);
        Dialogs().Clear();
        w->Execute("メンバーのインポート", Targets());
        chooseFile(csv(c.name, c.bytes));
        EXPECT_EQ(w->CBCharCode->ItemIndex, c.code);
        // The combo is enabled only where the file can be read both ways, and the note text
        // appears only then.
        EXPECT_EQ(bool(w->CBCharCode->Enabled), c.both);
        EXPECT_EQ(w->LabelCharCodeNote->Caption.std(), c.both ? kBoth : "");
        EXPECT_EQ(w->MemoPreview->Text.std(), c.preview);
        if (std::string(c.name) == "kana.csv") SaveFormShot(w, "CSVImport_FileCode");
        w->ButtonNext->Click();
        ASSERT_EQ(page(), "ID_SETFIELD");
        assign(0, 0);
        w->ButtonNext->Click();
        w->ButtonNext->Click();
        runImport();
        ASSERT_EQ(w->Stored.size(), 1u);
        // The first field reaching the importer is decoded with the code that was chosen on the
        // file page.
        EXPECT_EQ(w->Stored[0][0], c.stored);
        EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"インポート処理が完了しました。"}));
    }
}

// The code switched on the file page: the preview and the import follow
// it; another file chosen later is judged afresh.
TEST_F(CSVImportTest, TheCodeSwitchedOnTheFilePageIsTheOneImported) {
    w->Execute("メンバーのインポート", Targets());
    // Two lines of bytes that read both ways; detection picks Shift_JIS first.
    chooseFile(csv("kana.csv", "\xC2\xB1,x\r\n\xC2\xB0,y\r\n"));
    ASSERT_EQ(w->CBCharCode->ItemIndex, TCSVImport::ccShiftJIS);
    w->CBCharCode->ItemIndex = TCSVImport::ccUTF8;
    // Setting ItemIndex from code does not raise OnChange in the VCL, so the handler is called
    // directly to re-read the preview.
    w->CBCharCode->OnChange(w->CBCharCode);
    EXPECT_EQ(w->MemoPreview->Text.std(), "±,x\r\n°,y\r\n");
    w->ButtonNext->Click();
    ASSERT_EQ(page(), "ID_SETFIELD");
    // The columns come from the UTF-8 reading that was switched to.
    EXPECT_EQ(columnTable(), (std::vector<Row>{{"±", ""}, {"x", ""}}));
    w->ButtonBack->Click();
    // New files are detected from scratch: a UTF-8 file gives UTF-8, and the same two-way bytes
    // again give Shift_JIS, not the earlier switch.
    chooseFile(csv("utf8.csv", u8"山田,x\r\n"));
    EXPECT_EQ(w->CBCharCode->ItemIndex, TCSVImport::ccUTF8);
    chooseFile(csv("kana2.csv", "\xC2\xB1,x\r\n\xC2\xB0,y\r\n"));
    EXPECT_EQ(w->CBCharCode->ItemIndex, TCSVImport::ccShiftJIS);
    w->CBCharCode->ItemIndex = TCSVImport::ccUTF8;
    w->CBCharCode->OnChange(w->CBCharCode);
    w->ButtonNext->Click();
    assign(0, 0);
    w->ButtonNext->Click();
    w->ButtonNext->Click();
    runImport();
    // Both records are read as UTF-8, the code switched to before the import.
    EXPECT_EQ(w->Stored, (std::vector<Row>{{"±", "", "", "", ""}, {"°", "", "", "", ""}}));
}

TEST_F(CSVImportTest, WhileImportingThePageShowsTheRecordAndTheCancelButtonIsOff) {
    // Column 1 goes to 名 (target 2), so x and y land in the third field of each record.
    walkToStart(csv("a.csv", "1,x\r\n2,y\r\n"), {{1, 2}});
    std::vector<std::string> status;
    w->OnStore = [&](int n) {
        EXPECT_TRUE(w->Importing);
        EXPECT_EQ(w->LabelWizardTitle->Caption, "インポート中");
        EXPECT_EQ(w->LabelWizardGuide->Caption, "インポートを実行しています...");
        EXPECT_FALSE(w->ButtonBack->Visible);
        EXPECT_FALSE(w->ButtonNext->Visible);
        // Cancel is enabled while the first record is stored and disabled while the second is.
        EXPECT_EQ(w->ButtonCancel->Enabled, n == 1);
        status.push_back(w->StatusBar->SimpleText.std());
        if (n == 2) SaveFormShot(w, "CSVImport_Running");
    };
    runImport();
    // The first status text counts from 0.
    EXPECT_EQ(status, (std::vector<std::string>{"", "0 件目をインポート中"}));
    EXPECT_EQ(w->StatusBar->SimpleText, "インポート完了");
    EXPECT_EQ(w->Stored, (std::vector<Row>{{"", "", "x", "", ""}, {"", "", "y", "", ""}}));
    EXPECT_EQ(progress()[0][0], "1");
}

TEST_F(CSVImportTest, ARecordTheImporterRefusesIsMarkedAndCounted) {
    walkToStart(csv("a.csv", "a\r\nb\r\nc\r\n"), {{0, 0}});
    // The second record stored is refused.
    w->Refuse = {2};
    runImport();
    std::vector<Row> rows = progress();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "0");
    // The refused line is marked with image 1 and the failure text; the lines around it still
    // succeed.
    EXPECT_EQ(rows[1], (Row{"2", "1", "b", "インポート失敗"}));
    EXPECT_EQ(rows[2][3], "インポート成功");
    EXPECT_EQ(w->ImportedCount, 2);
    EXPECT_EQ(w->FailedCount, 1);
    ASSERT_EQ(Dialogs().Count(), 1u);
    // The end message gives the total of three and the one failure, with a warning icon.
    EXPECT_EQ(Dialogs().Last().text, "インポート処理が完了しました。\r\n3 件中 1 件はインポートできませんでした。");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONWARNING));
}

TEST_F(CSVImportTest, AColumnBeyondTheHundredthCanBeAssigned) {
    std::string header, data;
    // Builds a 150-column header c1..c150 and one data line v1..v150.
    for (int i = 1; i <= 150; ++i) {
        header += (i > 1 ? "," : "") + std::string("c") + std::to_string(i);
        data += (i > 1 ? "," : "") + std::string("v") + std::to_string(i);
    }
    // Column rows are 0-based, so row 149 holds v150 and row 120 holds v121.
    walkToStart(csv("wide.csv", header + "\r\n" + data + "\r\n"), {{149, 0}, {0, 1}, {120, 4}});
    EXPECT_EQ(w->ColumnCount, 150);
    w->RBDataNo->Checked = true;
    runImport();
    EXPECT_EQ(w->Stored, (std::vector<Row>{{"v150", "v1", "", "", "v121"}}));
}

TEST_F(CSVImportTest, ClosingWhileImportingAsksStopsAndLetsTheOwnerFreeTheWizardAfterTheReader) {
    std::string lines;
    // Six one-field lines, so the close can happen partway through.
    for (int i = 1; i <= 6; ++i) lines += std::to_string(i) + "\r\n";
    walkToStart(csv("a.csv", lines), {{0, 0}});
    int callbacks = 0;
    // The close callback frees w, so the fixture must not delete it again.
    owned = false;
    w->SetOnClose([&] {
        ++callbacks;
        EXPECT_EQ(w->Reader, nullptr);  // the reader is gone before the owner frees the wizard
        EXPECT_FALSE(w->Importing);
        // After this, w is dangling; nothing below runImport may touch it.
        delete w;
    });
    w->OnStore = [&](int n) {
        if (n == 2) {
            // The first Esc is answered No and the import carries on; the second, on record 3, is
            // answered Yes and hides the wizard.
            Dialogs().Answer(IDNO);
            PressEsc(w->LVProg);  // asked, refused: the import goes on
            EXPECT_TRUE(w->Visible);
        }
        if (n == 3) {
            Dialogs().Answer(IDYES);
            PressEsc(w->LVProg);
            EXPECT_FALSE(w->Visible);
            // The owner is not called while ImportRecord is still on the stack; the call comes
            // only once the import has unwound.
            EXPECT_EQ(callbacks, 0);
        }
    };
    runImport();  // the wizard is freed in here
    EXPECT_EQ(callbacks, 1);
    // Only the two close questions are shown: the stopped import gives no end message.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"インポート実行中です。中断しても宜しいですか？",
                                                      "インポート実行中です。中断しても宜しいですか？"}));
    EXPECT_EQ(Dialogs().Shown()[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(CSVImportTest, AFileGoneBeforeTheImportIsReportedAndNothingIsImported) {
    const std::string path = csv("a.csv", "1\r\n2\r\n");
    walkToStart(path, {{0, 0}});
    // Deleting the file after the walk makes the import itself find it missing.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    runImport();
    EXPECT_TRUE(w->Stored.empty());
    // No progress row is added, and the wizard ends ready to be closed.
    EXPECT_EQ(w->LVProg->Items->Count, 0);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"指定されたファイルが存在しません。"}));
    EXPECT_FALSE(w->Importing);
    EXPECT_TRUE(w->ButtonCancel->Enabled);
    EXPECT_EQ(w->ButtonCancel->Caption, "閉じる");
}

TEST_F(CSVImportTest, ClosingAfterTheImportCallsTheOwnerAtOnce) {
    walkToStart(csv("a.csv", "1\r\n"), {{0, 0}});
    runImport();
    int callbacks = 0;
    // Installed after the import finished, so Cancel (now "閉じる") closes at once.
    w->SetOnClose([&] { ++callbacks; });
    w->ButtonCancel->Click();
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(w->Visible);
    // The only dialog is the end message from the import; closing asked nothing.
    EXPECT_EQ(Dialogs().Count(), 1u);  // the end message only; nothing asked
}

TEST(LVFieldList, TheMappingFollowsTheSelectedRow) {
    TListView view(nullptr);
    view.ViewStyle = vsReport;
    int chosen = -2;
    // The callback receives the selected row's mapping when EnterSelectedItem is called.
    TLVFieldList list(&view, [&](int current) { chosen = current; }, "レコード");
    for (int i = 0; i < 3; ++i) view.Items->Add()->Caption = "c";
    // With no row selected, the selected mapping reads -1 and setting it changes nothing.
    EXPECT_EQ(list.GetSelectedMapping(), -1);
    list.SetSelectedMapping(1);  // no selected row: nothing
    EXPECT_FALSE(list.HasAssignment(3));
    view.Selected = view.Items->Item[2];
    list.SetSelectedMapping(4);
    EXPECT_EQ(list.GetSelectedMapping(), 4);
    EXPECT_EQ(list.GetMapping(2), 4);
    EXPECT_EQ(list.GetMapping(0), -1);
    // An index past the last row reads -1 and is not an error.
    EXPECT_EQ(list.GetMapping(500), -1);
    EXPECT_FALSE(list.HasAssignment(2));
    EXPECT_TRUE(list.HasAssignment(3));
    EXPECT_FALSE(list.HasAssignment(0));
    list.EnterSelectedItem();
    EXPECT_EQ(chosen, 4);
    // ResetMapping clears row 2's target back to -1.
    list.ResetMapping();
    EXPECT_EQ(list.GetMapping(2), -1);
}

namespace {

// The rows Python's csv module reads from a Shift_JIS file, each field as
// the hex of its Shift_JIS bytes.
std::vector<std::vector<std::string>> PythonRows(const std::string& path, const char* delimiter,
                                                 const std::string& out) {
    // Decodes the file as cp932 and writes each row on one line, as space-separated fields. Each
    // field is '.' plus the hex of its cp932 bytes, so an empty field still leaves a '.' token.
    const std::string script =
        "import csv, io, sys\n"
        "text = open(sys.argv[1], 'rb').read().decode('cp932')\n"
        "with open(sys.argv[3], 'w') as out:\n"
        "    for row in csv.reader(io.StringIO(text, newline=''), delimiter=sys.argv[2]):\n"
        "        out.write(' '.join('.' + f.encode('cp932').hex() for f in row) + '\\n')\n";
    // The script travels in the CSV_SCRIPT environment variable, so its quotes and newlines need
    // no shell escaping; the three arguments are single-quoted.
    std::string command = std::string(PYTHON) + " -c \"$CSV_SCRIPT\" '" + path + "' '" + delimiter + "' '" + out + "'";
    {
        // The block scopes the environment change to the single system call.
        ScopedEnv env;
        env.Set("CSV_SCRIPT", script);
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::vector<std::vector<std::string>> rows;
    std::string text = ReadFile(out);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Every line ends with '\n' as the script writes it, so find always returns a position.
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> fields;
        size_t p = 0;
        while (p < line.size()) {
            size_t q = line.find(' ', p);
            if (q == std::string::npos) q = line.size();
            // Skips the leading '.' of the token.
            std::string hex = line.substr(p + 1, q - p - 1);
            std::string bytes;
            // Two hex digits per byte; for example "616263" becomes "abc", and an empty token
            // gives an empty field.
            for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            fields.push_back(bytes);
            p = q + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace

TEST(CSVExport, ThePanelLendsItselfAndOffersTheTwoTypes) {
    TForm host(Application);
    host.ClientWidth = 420;
    host.ClientHeight = 160;
    TPanel* page = new TPanel(&host);
    page->Align = alClient;
    page->Parent = &host;
    // The export panel is reparented onto page and fills it.
    TCSVExport panel(Application, page);
    EXPECT_EQ(panel.PanelCSVExport->Parent, page);
    EXPECT_EQ(panel.PanelCSVExport->Align, alClient);
    EXPECT_EQ(panel.PanelCSVExport->Color, clWhite);
    EXPECT_EQ(panel.Label2->Caption, "ファイル形式(&T)");
    EXPECT_EQ(LinesOf(panel.CBFileType->Items),
              (std::vector<std::string>{"CSV形式(コンマ区切り)", "CSV形式(タブ区切り)"}));
    // No file type is selected until ItemIndex is set.
    EXPECT_FALSE(panel.IsFileTypeSelected());
    panel.CBFileType->ItemIndex = 1;
    EXPECT_TRUE(panel.IsFileTypeSelected());
    host.Show();
    SaveFormShot(&host, "CSVExport");

    TListBox* box = new TListBox(&host);
    box->Parent = &host;
    box->MultiSelect = true;
    Fill(box->Items, {"姓", "名", "メールアドレス"});
    // HasSelectedItem is false until an item in the list box is selected, and false for a null
    // list box.
    EXPECT_FALSE(panel.HasSelectedItem(box));
    box->SetSelected(2, true);
    EXPECT_TRUE(panel.HasSelectedItem(box));
    EXPECT_FALSE(panel.HasSelectedItem(nullptr));
}

TEST(CSVExport, LinesAreQuotedOnlyWhereTheyMustBe) {
    TCSVExport panel(Application, nullptr);
    struct Case {
        // 0 is comma-separated and 1 is tab-separated; -1 (nothing chosen) still joins with
        // commas.
        int type;
        std::vector<const char*> fields;
        const char* line;
    } cases[] = {
        {0, {"a", "b", "c"}, "a,b,c"},
        {1, {"a", "b", "c"}, "a\tb\tc"},
        {0, {"", "x", ""}, ",x,"},
        {0, {"a,b", "say \"hi\"", "1\r\n2"}, "\"a,b\",\"say \"\"hi\"\"\",\"1\r\n2\""},
        {1, {"a,b", "t\tu", "\""}, "a,b\t\"t\tu\"\t\"\"\"\""},
        {0, {"表示", "ソ"}, "表示,ソ"},
        {-1, {"a", "b"}, "a,b"},
    };
    // A field is quoted only when it holds the delimiter, a quote or a line break, and any quote
    // inside is doubled. In tab mode a comma alone is not quoted.
    for (const Case& c : cases) {
        panel.CBFileType->ItemIndex = c.type;
        TStringList fields;
        for (const char* f : c.fields) fields.Add(f);
        EXPECT_EQ(panel.BuildLine(&fields).std(), std::string(c.line)) << c.line;
    }
    panel.CBFileType->ItemIndex = 1;
    TStringList three;
    Fill(&three, {"x", "y", "z"});
    std::string line = panel.BuildLine(&three).std();
    // Three fields give exactly two tabs, with no trailing delimiter.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2);
}

TEST(CSVExport, AnExportedFileReadsBackToTheSameValuesInPythonAndInTheImport) {
    const std::vector<std::vector<std::string>> values = {
        {"山田 太郎", "taro@example.jp", "東京都港区1-2-3, 5階", ""},
        {"鈴木 \"スズ\" 花子", "hanako@example.jp", "表示ソフト\r\n2行目", "\t"},
        {"", "", "\"", "a\"\",b"},
    };
    TempDir dir;
    // Both separators are checked against Python's reader; only the comma file is also read back
    // through TCSVEditEx.
    for (int type : {0, 1}) {
        TCSVExport panel(Application, nullptr);
        panel.CBFileType->ItemIndex = type;
        std::string file;
        for (const auto& row : values) {
            TStringList fields;
            for (const std::string& v : row) fields.Add(AnsiString(v));
            // Each line is joined with "\r\n", which quoted fields also contain inside them.
            file += panel.BuildLine(&fields).std() + "\r\n";
        }
        WriteFile(dir.file("out.csv"), file);
        EXPECT_EQ(PythonRows(dir.file("out.csv"), type == 0 ? "," : "\t", dir.file("rows.txt")), values)
            << "type " << type;
        if (type != 0) continue;
        std::vector<std::vector<std::string>> read;
        // The reader gets the whole text and "\r\n"; its callback collects each record's fields in
        // order.
        TCSVEditEx reader(
            true, AnsiString(file), "\r\n", [&](int, TStrings* fields) { read.push_back(LinesOf(fields)); }, nullptr);
        reader.ReadAll();
        EXPECT_EQ(read, values);
    }
}
