// The mail and member search windows: what a search finds, in which order,
// the status texts, and an editor opened from the hit list that closes
// after the window. Real store and member tables in a temporary data
// folder, real widgets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "../core/MemberTestSupport.h"
#include "AccountSetFile.h"
#include "DocManagerForm.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "MailEditorLink.h"
#include "MemberFields.h"
#include "SearchMailForm.h"
#include "SearchMemberForm.h"
#include "SysUtils.h"
#include "UnitLVMDocSearch.h"
#include "UnitLVMMemSearch.h"
#include "UnitMM.h"

namespace {

// Registers itself as the program's mail editor while alive; each EditMail records folder and
// record and keeps the close callback for the test to call.
class EditorLink : public TMailEditorLink {
public:
    EditorLink() { SetMailEditorLink(this); }
    ~EditorLink() override { SetMailEditorLink(nullptr); }
    void EditMail(const AnsiString& FolderID, int RecordID, const AnsiString&, const AnsiString&, const AnsiString&,
                  const AnsiString&, bool, const AnsiString&, const AnsiString&, const AnsiString&, bool, TStrings*,
                  TEditCloseEvent OnClose) override {
        opened.push_back(FolderID.std() + "," + IntToStr(RecordID).std());
        // Kept so that it can be called after the search window is deleted.
        onClose = OnClose;
    }
    std::vector<std::string> opened;
    TEditCloseEvent onClose;
};

// Each test gets a data folder seeded with the default tag, tree and parameter files, a main
// account and the system and temp folders, and a new store installed as the program's DocManager.
class MailSearchTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;
    EditorLink editor;
    std::unique_ptr<TDocManager> store;
    TDocManager* savedStore = nullptr;
    AnsiString account;

    void SetUp() override {
        // The defaults are read from the source tree, so the tests need it present at that path.
        const std::string defaults = std::string(CORVANE_SOURCE_DIR) + "/data/default/";
        for (const char* name : {"Tags.def", "FTree.tv", "FParams.dat"})
            WriteFile(data.file(name), ReadFile(defaults + name));
        account = WriteMainAccount(data);
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
        ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
        store = std::make_unique<TDocManager>(Application);
        // The previous store is restored in TearDown; the new one is freed with the fixture.
        savedStore = DocManager;
        DocManager = store.get();
        Dialogs().Clear();
    }
    void TearDown() override { DocManager = savedStore; }

    // Adds a mail with fixed sender and dates and returns the record ID AddMail gives.
    int add(const AnsiString& folder, const char* subject, const char* body = "本文") {
        TStringList none;
        return store->AddMail(folder, "2026/12/14 10:00:00", account, "山田", "a@example.jp", false, "宛先",
                              "2026/12/24 09:00:00", subject, body, &none, 1);
    }
    // The window is shown and events run so its setup has finished before a test touches its
    // controls.
    TSearchMail* open(const AnsiString& folder) {
        auto* w = new TSearchMail(nullptr, folder);
        w->Show();
        ProcessEvents();
        return w;
    }
};

TEST_F(MailSearchTest, SubjectAloneFindsItsMailsFolderByFolderInTreeOrder) {
    add(store->SentID, "お知らせ二");
    add(store->SendPostID, "会議のお知らせ");
    add(store->SendPostID, "別件", "お知らせは本文だけ");
    // Spelt differently from the search text, so it is not found.
    add(store->TrashID, "おしらせ");
    TSearchMail* w = open(store->RootFolderID);
    // Both buttons stay disabled until a condition is typed; typing a subject enables start.
    EXPECT_FALSE(w->ButtonSearchStart->Enabled);
    EXPECT_FALSE(w->ButtonSearchEnd->Enabled);
    EXPECT_TRUE(w->CBSub->Checked);
    w->EDSubject->Text = "お知らせ";
    EXPECT_EQ(w->EDSubject->Text.std(), std::string("お知らせ"));
    EXPECT_TRUE(w->ButtonSearchStart->Enabled);
    char enter = '\r';
    // Enter in a condition field starts the search and clears the key, so the key does nothing
    // more.
    w->EditKeyPress(w->EDSubject, enter);
    EXPECT_EQ(enter, 0);  // the Enter itself is dropped
    // The mail whose body alone holds the text is not a hit; the send-post folder's hit comes
    // before the sent folder's.
    EXPECT_EQ(ListColumn(w->LVResult, 2), (std::vector<std::string>{"会議のお知らせ", "お知らせ二"}));
    EXPECT_EQ(ListColumn(w->LVResult, 4), (std::vector<std::string>{"送信ポスト", "送信済みメール"}));
    EXPECT_EQ(w->StatusBar->SimpleText.std(), std::string("2個のメールが見つかりました。"));
    EXPECT_TRUE(w->ButtonSearchStart->Enabled);
    EXPECT_FALSE(w->ButtonSearchEnd->Enabled);
    SaveFormShot(w, "SearchMail");

    // The body text searches the bodies; the folder alone without its subfolders.
    w->EDSubject->Text = "";
    // A body condition alone finds only the mail with the text in its body.
    w->EDBody->Text = "だけ";
    w->ButtonSearchStartClick(nullptr);
    EXPECT_EQ(ListColumn(w->LVResult, 2), (std::vector<std::string>{"別件"}));
    // With subfolders off only the root is searched, and every mail sits in a subfolder, so 0
    // hits.
    w->CBSub->Checked = false;
    w->ButtonSearchStartClick(nullptr);
    EXPECT_EQ(w->LVResult->Items->Count, 0);
    EXPECT_EQ(w->StatusBar->SimpleText.std(), std::string("0個のメールが見つかりました。"));
    delete w;
}

