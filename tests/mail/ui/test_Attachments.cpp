// The mail editor's attachment list: rows of real files with their size
// and file-type icon, the paths read back, deletion without asking, and
// opening a file with the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "Forms.h"
#include "FormsUI.h"
#include "IDLVAttachments.h"
#include "ShellApi.h"
#include "TestSupport.h"
#include "Thread.h"
#include "UiSupport.h"

namespace {

class AttachmentsTest : public ::testing::Test {
protected:
    AttachmentsTest() {
        lv = new TListView(&form);
        lv->Parent = &form;
        lv->ViewStyle = vsReport;
        WriteFile(dir.file("a.txt"), std::string(10, 'a'));
        WriteFile(dir.file("b.TXT"), std::string(1536, 'b'));
        WriteFile(dir.file("x(1).pdf"), "%PDF");
        Dialogs().Clear();
        list = new TIDLVAttachments(lv, "添付ファイル", [this](int n) { counts.push_back(n); });
    }
    ~AttachmentsTest() override {
        delete list;
        // Loaders the list cancelled still end (and free themselves) once
        // the main thread takes their hand-over; let them.
        for (int i = 0; i < 20; ++i) CheckSynchronize(10);
    }

    // The full path of one of the three files written by the constructor.
    std::string path(const char* name) const { return dir.file(name); }
    // Reads the row captions back in row order, so the tests compare what the user sees, size text
    // included.
    std::vector<std::string> captions() {
        std::vector<std::string> v;
        for (int i = 0; i < lv->Items->Count; ++i) v.push_back(AnsiString(lv->Items->Item[i]->Caption).std());
        return v;
    }
    // The identifier of each row, in row order; the tests expect each one to take the form
    // "number,path".
    std::vector<std::string> ids() {
        std::vector<std::string> v;
        for (int i = 0; i < lv->Items->Count; ++i) v.push_back(list->GetItemID(lv->Items->Item[i]).std());
        return v;
    }
    // GetFiles fills a string list with the attachment paths; LinesOf turns it into a vector so
    // that EXPECT_EQ can show any difference.
    std::vector<std::string> files() {
        TStringList l;
        list->GetFiles(&l);
        return LinesOf(&l);
    }
    // Runs what the icon loaders handed to the main thread.
    void runIcons() {
        // Polls up to 200 times, passing 50 to CheckSynchronize each time, and stops as soon as
        // the view uses the list's image list. The assert fails the test if the loaders never
        // handed it over.
        for (int i = 0; i < 200 && lv->SmallImages != list->SmallImages; ++i) CheckSynchronize(50);
        ASSERT_EQ(lv->SmallImages, list->SmallImages);
    }

    TempDir dir;
    TForm form{nullptr};
    TListView* lv;
    TIDLVAttachments* list;
    std::vector<int> counts;
};

}  // namespace

// Adding a path again adds another row and does not merge it with the first. The number before the
// comma runs 0, 1, 2 in the order of adding, so the two a.txt rows still get distinct identifiers.
TEST_F(AttachmentsTest, AFileAddedTwiceGivesTwoRowsAndIsStoredTwice) {
    // The callback has already been called once, with 0, by the time the constructor returns,
    // before anything is added.
    EXPECT_EQ(counts, std::vector<int>{0});
    list->AddFiles(AnsiString(path("a.txt")));
    list->AddFiles(AnsiString(path("b.TXT")));
    list->AddFiles(AnsiString(path("a.txt")));
    EXPECT_EQ(ids(), (std::vector<std::string>{"0," + path("a.txt"), "1," + path("b.TXT"), "2," + path("a.txt")}));
    // a.txt is 10 bytes and is shown in bytes only. b.TXT is 1536 bytes, which is 1536 / 1024 =
    // 1.5, so it shows as "1.50KB" followed by the exact count with a thousands separator.
    EXPECT_EQ(captions(), (std::vector<std::string>{"a.txt(10バイト)", "b.TXT(1.50KB(1,536 バイト))",
                                                    "a.txt(10バイト)"}));
    EXPECT_EQ(files(), (std::vector<std::string>{path("a.txt"), path("b.TXT"), path("a.txt")}));
    // The callback receives the number of rows after each change, so after three adds the last
    // value is 3.
    EXPECT_EQ(counts.back(), 3);
    SaveFormShot(&form, "Attachments");
}

// SetAttachments drops both earlier rows and numbers the stored paths from 0. A file added
// afterwards therefore continues with 2, right after the two stored ones.
TEST_F(AttachmentsTest, SetAttachmentsReplacesTheRowsAndNumbersFromZero) {
    list->AddFiles(AnsiString(path("a.txt")));
    list->AddFiles(AnsiString(path("a.txt")));
    TStringList stored;
    Fill(&stored, {path("x(1).pdf").c_str(), path("b.TXT").c_str()});
    list->SetAttachments(&stored);
    EXPECT_EQ(ids(), (std::vector<std::string>{"0," + path("x(1).pdf"), "1," + path("b.TXT")}));
    EXPECT_EQ(files(), LinesOf(&stored));
    EXPECT_EQ(counts.back(), 2);
    list->AddFiles(AnsiString(path("a.txt")));
    EXPECT_EQ(ids().back(), "2," + path("a.txt"));

    // An empty list clears every row, and the callback reports 0.
    TStringList none;
    list->SetAttachments(&none);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(counts.back(), 0);
}

