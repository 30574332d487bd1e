// The dead-mail manager (TDeadManager) on a data folder in a temporary
// folder, and its drop window (TDropWindow) with returned mails dropped
// as the desktop drops them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../../Common/ui/DialogTestSupport.h"
#include "CommonDlgForm.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "MailListEditorForm.h"
#include "MainPaths.h"
#include "MainWindowLink.h"
#include "UnitDeadM.h"
#include "UnitDropWindow.h"

namespace {

// Reads a fixture file by its name from the folder that CORVANE_FIXTURES names.
std::string Fixture(const char* name) { return ReadFile(std::string(CORVANE_FIXTURES) + "/" + name); }

// Records each help topic it is asked for, in order, so a test can compare the whole sequence in
// topics.
class HelpLink : public TMainWindowLink {
public:
    void ShowHelp(const AnsiString& Topic) override { topics.push_back(Topic.std()); }
    std::vector<std::string> topics;
};

// Each test gets a fresh data folder, and the global MainPaths and main-window link are pointed at
// this fixture's members for the test's length.
class DeadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must exist before a manager is built, because the list file's path lies
        // inside it.
        winfs::MakeFolder(dir.file("data"));
        paths.SetDataPath(AnsiString(dir.file("data")));
        MainPaths = &paths;
        SetMainWindowLink(&link);
    }
    void TearDown() override {
        // Both globals point into this fixture, which dies after TearDown, so they are cleared
        // here.
        SetMainWindowLink(nullptr);
        MainPaths = nullptr;
    }

    std::string Data(const std::string& name) const { return dir.file("data") + "/" + name; }
    std::string ListFile() const { return Data("DMList.lst"); }
    // Tells whether the list file was replaced: a file written aside and renamed in gets a new
    // inode, while an untouched file keeps its inode.
    ino_t Inode(const std::string& path) const {
        struct stat st {};
        // If the stat fails, the test fails here and the zeroed st_ino is returned.
        EXPECT_TRUE(winfs::Stat(path, st)) << path;
        return st.st_ino;
    }
    // The names in the data folder.
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> names;
        winfs::ListFolder(dir.file("data"), names);
        // The listing may include the dot entries, which are not files of the folder.
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& n) { return n == "." || n == ".."; }),
                    names.end());
        // Sorted, so comparisons do not depend on the order of the listing.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The lines currently shown in the manager's mail-list editor.
    std::vector<std::string> Items(TDeadManager* m) const { return LinesOf(m->Editor->ListBox->Items); }

    TempDir dir;
    TMainPaths paths;
    HelpLink link;
};

// Drops the files on a control's window as the desktop does: the drag
// comes in, moves, and is dropped. Whether the window took the drag.
bool DropOn(TControl* target, const std::vector<QUrl>& urls) {
    // The mime data stays alive for all three events, which point to it.
    QMimeData data;
    data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
    QWidget* w = target->Widget();
    // The middle of the widget, so every event lands inside it.
    const QPoint at(w->width() / 2, w->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // A refused enter ends the drag, as on the desktop; no move or drop event follows.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    // The result reports whether the window accepted the drop itself, not just the enter.
    return drop.isAccepted();
}

// The path goes through NativePath, so the URL carries the platform's form of it.
QUrl FileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(winfs::NativePath(path))); }

}  // namespace

// ---- TDeadManager ----

