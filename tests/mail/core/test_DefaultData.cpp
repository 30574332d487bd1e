// The default data folder (data/default), which the build puts beside the
// program as "Data/": its bytes, and a fresh installation starting on it
// with the program's own readers and the mail store.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "AccountSetFile.h"
#include "Cp932.h"
#include "DocManagerForm.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "Forms.h"
#include "IDTreeView.h"
#include "KXDataDir.h"
#include "MemberTestSupport.h"
#include "Registry.h"
#include "SysDateTime.h"
#include "TagSetting.h"
#include "TreeTestSupport.h"
#include "TreeViews.h"
#include "UnitDM.h"
#include "UnitIDFile.h"
#include "UnitTE.h"

namespace {

const std::string kShipped = std::string(CORVANE_SOURCE_DIR) + "/data/default/";
const std::string kInstalled = std::string(CORVANE_PROGRAM_DIR) + "/Data/";
// The files the start-up check asks for.
const char* const kRequired = "FTree.tv,FParams.dat,GTree.tv,GParams.dat";
const char* const kWrongFolder = "指定されているデータフォルダが間違っています。正しいデータフォルダを指定してください。";

// The file names of a folder, sorted.
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> names, files;
    EXPECT_TRUE(winfs::ListFolder(folder, names)) << folder;
    for (const std::string& n : names)
        if (n != "." && n != "..") files.push_back(n);
    std::sort(files.begin(), files.end());
    return files;
}

// Every file of src, copied into dst (all but those left out).
void CopyFolder(const std::string& src, const std::string& dst, const std::vector<std::string>& leaveOut = {}) {
    for (const std::string& name : FilesOf(src))
        if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
            WriteFile(dst + (dst.back() == '/' ? "" : "/") + name, ReadFile(src + name));
}

// A fresh installation: a private registry and MainPaths on a copy of the
// installed default folder; a form with a tree view for the tree readers.
class DefaultDataTest : public ::testing::Test {
protected:
    DefaultDataTest() : form(new TForm(nullptr)) {
        CopyFolder(kInstalled, MainPaths->DataPath.std());
        tree = new TTreeView(form);
        tree->Parent = form;
        tree->SetBounds(0, 0, 300, 300);
        form->ClientWidth = 300;
        form->ClientHeight = 300;
        form->Show();
        Dialogs().Clear();
    }
    ~DefaultDataTest() override {
        ids.reset();
        SetNowSource(nullptr);
        delete form;
    }
    // The tree of the data folder's tree and data file, displayed as the
    // windows display it (expanded states applied, sorted).
    TIDTreeView* open(const char* treeFile, const char* dataFile, const char* kind, const char* content) {
        ids = std::make_unique<TIDTreeView>(tree, kind, content, data.file(treeFile), data.file(dataFile), true);
        ids->DispTree(true);
        return ids.get();
    }
    std::vector<std::string> allIDs() {
        TStringList list;
        ids->GetAllIDs(&list);
        return LinesOf(&list);
    }

    DataFolder data;
    TForm* form;
    TTreeView* tree;
    std::unique_ptr<TIDTreeView> ids;
};

}  // namespace