TEST_F(AttachmentsTest, IconsComeFromTheFileTypeOfThePath) {
    list->AddFiles(AnsiString(path("a.txt")));
    list->AddFiles(AnsiString(path("x(1).pdf")));
    list->AddFiles(AnsiString(path("b.TXT")));
    // Until the main thread runs the loader the rows show no icon.
    EXPECT_EQ(lv->Items->Item[0]->ImageIndex, -1);
    runIcons();
    // The name's own "(" does not hide the type; the case does not count.
    EXPECT_EQ(LinesOf(list->SmallExtensions), (std::vector<std::string>{"txt", "pdf"}));
    EXPECT_EQ(list->SmallImages->Count, 2);
    EXPECT_EQ(lv->Items->Item[0]->ImageIndex, 0);
    EXPECT_EQ(lv->Items->Item[1]->ImageIndex, 1);
    EXPECT_EQ(lv->Items->Item[2]->ImageIndex, 0);
}

// The list is deleted while its icon loaders are still pending. The rows keep index -1 afterwards,
// which shows that no loader wrote to the view after the list was gone.
TEST_F(AttachmentsTest, TheListGoingBeforeItsIconsAreLoadedLeavesNothingBehind) {
    list->AddFiles(AnsiString(path("a.txt")));
    list->AddFiles(AnsiString(path("x(1).pdf")));
    delete list;
    // Set to null so that the fixture's destructor does not delete the list a second time.
    list = nullptr;
    // The loaders run now and must not reach the deleted lists.
    for (int i = 0; i < 20; ++i) CheckSynchronize(20);
    EXPECT_EQ(lv->Items->Item[0]->ImageIndex, -1);
}

TEST_F(AttachmentsTest, DeleteRemovesTheSelectedRowsWithoutAsking) {
    TStringList stored;
    Fill(&stored, {path("a.txt").c_str(), path("b.TXT").c_str(), path("x(1).pdf").c_str()});
    list->SetAttachments(&stored);
    // MultiSelect must be on for rows 0 and 2 to be selected at the same time.
    lv->MultiSelect = true;
    lv->Items->Item[0]->Selected = true;
    lv->Items->Item[2]->Selected = true;
    PressKey(lv, Qt::Key_Delete);
    // No dialog was raised, so the delete needed no confirmation.
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(files(), std::vector<std::string>{path("b.TXT")});
    // The files themselves stay.
    EXPECT_EQ(ReadFile(path("a.txt")), std::string(10, 'a'));
}

TEST_F(AttachmentsTest, EnterOpensTheFileWithTheDesktop) {
    std::vector<std::vector<std::string>> opened;
    // Swaps in an opener that records the verb, file, parameters and directory and reports
    // success, so no program is started.
    SetShellOpener([&](const AnsiString& op, const AnsiString& file, const AnsiString& params, const AnsiString& d) {
        opened.push_back({op.std(), file.std(), params.std(), d.std()});
        return true;
    });
    list->AddFiles(AnsiString(path("x(1).pdf")));
    lv->Items->Item[0]->Selected = true;
    lv->Items->Item[0]->Focused = true;
    PressKey(lv, Qt::Key_Return, Qt::NoModifier, "\r");
    // The default opener is restored before the asserts, because a failing ASSERT_EQ returns early
    // and would otherwise leave the recorder in place for later tests.
    SetShellOpener(ShellOpener());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0][0], "open");
    EXPECT_EQ(opened[0][1], path("x(1).pdf"));
    EXPECT_EQ(opened[0][2], "");
}

// Only the first comma separates the number from the path. "12,/tmp/a,b.txt" gives 12 and
// "/tmp/a,b.txt", while "3," gives 3 and an empty path.
TEST(AttachmentsSplit, TheIdentifierSplitsAtTheFirstComma) {
    TForm form(nullptr);
    TListView* lv = new TListView(&form);
    TIDLVAttachments list(lv, "添付ファイル", nullptr);
    struct Case {
        const char* id;
        int number;
        const char* path;
    };
    for (const Case& c : {Case{"0,/tmp/a.txt", 0, "/tmp/a.txt"}, Case{"12,/tmp/a,b.txt", 12, "/tmp/a,b.txt"},
                          Case{"3,", 3, ""}}) {
        // Starts at -9 so that a split which never writes the number cannot pass by matching a
        // leftover value.
        int number = -9;
        AnsiString p;
        list.SplitItemID(c.id, number, p);
        EXPECT_EQ(number, c.number) << c.id;
        EXPECT_EQ(p, c.path) << c.id;
    }
}