TEST_F(DeadTest, ManagerFormAndAMissingListFile) {
    // The constructor loads the list at once; a missing file loads as an empty list, so Loaded is
    // still true.
    auto m = std::make_unique<TDeadManager>(nullptr);
    EXPECT_EQ(m->Caption, "デッドメール・マネージャ");
    EXPECT_EQ(m->Position, poScreenCenter);
    EXPECT_EQ(m->FileName, ListFile());
    EXPECT_TRUE(m->Loaded);
    ASSERT_NE(m->Editor, nullptr);
    EXPECT_EQ(m->Editor->ClassName(), "TMailListEditor");
    EXPECT_EQ(m->Editor->PanelMain->Parent, m->PanelList);
    EXPECT_EQ(m->Editor->Label->Caption, "メールアドレスのリスト(&L)");
    EXPECT_TRUE(m->Editor->MultiAdd);
    EXPECT_EQ(m->ButtonDropWin->Caption, "ドロップ・ウィンドウ(&W)");
    EXPECT_EQ(m->ButtonHelp->Caption, "ヘルプ(&H)");
    EXPECT_EQ(m->ButtonClose->Caption, "閉じる(&C)");
    EXPECT_TRUE(Items(m.get()).empty());
    // The drop button keeps the panel's width less twice its margin.
    EXPECT_EQ(m->ButtonDropWin->Width, m->PanelDrop->ClientWidth - 2 * m->ButtonDropWin->Left);
    m->ClientWidth = 600;
    EXPECT_EQ(m->ButtonDropWin->Width, m->PanelDrop->ClientWidth - 2 * m->ButtonDropWin->Left);
    m->ButtonHelpClick(nullptr);
    EXPECT_EQ(link.topics, std::vector<std::string>{"sc_deadmanager.htm"});
    // Shown and closed with Escape, unchanged: nothing is written.
    WhileModal([&] {
        SaveFormShot(m.get(), "DeadManager");
        PressEsc(m->Editor->ListBox);
    });
    m->ShowModal();
    EXPECT_EQ(m->ModalResult, mrCancel);
    // The list is saved when the manager is destroyed, so the write would happen here.
    m.reset();
    EXPECT_EQ(Dialogs().Count(), 0u);
    // An empty folder shows that neither the list file nor any file written aside was left.
    EXPECT_TRUE(DataFiles().empty());
}

TEST_F(DeadTest, ChangesAreWrittenAsideAndRenamedIn) {
    auto m = std::make_unique<TDeadManager>(nullptr);
    // Answers the memo dialog that ButtonAddClick opens by filling in two lines and pressing OK;
    // the order b, then a, must survive, so the lines are not sorted.
    Dialogs().AnswerModal([](TForm* form) {
        auto* memo = dynamic_cast<TCommonDlg*>(form);
        EXPECT_NE(memo, nullptr);
        static_cast<TControl*>(form->FindComponent("reMemo"))->Text = "b@example.jp\r\na@example.jp";
        memo->ButtonOK->Click();
        return 0;
    });
    m->Editor->ButtonAddClick(nullptr);
    EXPECT_EQ(Items(m.get()), (std::vector<std::string>{"b@example.jp", "a@example.jp"}));
    // Destroying the manager saves the list: every line ends in CR LF, the last one included.
    m.reset();
    EXPECT_EQ(ReadFile(ListFile()), "b@example.jp\r\na@example.jp\r\n");
    // Only the list file remains, so the file written aside was renamed over it.
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"DMList.lst"});
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DeadTest, AnUnchangedListIsNotRewritten) {
    // Lines ended by LF alone: a rewrite would show as CR LF.
    WriteFile(ListFile(), "x@example.jp\ny@example.jp\n");
    const ino_t before = Inode(ListFile());
    auto m = std::make_unique<TDeadManager>(nullptr);
    EXPECT_EQ(Items(m.get()), (std::vector<std::string>{"x@example.jp", "y@example.jp"}));
    // After loading, the first item is selected, so Down moves x below y.
    EXPECT_EQ(m->Editor->ListBox->ItemIndex, 0);
    // Moved down and back up: the same lines.
    m->Editor->ButtonDownClick(nullptr);
    m->Editor->ButtonUpClick(nullptr);
    // With nothing to write, SaveList still reports success.
    EXPECT_TRUE(m->SaveList());
    m.reset();
    EXPECT_EQ(ReadFile(ListFile()), "x@example.jp\ny@example.jp\n");
    // The same inode shows that the file was neither rewritten nor replaced.
    EXPECT_EQ(Inode(ListFile()), before);
    // Reordered: written, in the new order.
    m = std::make_unique<TDeadManager>(nullptr);
    m->Editor->ButtonDownClick(nullptr);
    m.reset();
    EXPECT_EQ(ReadFile(ListFile()), "y@example.jp\r\nx@example.jp\r\n");
    // A new inode: the list was written aside and renamed in.
    EXPECT_NE(Inode(ListFile()), before);
}