TEST_F(MailSearchTest, AnEditorOpenedFromTheHitsClosesAfterTheWindowWithoutReachingIt) {
    const int record = add(store->SendPostID, "会議");
    TSearchMail* w = open(store->SendPostID);
    w->EDSubject->Text = "会議";
    w->ButtonSearchStartClick(nullptr);
    ASSERT_EQ(w->LVResult->Items->Count, 1);
    w->ResultList->SelectID(TLVMDocuments::MakeItemID(store->SendPostID, record));
    // Called directly so the menu's items are enabled for the selected hit before pmOpen is
    // clicked.
    w->pmResultPopup(nullptr);
    EXPECT_TRUE(w->pmOpen->Enabled);
    w->pmOpenClick(nullptr);
    ASSERT_EQ(editor.opened.size(), 1u);
    ASSERT_TRUE(editor.onClose);
    delete w;
    // The window is already freed; the close callback runs after it without reaching the window.
    editor.onClose(TLVMDocuments::MakeItemID(store->SendPostID, record));  // reaches nothing freed
}

class MemberSearchTest : public ::testing::Test {
protected:
    DataFolder data;
    TestDM dm;
    TreeDirectory groups;

    // Adds one member and returns the ID AddMember gives; mail2 goes two fields past Mail1, a
    // field the search test shows is not searched.
    int member(const char* group, const char* sei, const char* name, const char* mail1, const char* mail2) {
        TStringList values;
        MemberValues(&values, {{TMemberFields::Sei, sei},
                               {TMemberFields::DispName, name},
                               {TMemberFields::Mail1, mail1},
                               {TMemberFields::Mail1 + 2, mail2}});
        TMemberManager members;
        return members.AddMember(group, &values);
    }
};

TEST_F(MemberSearchTest, NameAndFirstAddressOnlyOverTheGroupAndItsSubgroups) {
    // N_2 becomes a subgroup of N_1.
    groups.children["N_1"] = {"N_2"};
    groups.names["N_1"] = "本社";
    member("N_1", "", "山田太郎", "taro@example.jp", "");
    member("N_1", "山田", "花子", "hanako@example.jp", "");
    member("N_1", "", "鈴木", "suzuki@example.jp", "yamada@example.jp");
    member("N_2", "", "山田次郎", "jiro@example.jp", "");
    auto* w = new TSearchMember(nullptr, "N_1", "本社");
    w->Show();
    ProcessEvents();
    EXPECT_EQ(w->EDGroup->Text.std(), std::string("本社"));
    EXPECT_FALSE(w->ButtonSearchStart->Enabled);
    EXPECT_FALSE(w->ButtonSearchEnd->Enabled);
    w->EDName->Text = "山田";
    w->EDMail->Text = "yamada";
    // A name match alone is enough: 山田太郎's address lacks "yamada". 花子 has 山田 only in Sei, and 鈴木
    // has yamada only in the second address, so neither is found; 山田次郎 comes from the subgroup.
    w->ButtonSearchStartClick(nullptr);
    EXPECT_EQ(ListColumn(w->LVResult, -1), (std::vector<std::string>{"山田太郎", "山田次郎"}));
    EXPECT_EQ(w->StatusBar->SimpleText.std(), std::string("2件見つかりました。"));
    EXPECT_TRUE(w->ButtonSearchStart->Enabled);
    SaveFormShot(w, "SearchMember");

    w->EDName->Text = "";
    w->EDMail->Text = "hanako";
    // Without subgroups only N_1 is searched; hanako is found by the first address.
    w->CBSub->Checked = false;
    w->ButtonSearchStartClick(nullptr);
    EXPECT_EQ(ListColumn(w->LVResult, 0), (std::vector<std::string>{"hanako@example.jp"}));
    delete w;
}

TEST_F(MemberSearchTest, AGroupWithoutATableFindsNothingAndGetsAnEmptyTable) {
    // N_9 has no table yet.
    auto* w = new TSearchMember(nullptr, "N_9", "");
    w->Show();
    ProcessEvents();
    w->EDName->Text = "a";
    w->ButtonSearchStartClick(nullptr);
    EXPECT_EQ(w->LVResult->Items->Count, 0);
    EXPECT_EQ(w->StatusBar->SimpleText.std(), std::string("0件見つかりました。"));
    TMemberManager members;
    struct stat st {};
    // After the search the group has a table file, so Stat finds it.
    EXPECT_TRUE(winfs::Stat(members.GetGroupFileName("N_9").std(), st));
    delete w;
}

}  // namespace