TEST(DefaultData, TheShippedFilesHoldTheseBytes) {
    struct Case {
        const char* name;
        const char* hex;
    } cases[] = {
        {"FTree.tv",
         "30 2C 43 6F 72 76 61 6E 65 2C 30 2C 30 2C 31 2C 53 5F 4B 58 0D 0A "  // 0,Corvane,0,0,1,S_KX
         "31 2C 91 97 90 4D 83 7C 83 58 83 67 2C 33 2C 33 2C 30 2C "           // 1,送信ポスト,3,3,0,
         "53 5F 53 45 4E 44 50 4F 53 54 0D 0A "                                // S_SENDPOST
         "31 2C 96 A2 8A AE 90 AC 83 81 81 5B 83 8B 83 7B 83 62 83 4E 83 58 "  // 1,未完成メールボックス
         "2C 34 2C 34 2C 30 2C 53 5F 49 4D 43 4F 4D 50 4C 45 54 45 0D 0A "     // ,4,4,0,S_IMCOMPLETE
         "31 2C 91 97 90 4D 8D CF 82 DD 83 81 81 5B 83 8B "                    // 1,送信済みメール
         "2C 35 2C 35 2C 30 2C 53 5F 53 45 4E 44 45 44 0D 0A "                 // ,5,5,0,S_SENDED
         "31 2C 83 53 83 7E 94 A0 2C 36 2C 36 2C 30 2C 53 5F 54 52 41 53 48 0D 0A"},  // 1,ゴミ箱,6,6,0,S_TRASH
        {"FParams.dat",
         "5B 53 5F 4B 58 5D 0D 0A 0D 0A "                    // [S_KX]
         "5B 53 5F 53 45 4E 44 50 4F 53 54 5D 0D 0A 0D 0A "  // [S_SENDPOST]
         "5B 53 5F 49 4D 43 4F 4D 50 4C 45 54 45 5D 0D 0A 0D 0A "  // [S_IMCOMPLETE]
         "5B 53 5F 53 45 4E 44 45 44 5D 0D 0A 0D 0A "        // [S_SENDED]
         "5B 53 5F 54 52 41 53 48 5D 0D 0A"},                // [S_TRASH]
        {"GTree.tv", "30 2C 43 6F 72 76 61 6E 65 2C 30 2C 30 2C 31 2C 53 5F 4B 58 0D 0A"},
        {"GParams.dat", "5B 53 5F 4B 58 5D 0D 0A"},
        {"GlobalID.id", "30 0D 0A"},
        {"AccountList.dat", ""},
        {"TIndex.dat", ""},
        {"TBody.dat", ""},
    };
    std::vector<std::string> expected = {"Envi.def", "Tags.def"};  // their own tests check them
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(ReadFile(kShipped + c.name)), Hex(Bytes(c.hex)));
        expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesOf(kShipped), expected) << "nothing shipped untested";
}

TEST(DefaultData, EveryFileIsShiftJisWithCrLfLines) {
    for (const std::string& name : FilesOf(kShipped)) {
        SCOPED_TRACE(name);
        std::string bytes = ReadFile(kShipped + name);
        EXPECT_TRUE(cp932::isValid(bytes));
        if (!bytes.empty()) {
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line is ended";
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a bare LF at " << i;
            }
            if (bytes[i] == '\r') {
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a bare CR at " << i;
            }
        }
    }
}

TEST(DefaultData, TheBuildPutsTheFolderBesideTheProgram) {
    std::vector<std::string> installed = FilesOf(kInstalled), missing;
    for (const std::string& name : FilesOf(kShipped))
        if (std::find(installed.begin(), installed.end(), name) == installed.end()) missing.push_back(name);
    EXPECT_EQ(missing, std::vector<std::string>{});
    // The defaults, which the program only reads, are kept as shipped.
    for (const char* name : {"Envi.def", "Tags.def"})
        EXPECT_EQ(ReadFile(kInstalled + name), ReadFile(kShipped + name)) << name;
}

TEST_F(DefaultDataTest, TheStartUpCheckTakesTheDefaultFolderAndRefusesOneWithoutGTree) {
    {
        // Nothing recorded yet: the program folder's Data/ is taken and
        // recorded, with nothing asked.
        TKXDataDir check(nullptr, "");
        EXPECT_TRUE(check.CheckDataPath(AnsiString(kInstalled), kRequired));
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Oxleyforge\\Corvane\\System", false));
        EXPECT_EQ(reg.ReadString("DataPath").std(), kInstalled);
        EXPECT_EQ(Dialogs().Count(), 0u);
        EXPECT_TRUE(Dialogs().FolderPickers().empty());
    }
    // A data folder without the group tree: the user is told and chooses;
    // giving up ends the start, a full copy of the default folder is taken.
    std::string partial = data.file("partial");
    std::string full = data.file("full");
    ASSERT_TRUE(winfs::MakeFolder(partial));
    ASSERT_TRUE(winfs::MakeFolder(full));
    CopyFolder(kInstalled, partial, {"GTree.tv"});
    CopyFolder(kInstalled, full);
    for (bool giveUp : {true, false}) {
        SCOPED_TRACE(giveUp ? "given up" : "chosen");
        Dialogs().Clear();
        TKXDataDir check(nullptr, "");
        check.SetDataPath(AnsiString(partial));
        if (giveUp) Dialogs().CancelFolder();
        else Dialogs().AnswerFolder(AnsiString(full));
        EXPECT_EQ(check.CheckDataPath(AnsiString(kInstalled), kRequired), !giveUp);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{kWrongFolder});
        EXPECT_EQ(Dialogs().FolderPickers().size(), 1u);
        EXPECT_EQ(check.GetDataPath(AnsiString(kInstalled)).std(), (giveUp ? partial : full) + "/");
    }
}