TEST_F(DeadTest, AListThatCannotBeReadIsReportedAndNeverWritten) {
    // A folder where the list file should be: it cannot be read.
    winfs::MakeFolder(ListFile());
    // The failed read is reported once, during construction.
    auto m = std::make_unique<TDeadManager>(nullptr);
    ASSERT_EQ(Dialogs().Count(), 1u);
    const std::string text = Dialogs().Last().text.std();
    EXPECT_NE(text.find(ListFile()), std::string::npos) << text;
    EXPECT_NE(text.find("読み込めません"), std::string::npos) << text;
    EXPECT_NE(text.find("書き換えません"), std::string::npos) << text;
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    // A list that could not be read disables editing and the drop window, and the status bar tells
    // why.
    EXPECT_FALSE(m->Loaded);
    EXPECT_FALSE(m->Editor->PanelMain->Enabled);
    EXPECT_FALSE(m->ButtonDropWin->Enabled);
    EXPECT_NE(m->StatusBar->ShownText(0), "");
    WhileModal([&] { SaveFormShot(m.get(), "DeadManagerUnreadable"); });
    m->ShowModal();
    // The file becomes readable meanwhile: the manager still leaves it be.
    ASSERT_TRUE(winfs::RemoveFolder(ListFile()));
    WriteFile(ListFile(), "keep@example.jp\r\n");
    Dialogs().Clear();
    // A list that was never loaded is refused without a box, and destroying the manager writes
    // nothing either.
    EXPECT_FALSE(m->SaveList());
    m.reset();
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(ReadFile(ListFile()), "keep@example.jp\r\n");
}

TEST_F(DeadTest, AListThatCannotBeWrittenIsReported) {
    // The data folder is gone: the list reads as empty, the write fails.
    paths.SetDataPath(AnsiString(dir.file("gone")));
    auto m = std::make_unique<TDeadManager>(nullptr);
    EXPECT_TRUE(m->Loaded);
    // Adding straight to the list box counts as a change that SaveList must write.
    m->Editor->ListBox->Items->Add("a@example.jp");
    EXPECT_FALSE(m->SaveList());
    ASSERT_EQ(Dialogs().Count(), 1u);
    const std::string text = Dialogs().Last().text.std();
    EXPECT_NE(text.find("書き込めません"), std::string::npos) << text;
    EXPECT_NE(text.find("保存されていません"), std::string::npos) << text;
}

TEST_F(DeadTest, LoadListLeavesTheListAloneOnFailure) {
    auto m = std::make_unique<TDeadManager>(nullptr);
    WriteFile(ListFile(), "a@example.jp\r\n");
    TStringList list;
    AnsiString error;
    // LoadList fills the list it is given from the list file.
    EXPECT_TRUE(m->LoadList(&list, error));
    EXPECT_EQ(LinesOf(&list), std::vector<std::string>{"a@example.jp"});
    winfs::RemoveFile(ListFile());
    // A folder in place of the file makes the next read fail.
    winfs::MakeFolder(ListFile());
    list.Add("b@example.jp");
    // On failure it returns false, sets the error and leaves the list as it was, including the
    // line added after the first load.
    EXPECT_FALSE(m->LoadList(&list, error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"a@example.jp", "b@example.jp"}));
}

// ---- TDropWindow ----