TEST_F(DefaultDataTest, TheFolderTreeHoldsTheStoresFolders) {
    open("FTree.tv", "FParams.dat", "フォルダ", "メール");
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(Outline(tree->Items->GetFirstNode()), "Corvane(送信ポスト 未完成メールボックス 送信済みメール ゴミ箱)");
    struct Node {
        const char* id;
        int image, selected;
        bool expanded;
    } nodes[] = {{"S_KX", 0, 0, true},
                 {"S_SENDPOST", 3, 3, false},
                 {"S_IMCOMPLETE", 4, 4, false},
                 {"S_SENDED", 5, 5, false},
                 {"S_TRASH", 6, 6, false}};
    std::vector<std::string> order;
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.id);
        TTreeNode* node = ids->GetIDNode(n.id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ImageIndex, n.image);
        EXPECT_EQ(node->SelectedIndex, n.selected);
        EXPECT_EQ(bool(node->Expanded), n.expanded);
        EXPECT_TRUE(ids->IsSystemNode(node)) << "cannot be renamed, moved or deleted";
        order.push_back(n.id);
    }
    EXPECT_EQ(allIDs(), order);

    // Written back unchanged, the tree file is the same bytes.
    const std::string shipped = ReadFile(kShipped + "FTree.tv");
    ids->UpdateTreeList(nullptr, "");
    ids->SaveTreeStruct();
    EXPECT_EQ(Hex(ReadFile(data.file("FTree.tv"))), Hex(shipped));

    // A folder of the user's: its section joins the data file as the tree
    // writes sections, and the store's folders stay first.
    SetNowSource([] { return TDateTime(EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0)); });
    TTreeNode* added = tree->Items->AddChild(ids->GetIDNode("S_KX"), "お知らせ");
    added->ImageIndex = 1;
    added->SelectedIndex = 2;
    EXPECT_EQ(ids->RegisterNewNode(added), "N_20261214100000");
    ids->SortTree();
    EXPECT_EQ(Outline(tree->Items->GetFirstNode()),
              "Corvane(送信ポスト 未完成メールボックス 送信済みメール ゴミ箱 お知らせ)");
    EXPECT_EQ(ReadFile(data.file("FParams.dat")), ReadFile(kShipped + "FParams.dat") + "\r\n[N_20261214100000]\r\n");
    EXPECT_EQ(ReadFile(data.file("FTree.tv")), shipped + "1,お知らせ,1,2,0,N_20261214100000\r\n");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DefaultDataTest, TheGroupTreeHoldsTheRootAlone) {
    open("GTree.tv", "GParams.dat", "グループ", "メンバー");
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(Outline(tree->Items->GetFirstNode()), "Corvane");
    EXPECT_EQ(allIDs(), std::vector<std::string>{"S_KX"});
    TTreeNode* root = ids->GetIDNode("S_KX");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(ids->IsSystemNode(root));
    EXPECT_EQ(root->ImageIndex, 0);
    EXPECT_EQ(root->SelectedIndex, 0);

    // A first group with its linked account, as the group manager makes it.
    SetNowSource([] { return TDateTime(EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0)); });
    TTreeNode* group = tree->Items->AddChild(root, "会員");
    group->ImageIndex = 1;
    group->SelectedIndex = 2;
    AnsiString id = ids->RegisterNewNode(group);
    ids->SetIDValue(id, "AccountID", "20261214093000");
    EXPECT_EQ(ids->GetIDValue(id, "AccountID"), "20261214093000");
    EXPECT_EQ(ReadFile(data.file("GTree.tv")),
              ReadFile(kShipped + "GTree.tv") + "1,会員,1,2,0,N_20261214100000\r\n");
    std::string params = ReadFile(data.file("GParams.dat"));
    EXPECT_EQ(params.substr(0, 10), "[S_KX]\r\n\r\n") << params;
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DefaultDataTest, SettingsAccountsTemplatesAndTheCounterReadWithoutComplaint) {
    {
        // Every option and every tag name has its default.
        TDM dm(nullptr);
        EXPECT_EQ(dm.LineCharCount, 72);
        TTagSetting tags(AnsiString(data.file("Tags.def")), AnsiString(data.file("Tags.set")));
        EXPECT_EQ(tags.ReadString("CID_EDSei"), "{姓}");
        EXPECT_EQ(tags.ReadString("CID_Memo"), "{備考}");
    }
    TAccountSetFile accounts;
    accounts.LoadFromFile(AnsiString(data.file("AccountList.dat")));
    EXPECT_EQ(accounts.GetSectionCount(), 0);

    TStringList index, names;
    index.LoadFromFile(AnsiString(data.file("TIndex.dat")));
    TTextEdit sections;
    sections.GetSectionNames(&index, &names);
    EXPECT_EQ(names.Count, 0);

    // The mail counter starts at 0.
    TIDFile counter(9999);
    EXPECT_EQ(counter.CreateNewNumID(AnsiString(data.file("GlobalID.id"))), 0);
    EXPECT_EQ(ReadFile(data.file("GlobalID.id")), "1\r\n");
    EXPECT_EQ(Dialogs().Count(), 0u) << (Dialogs().Count() ? Dialogs().Last().text.std() : "");
}