TEST_F(DeadTest, DroppedBouncesAddTheirAddresses) {
    const std::string qmail = Data("qmail.eml");
    // A Japanese name ("返送.EML"), the extension in capitals.
    const std::string sendmail = Data(Bytes("95 D4 91 97") + ".EML");
    WriteFile(qmail, Fixture("bounce_qmail.eml"));
    WriteFile(sendmail, Fixture("bounce_sendmail.eml"));
    auto m = std::make_unique<TDeadManager>(nullptr);
    // ButtonDropWinClick opens the drop window modally; this answer runs inside that modal call.
    Dialogs().AnswerModal([&](TForm* form) {
        auto* drop = dynamic_cast<TDropWindow*>(form);
        EXPECT_NE(drop, nullptr);
        if (!drop) return mrCancel;
        EXPECT_EQ(drop->Caption, "ドロップ・ウィンドウ");
        // The drop window adds addresses straight into the manager's list box, not into a copy.
        EXPECT_EQ(drop->ListBox, m->Editor->ListBox);
        // Both files in one drop: the status counts all four addresses and joins them with commas,
        // in the order of the files.
        EXPECT_TRUE(DropOn(drop, {FileUrl(qmail), FileUrl(sendmail)}));
        EXPECT_EQ(drop->StatusBar->ShownText(0),
                  "4個のアドレスを追加しました　：　taro@example.org,hanako@example.org,goro@example.ad.jp,"
                  "rokuro@example.ad.jp");
        SaveFormShot(drop, "DropWindow");
        PressEsc(drop->ButtonClose);
        return 0;
    });
    m->ButtonDropWinClick(nullptr);
    EXPECT_EQ(Dialogs().Count(), 0u);
    // The addresses stay in the manager's list once the window is closed, and are saved when the
    // manager is destroyed.
    EXPECT_EQ(Items(m.get()), (std::vector<std::string>{"taro@example.org", "hanako@example.org",
                                                         "goro@example.ad.jp", "rokuro@example.ad.jp"}));
    m.reset();
    EXPECT_EQ(ReadFile(ListFile()),
              "taro@example.org\r\nhanako@example.org\r\ngoro@example.ad.jp\r\nrokuro@example.ad.jp\r\n");
}

TEST_F(DeadTest, TheSameAddressFromTwoBouncesIsAddedTwice) {
    WriteFile(Data("a.eml"), Fixture("bounce_qmail.eml"));
    WriteFile(Data("b.Eml"), Fixture("bounce_qmail.eml"));
    // A drop window can be built on any list box; WMDropFiles takes the file list directly,
    // without the Qt drag events.
    TListBox box(nullptr);
    box.Items->Add("old@example.jp");
    TDropWindow drop(nullptr, &box);
    TStringList files;
    files.Add(AnsiString(Data("a.eml")));
    files.Add(AnsiString(Data("b.Eml")));
    // Duplicate addresses are not filtered: both files add theirs after the existing item, and an
    // extension in mixed case is accepted.
    drop.WMDropFiles(&files);
    EXPECT_EQ(LinesOf(box.Items), (std::vector<std::string>{"old@example.jp", "taro@example.org", "hanako@example.org",
                                                            "taro@example.org", "hanako@example.org"}));
    EXPECT_EQ(drop.StatusBar->ShownText(0),
              "4個のアドレスを追加しました　：　taro@example.org,hanako@example.org,taro@example.org,"
              "hanako@example.org");
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST_F(DeadTest, FilesThatAreNotBouncesAddNothing) {
    TListBox box(nullptr);
    box.Items->Add("old@example.jp");
    TDropWindow drop(nullptr, &box);
    // A refused file must clear this text, which the empty status checked below shows.
    drop.StatusBar->SimpleText = "earlier";
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // after the path and a line break
    };
    // Each case expects one box: the path, a line break, then the message; a null message stands
    // for the general read failure text.
    const Case cases[] = {
        {"note.txt", "Subject: failure notice\r\n\r\n<a@example.org>\r\n", "この形式のファイルには対応していません。"},
        {"folder.eml", "", nullptr},  // made a folder below
        {"empty.eml", "", "空のファイルです。メールのファイルではありません。"},
        {"binary.eml", std::string("Subject: x\r\n\r\n") + std::string("\0\x01\x02", 3) + " <evil@example.org>\r\n",
         "メールのファイルではありません（ヘッダがありません）。"},
        {"noheader.eml", "Please remove bad@example.org from the list.\r\n",
         "メールのファイルではありません（ヘッダがありません）。"},
        {"blankfirst.eml", "\r\nSubject: failure notice\r\n\r\n<b@example.org>\r\n",
         "メールのファイルではありません（ヘッダがありません）。"},
    };
    for (const Case& c : cases) {
        // A folder named like a mail makes the read itself fail.
        if (std::string(c.name) == "folder.eml")
            winfs::MakeFolder(Data(c.name));
        else
            WriteFile(Data(c.name), c.bytes);
        // Cleared before each drop, so Count and Last refer to this file only.
        Dialogs().Clear();
        TStringList files;
        files.Add(AnsiString(Data(c.name)));
        drop.WMDropFiles(&files);
        ASSERT_EQ(Dialogs().Count(), 1u) << c.name;
        const std::string expected =
            Data(c.name) + "\n" + (c.message ? c.message : "ファイルを読み込めませんでした。");
        EXPECT_EQ(Dialogs().Last().text, expected);
        EXPECT_EQ(Dialogs().Last().caption, "");
        EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
        EXPECT_EQ(LinesOf(box.Items), std::vector<std::string>{"old@example.jp"}) << c.name;
        EXPECT_EQ(drop.StatusBar->ShownText(0), "") << c.name;
    }
    // A mail that is no bounce and names no address: nothing, silently.
    WriteFile(Data("plain.eml"), "From: a\r\nSubject: hello\r\n\r\nno address here\r\n");
    Dialogs().Clear();
    TStringList files;
    files.Add(AnsiString(Data("plain.eml")));
    drop.WMDropFiles(&files);
    // A mail that is read but yields no address adds nothing and shows no box.
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(box.Items->Count, 1);
}

TEST_F(DeadTest, ARefusedFileDoesNotStopTheOthers) {
    WriteFile(Data("a.txt"), "text");
    WriteFile(Data("b.eml"), Fixture("bounce_qmail.eml"));
    TListBox box(nullptr);
    TDropWindow drop(nullptr, &box);
    // One drop of three URLs: the text file is refused with a box, the non-local web URL is
    // skipped silently, and b.eml is still read.
    EXPECT_TRUE(DropOn(&drop, {FileUrl(Data("a.txt")), QUrl("https://example.org/x.eml"), FileUrl(Data("b.eml"))}));
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{Data("a.txt") + "\nこの形式のファイルには対応していません。"});
    EXPECT_EQ(LinesOf(box.Items), (std::vector<std::string>{"taro@example.org", "hanako@example.org"}));
    // A drag of nothing but web links is not taken.
    Dialogs().Clear();
    // With no local file among the URLs, the enter is refused, so DropOn returns false.
    EXPECT_FALSE(DropOn(&drop, {QUrl("https://example.org/x.eml")}));
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(box.Items->Count, 2);
}

TEST_F(DeadTest, DropWindowKeysAndHelp) {
    TListBox box(nullptr);
    TDropWindow drop(nullptr, &box);
    EXPECT_EQ(drop.Label1->Caption, "デーモンメールをこのウィンドウにドラッグ＆ドロップすることによって");
    EXPECT_EQ(drop.Label2->Caption, "到達不能になったメールアドレスを効率的に追加することができます。");
    EXPECT_EQ(drop.Label3->Caption, "対応ファイル形式：Outlook Express の eml ファイル");
    EXPECT_EQ(drop.ButtonHelp->Caption, "ヘルプ(&H)");
    EXPECT_EQ(drop.ButtonClose->Caption, "閉じる(&C)");
    // The drop window centres on its owner, while the manager centres on the screen.
    EXPECT_EQ(drop.Position, poOwnerFormCenter);
    // The drop window opens the same help topic as the manager.
    drop.ButtonHelp->Click();
    EXPECT_EQ(link.topics, std::vector<std::string>{"sc_deadmanager.htm"});
    // The close button ends the modal loop with mrCancel.
    WhileModal([&] { drop.ButtonClose->Click(); });
    EXPECT_EQ(drop.ShowModal(), mrCancel);
}