TEST_F(DefaultDataTest, TheStoreAddsAMailToTheSendPost) {
    // The settings module on the copy, installed while the test runs.
    struct InstalledDM {
        TDM* saved = DM;
        std::unique_ptr<TDM> dm{new TDM(nullptr)};
        InstalledDM() { DM = dm.get(); }
        ~InstalledDM() { DM = saved; }
    } settings;
    ASSERT_TRUE(winfs::MakeFolder(MainPaths->SystemPath.std(), 0755));
    ASSERT_TRUE(winfs::MakeFolder(MainPaths->TempPath.std(), 0755));
    AnsiString account;
    {
        // The first account, added to the shipped (empty) account list.
        TAccountSetFile accounts;
        accounts.LoadFromFile(AnsiString(data.file("AccountList.dat")));
        AccountParams p;
        p.Name = "main";
        p.FromAddress = "info@example.jp";
        p.FromName = "山田";
        p.SMTP = "localhost";
        account = accounts.AddAccount(p);
        accounts.SaveToFile(AnsiString(data.file("AccountList.dat")));
    }
    auto store = std::make_unique<TDocManager>(Application);
    // The folder tree names exactly the store's folders.
    open("FTree.tv", "FParams.dat", "フォルダ", "メール");
    EXPECT_EQ(allIDs(), (std::vector<std::string>{store->RootFolderID.std(), store->SendPostID.std(),
                                                  store->IncompleteID.std(), store->SentID.std(),
                                                  store->TrashID.std()}));

    TStringList none;
    int r = store->AddMail(store->SendPostID, "2026/12/14 10:00:00", account, "山田", "a@example.jp", false,
                           "a@example.jp", "", "{姓}様へ", "{姓}様\r\nこんにちは", &none, 1);
    ASSERT_NE(r, -1);
    EXPECT_EQ(store->GetMailCount(store->SendPostID), 1);
    AnsiString id = store->GetMailField(store->SendPostID, r, "GlobalID");
    EXPECT_EQ(id.std().substr(14), "0000") << "the first number of the shipped counter";
    EXPECT_EQ(ReadFile(data.file("GlobalID.id")), "1\r\n");
    EXPECT_EQ(store->GetMailHeaderField(id, "From"), "山田<info@example.jp>");
    EXPECT_EQ(store->GetMailField(store->SendPostID, r, "Subject"), "<_CID_EDSei_>様へ") << "the shipped tag names";
    // One record of the folder index: 4 + the eleven fields, each with its
    // terminator.
    struct stat st {};
    ASSERT_TRUE(winfs::Stat(data.file("S_SENDPOST.fdl"), st));
    EXPECT_EQ(st.st_size, 691);
    EXPECT_EQ(Dialogs().Count(), 0u) << (Dialogs().Count() ? Dialogs().Last().text.std() : "");
    store.reset();
}
