// The template windows: the template list (TLVMTemplate) over its two
// files in a temporary data folder, the template manager (TMailTemplate),
// the picker (TSelTemplate) and the template editor (TTemplateEditor), as
// real widgets driven through the scripted dialog host.
#include <QPointer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

#include "MenuKeys.h"
#include "../../Common/ui/DialogTestSupport.h"
#include "InputStrQueryForm.h"
#include "MailTemplateForm.h"
#include "QtDialogHost.h"
#include "RichEditExForm.h"
#include "SelTemplateForm.h"
#include "TemplateEditorForm.h"
#include "UnitLVMTemplate.h"
#include "UiSupport.h"

namespace {

const char* const kCloseQuestion = "内容が変更されています。保存しますか？";

// The next input dialog takes the name with OK, or is cancelled for null.
void AnswerName(const char* name) {
    Dialogs().AnswerModal([name](TForm* form) {
        auto* dlg = dynamic_cast<TInputStrQuery*>(form);
        EXPECT_NE(dlg, nullptr);
        if (!dlg) return mrCancel;
        EXPECT_EQ(AnsiString(dlg->Caption), "テンプレート名の入力");
        EXPECT_EQ(AnsiString(dlg->LabelComment->Caption), "テンプレートの名前を入力してください");
        if (!name) {
            dlg->ButtonCancel->Click();
            return 0;
        }
        dlg->Edit->Text = name;
        dlg->ButtonOK->Click();
        return 0;
    });
}

// The shown form of a kind (the last one shown), or nullptr.
template <class F>
F* Shown() {
    for (int i = Screen->FormCount - 1; i >= 0; --i)
        if (auto* f = dynamic_cast<F*>(Screen->Forms[i]))
            if (f->Visible) return f;
    return nullptr;
}

QMessageBox* Box() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }
bool BoxSays(const char16_t* text) { return Box() && Box()->text().contains(QString::fromUtf16(text)); }
void AnswerBox(int key) { UserKeyTo(Box()->windowHandle(), key); }

// A data folder with the two template files (empty, as shipped) and the
// manager window over them, shown (not modally).
class Templates : public ::testing::Test {
protected:
    void SetUp() override {
        Dialogs().Clear();
        index = dir.file("TIndex.dat");
        body = dir.file("TBody.dat");
        WriteFile(index, "");
        WriteFile(body, "");
        manager.reset(new TMailTemplate(nullptr, index.c_str(), body.c_str()));
        manager->Show();
        ProcessEvents();
    }
    void TearDown() override {
        manager.reset();
        ProcessEvents();
        // Editors a test left open outlive the manager: they go unasked.
        for (int i = Screen->FormCount - 1; i >= 0; --i)
            if (auto* e = dynamic_cast<TTemplateEditor*>(Screen->Forms[i])) delete e;
        ProcessEvents();
        Dialogs().Clear();
    }
    TLVMTemplate* list() { return manager->Viewer; }
    AnsiString status() { return manager->StatusBar->SimpleText; }
    std::string viewer() { return AnsiString(manager->reViewer->Lines->Text).std(); }

    // A new template written in a new editor and saved under the name.
    TTemplateEditor* WriteNew(const char* text, const char* name) {
        list()->NewTemplate("");
        TTemplateEditor* e = list()->Editors().back();
        e->Editor->RichEdit->Text = text;
        AnswerName(name);
        e->MSaveAs->Click();
        return e;
    }
    void CloseEditor(TTemplateEditor* e) {
        e->Close();
        ProcessEvents();
    }

    TempDir dir;
    std::string index, body;
    std::unique_ptr<TMailTemplate> manager;
};

}  // namespace

TEST_F(Templates, FilesHoldOneSectionPerTemplateInCreationOrder) {
    EXPECT_EQ(manager->Caption, "テンプレート・マネージャ");
    EXPECT_EQ(status(), "0個のテンプレート");
    CloseEditor(WriteNew("拝啓\r\n\r\n// 署名\r\n", "挨拶"));
    CloseEditor(WriteNew("敬具", "結び"));
    EXPECT_EQ(ReadFile(index), std::string("[0]\r\nName=\"挨拶\"\r\n\r\n[1]\r\nName=\"結び\"\r\n"));
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\n拝啓\r\n\r\n// 署名\r\n\r\n[1]\r\n敬具\r\n"));
    // Closing the editors showed the list again.
    ASSERT_EQ(manager->LVTemplates->Items->Count, 2);
    EXPECT_EQ(manager->LVTemplates->Items->Item[1]->Caption, "結び");
    EXPECT_EQ(status(), "2個のテンプレート");
    // Empty lines and "//" lines are part of the body.
    EXPECT_EQ(list()->GetBody("0").std(), std::string("拝啓\r\n\r\n// 署名\r\n"));
    EXPECT_EQ(list()->Editors().size(), 0u);
}

TEST_F(Templates, IdentifierIsTheLowestFreeNumber) {
    CloseEditor(WriteNew("a", "A"));
    CloseEditor(WriteNew("b", "B"));
    ASSERT_TRUE(list()->DeleteIndex("0"));
    ASSERT_TRUE(list()->DeleteBody("0"));
    EXPECT_EQ(list()->NewID(), "0");
    CloseEditor(WriteNew("c", "C"));
    EXPECT_EQ(ReadFile(index), std::string("[1]\r\nName=\"B\"\r\n\r\n[0]\r\nName=\"C\"\r\n"));
    EXPECT_EQ(list()->NewID(), "2");
}

TEST_F(Templates, TwoNewEditorsOpenAtOnceGetTwoIdentifiers) {
    list()->NewTemplate("");
    list()->NewTemplate("");
    ASSERT_EQ(list()->Editors().size(), 2u);
    TTemplateEditor* first = list()->Editors()[0];
    TTemplateEditor* second = list()->Editors()[1];
    EXPECT_EQ(first->Caption, "テンプレートの新規作成");
    first->Editor->RichEdit->Text = "one";
    second->Editor->RichEdit->Text = "two";
    AnswerName("Second");
    second->MSaveAs->Click();
    AnswerName("First");
    first->MSaveAs->Click();
    EXPECT_EQ(second->TemplateID, "0");
    EXPECT_EQ(first->TemplateID, "1");
    EXPECT_EQ(list()->GetBody("0").std(), "two\r\n");
    EXPECT_EQ(list()->GetBody("1").std(), "one\r\n");
    // Saving again keeps the template's identifier (asking for the name).
    second->Editor->RichEdit->Text = "two again";
    AnswerName("Second");
    second->MSaveAs->Click();
    EXPECT_EQ(list()->NewID(), "2");
    EXPECT_EQ(list()->GetBody("0").std(), "two again\r\n");
    // Replaced in place as the last section, it leaves no empty line that
    // would join its body once another template follows.
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\ntwo again\r\n\r\n[1]\r\none\r\n"));
    ASSERT_TRUE(list()->SaveBody("1", "one again"));
    ASSERT_TRUE(list()->SaveBody("2", "three"));
    EXPECT_EQ(list()->GetBody("1").std(), "one again\r\n");
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\ntwo again\r\n\r\n[1]\r\none again\r\n\r\n[2]\r\nthree\r\n"));
    ASSERT_TRUE(list()->DeleteBody("2"));
    // Deleting the last section leaves no empty line at the end either.
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\ntwo again\r\n\r\n[1]\r\none again\r\n"));
    CloseEditor(first);
    CloseEditor(second);
    EXPECT_EQ(status(), "2個のテンプレート");
}

// The question offers キャンセル; はい closes only once the template is
// stored, so a cancelled name keeps the window and its text; いいえ drops it.
TEST_F(Templates, ClosingChangedNewEditorAsksAndOnlyAStoredOrDroppedTextCloses) {
    list()->NewTemplate("ignored");
    QPointer<QWidget> window = list()->Editors().back()->Widget();
    TTemplateEditor* e = list()->Editors().back();
    EXPECT_EQ(AnsiString(e->Editor->RichEdit->Text), "");
    e->Editor->RichEdit->Text = "draft";
    // はい, then the name cancelled; then キャンセル.
    Dialogs().Answer(IDYES);
    AnswerName(nullptr);
    CloseEditor(e);
    ASSERT_FALSE(window.isNull());
    Dialogs().Answer(IDCANCEL);
    CloseEditor(e);
    ASSERT_FALSE(window.isNull());
    ASSERT_EQ(list()->Editors().size(), 1u);
    EXPECT_TRUE(e->Visible);
    EXPECT_EQ(AnsiString(e->Editor->RichEdit->Text), "draft");
    EXPECT_TRUE(e->Editor->IsModified());
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{kCloseQuestion, kCloseQuestion}));
    EXPECT_EQ(Dialogs().Shown()[0].flags, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(ReadFile(index), "");
    EXPECT_EQ(ReadFile(body), "");
    // いいえ: the text goes with the window.
    Dialogs().Answer(IDNO);
    CloseEditor(e);
    EXPECT_EQ(list()->Editors().size(), 0u);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ReadFile(index), "");
    EXPECT_EQ(ReadFile(body), "");
}

// A template always has a name: an empty one, or blanks only, is refused
// with a message and the name dialog stays for another.
TEST_F(Templates, AnEmptyOrBlankNameIsRefusedAndTheDialogStays) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"", "何も入力されていません"},
        {"  ", "スペースのみの入力は許可されていません"},
        {"　", "スペースのみの入力は許可されていません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Dialogs().Clear();
        list()->NewTemplate("");
        TTemplateEditor* e = list()->Editors().back();
        e->Editor->RichEdit->Text = "text";
        bool stayed = false;
        Dialogs().AnswerModal([&](TForm* form) {
            auto* dlg = dynamic_cast<TInputStrQuery*>(form);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return mrCancel;
            dlg->Edit->Text = c.name;
            dlg->ButtonOK->Click();
            stayed = !dlg->IsOK;
            dlg->ButtonCancel->Click();
            return 0;
        });
        e->MSaveAs->Click();
        EXPECT_TRUE(stayed);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ReadFile(index), "");
        EXPECT_EQ(ReadFile(body), "");
        EXPECT_TRUE(e->Editor->IsModified());
        EXPECT_EQ(e->TemplateID, "");
        Dialogs().Answer(IDNO);
        CloseEditor(e);
    }
    EXPECT_EQ(list()->Editors().size(), 0u);
}

TEST_F(Templates, CancelledSaveAsLeavesTheTextMarkedChanged) {
    list()->NewTemplate("");
    TTemplateEditor* e = list()->Editors().back();
    e->Editor->RichEdit->Text = "draft";
    AnswerName(nullptr);
    e->MSaveAs->Click();
    EXPECT_TRUE(e->Editor->IsModified());
    // So closing still asks.
    Dialogs().Answer(IDYES);
    AnswerName("Kept");
    CloseEditor(e);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{kCloseQuestion});
    EXPECT_EQ(list()->GetBody("0").std(), "draft\r\n");
}

TEST_F(Templates, EditorOpensTheBodySavesInPlaceAndBlocksDeletion) {
    CloseEditor(WriteNew("old", "A"));
    CloseEditor(WriteNew("keep", "B"));
    manager->LVTemplates->Items->Item[0]->Selected = true;
    manager->aOpenExecute(nullptr);
    ASSERT_EQ(list()->Editors().size(), 1u);
    TTemplateEditor* e = list()->Editors()[0];
    EXPECT_EQ(e->Caption, "テンプレートの編集");
    EXPECT_EQ(AnsiString(e->Editor->RichEdit->Text).std(), "old\r\n");
    SaveFormShot(e, "TemplateEditor");
    // Not deleted while it is open.
    manager->LVTemplates->Items->Item[0]->Selected = true;
    manager->aDeleteExecute(nullptr);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"選択されているテンプレートを編集中のため、削除できません"});
    EXPECT_EQ(manager->LVTemplates->Items->Count, 2);
    // Unchanged: closing asks nothing.
    e->Editor->RichEdit->Text = "new";
    e->MSaveAs->Click();
    PressEsc(e);
    ProcessEvents();
    EXPECT_EQ(ShownTexts().size(), 1u);
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\nnew\r\n\r\n[1]\r\nkeep\r\n"));
    EXPECT_EQ(ReadFile(index), std::string("[0]\r\nName=\"A\"\r\n\r\n[1]\r\nName=\"B\"\r\n"));
    EXPECT_EQ(list()->Editors().size(), 0u);
}

TEST_F(Templates, LineBeginningWithBracketEndsTheBody) {
    ASSERT_TRUE(list()->SaveBody("0", "before\r\n[note]\r\nafter"));
    EXPECT_EQ(list()->GetBody("0").std(), "before\r\n");
    EXPECT_EQ(list()->GetBody("9").std(), "");
}

TEST_F(Templates, ManagerShowsSelectedBodyRenamesAndDeletes) {
    CloseEditor(WriteNew("first body", "A"));
    CloseEditor(WriteNew("second body", "B"));
    manager->Hide();
    manager->Show();
    EXPECT_EQ(status(), "2個のテンプレート");
    EXPECT_EQ(viewer(), "first body\r\n");
    SaveFormShot(manager.get(), "MailTemplate");

    const std::string bodyBefore = ReadFile(body);
    list()->RenameItem(manager->LVTemplates->Items->Item[1], "Renamed");
    EXPECT_EQ(ReadFile(index), std::string("[0]\r\nName=\"A\"\r\n\r\n[1]\r\nName=\"Renamed\"\r\n"));
    EXPECT_EQ(ReadFile(body), bodyBefore);

    manager->LVTemplates->Items->Item[1]->Selected = true;
    ProcessEvents();
    EXPECT_EQ(viewer(), "second body\r\n");

    // One deleted, then the last one: the viewer is cleared.
    manager->LVTemplates->Items->Item[1]->Selected = false;
    manager->LVTemplates->Items->Item[0]->Selected = true;
    Dialogs().Answer(IDYES);
    manager->aDeleteExecute(nullptr);
    EXPECT_EQ(ReadFile(index), std::string("[1]\r\nName=\"Renamed\"\r\n"));
    list()->Refresh("");
    ASSERT_EQ(manager->LVTemplates->Items->Count, 1);
    manager->LVTemplates->Items->Item[0]->Selected = true;
    Dialogs().Answer(IDYES);
    manager->aDeleteExecute(nullptr);
    EXPECT_EQ(manager->LVTemplates->Items->Count, 0);
    EXPECT_EQ(viewer(), "");
    EXPECT_EQ(status(), "0個のテンプレート");
    EXPECT_EQ(ReadFile(index), "");
    EXPECT_EQ(ReadFile(body), "");
}

TEST_F(Templates, EditorsOutliveTheManagerAndStillSave) {
    CloseEditor(WriteNew("body", "A"));
    manager->LVTemplates->Items->Item[0]->Selected = true;
    manager->aOpenExecute(nullptr);
    list()->NewTemplate("");
    ASSERT_EQ(list()->Editors().size(), 2u);
    QPointer<QWidget> editing = list()->Editors()[0]->Widget();
    QPointer<QWidget> fresh = list()->Editors()[1]->Widget();
    TTemplateEditor* first = list()->Editors()[0];
    TTemplateEditor* second = list()->Editors()[1];
    first->Editor->RichEdit->Text = "changed";
    second->Editor->RichEdit->Text = "fresh";
    // The manager goes: nothing is asked, the editors stay open.
    manager.reset();
    ProcessEvents();
    EXPECT_TRUE(ShownTexts().empty());
    ASSERT_TRUE(editing && fresh);
    EXPECT_TRUE(first->Visible);
    EXPECT_TRUE(second->Visible);
    // Closing them now asks as ever and stores into the files.
    Dialogs().Answer(IDYES);
    AnswerName("New");
    CloseEditor(second);
    Dialogs().Answer(IDYES);
    CloseEditor(first);
    EXPECT_FALSE(editing);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{kCloseQuestion, kCloseQuestion}));
    EXPECT_EQ(ReadFile(index), std::string("[0]\r\nName=\"A\"\r\n\r\n[1]\r\nName=\"New\"\r\n"));
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\nchanged\r\n\r\n[1]\r\nfresh\r\n"));
}

TEST_F(Templates, UnreadableIndexIsReportedAndNothingIsWritten) {
    // A folder where the index should be: it cannot be replaced.
    TempDir other;
    const std::string blocked = other.file("TIndex.dat");
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    TLVMTemplate* l = list();
    l->IndexPath = blocked.c_str();
    EXPECT_FALSE(l->SetName("0", "A"));
    ASSERT_FALSE(ShownTexts().empty());
    EXPECT_EQ(ShownTexts()[0].rfind("ファイルに書き込めません。", 0), 0u);
}

TEST_F(Templates, TheColumnFitsItsPaneAndTheBarBesideItResizesThePane) {
    for (int i = 0; i < 30; ++i) CloseEditor(WriteNew("body", ("T" + std::to_string(i)).c_str()));
    list()->Refresh("");
    ProcessEvents();
    // The 300-pixel column fits the list beside its vertical scroll bar.
    auto* view = static_cast<QAbstractScrollArea*>(manager->LVTemplates->Widget());
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(manager->LVTemplates->Columns->Items[0]->Width, 300);
    EXPECT_GE(view->viewport()->width(), 300);
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());

    // Dragged 60 pixels to the right through the window system, the bar
    // widens the list's pane and the viewer gives up the room.
    TSplitter* bar = manager->Splitter1;
    const int pane = manager->PanelMainLeft->Width;
    const int viewer = manager->PanelMainRight->Width;
    QWindow* window = manager->Widget()->windowHandle();
    const QPoint at = bar->Widget()->mapTo(manager->Widget(), bar->Widget()->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at + QPoint(60, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at + QPoint(60, 0));
    ProcessEvents();
    EXPECT_EQ(manager->PanelMainLeft->Width, pane + 60);
    EXPECT_EQ(manager->PanelMainRight->Width, viewer - 60);
    EXPECT_EQ(bar->Left, pane + 60);
    SaveFormShot(manager.get(), "MailTemplateSplitter");
}

TEST_F(Templates, PickerReturnsTheSelectedBody) {
    CloseEditor(WriteNew("one", "A"));
    CloseEditor(WriteNew("two", "B"));
    manager.reset();
    TSelTemplate picker(nullptr, index.c_str(), body.c_str());
    EXPECT_EQ(picker.Caption, "テンプレートの選択");
    EXPECT_EQ(picker.Template->PanelMain->Parent, picker.PanelMain);

    WhileModal([&] {
        EXPECT_EQ(AnsiString(picker.Template->StatusBar->SimpleText), "2個のテンプレート");
        picker.Template->LVTemplates->Items->Item[1]->Selected = true;
        SaveFormShot(&picker, "SelTemplate");
        PressEnter(&picker);
    });
    AnsiString text = "untouched";
    EXPECT_TRUE(picker.Execute(text));
    EXPECT_EQ(text.std(), "two\r\n");

    WhileModal([&] { picker.ButtonCancel->Click(); });
    text = "untouched";
    EXPECT_FALSE(picker.Execute(text));
    EXPECT_EQ(text, "untouched");
}

// Each item of the manager's menus has a letter of its own and does what
// it says; printing, which templates do not offer, is greyed.
TEST_F(Templates, EveryMenuItemHasALetterOfItsOwnAndDoesSomething) {
    EXPECT_EQ(MenuFaultsOf(manager.get()), std::vector<std::string>{});
    EXPECT_FALSE(manager->MPrint->Enabled);
    EXPECT_FALSE(manager->MPrintSetup->Enabled);
}

// 新規作成, typing, Esc as a user gives them, in the real modal loops of the
// question and the name dialog: Esc at the name and キャンセル (Esc) at the
// question keep the editor and its text; an empty name is refused; the
// named template is stored and the editor closes.
TEST_F(Templates, AUserWhoCancelsTheNameKeepsTheTextAndSavesItLater) {
    QtDialogHost host;
    InstallQtTranslations();
    SetDialogHost(&host);
    TTemplateEditor* editor = nullptr;
    bool refused = false;
    auto editorStays = [&] {
        return !Box() && !Shown<TInputStrQuery>() && editor && Shown<TTemplateEditor>() == editor;
    };
    UserScript user(10000);
    WindowOf(manager.get())->requestActivate();
    user.Then("Ctrl+N in the manager", [&] { return QGuiApplication::focusWindow() == WindowOf(manager.get()); },
              [&] { UserKey(manager.get(), Qt::Key_N, Qt::ControlModifier); })
        .Then("typing, Esc", [] { return Shown<TTemplateEditor>() != nullptr; },
              [&] {
                  editor = Shown<TTemplateEditor>();
                  UserType(editor->Editor->RichEdit, "Hello");
                  UserKey(editor, Qt::Key_Escape);
              })
        .Then("save? yes", [] { return BoxSays(u"保存しますか"); },
              [] {
                  EXPECT_EQ(Box()->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                  AnswerBox(Qt::Key_Y);
              })
        .Then("Esc at the name", [] { return Shown<TInputStrQuery>() != nullptr; },
              [] { UserKey(Shown<TInputStrQuery>(), Qt::Key_Escape); })
        .Then("the editor stays with its text: Esc", editorStays,
              [&] {
                  EXPECT_EQ(AnsiString(editor->Editor->RichEdit->Text), "Hello");
                  UserKey(editor, Qt::Key_Escape);
              })
        .Then("save? Esc (キャンセル)", [] { return BoxSays(u"保存しますか"); },
              [] { AnswerBox(Qt::Key_Escape); })
        .Then("the editor stays: Esc again", editorStays, [&] { UserKey(editor, Qt::Key_Escape); })
        .Then("save? yes", [] { return BoxSays(u"保存しますか"); }, [] { AnswerBox(Qt::Key_Y); })
        .Then("an empty name: Enter", [] { return Shown<TInputStrQuery>() != nullptr; },
              [] { UserKey(Shown<TInputStrQuery>(), Qt::Key_Return); })
        .Then("refused", [] { return BoxSays(u"何も入力されていません"); },
              [&] {
                  refused = true;
                  AnswerBox(Qt::Key_Return);
              })
        .Then("the name dialog stays: a name, Enter", [] { return !Box() && Shown<TInputStrQuery>() != nullptr; },
              [] {
                  UserType(Shown<TInputStrQuery>()->Edit, "T1");
                  UserKey(Shown<TInputStrQuery>(), Qt::Key_Return);
              })
        .Then("stored and closed", [] { return !Box() && !Shown<TInputStrQuery>() && !Shown<TTemplateEditor>(); },
              [] {});
    user.Start();
    EXPECT_TRUE(WaitFor([&] { return user.Done() || !user.Failed().empty(); }, 30000));
    SetDialogHost(&Dialogs());
    EXPECT_TRUE(user.Failed().empty()) << user.Failed();
    EXPECT_TRUE(refused);
    EXPECT_EQ(ReadFile(index), std::string("[0]\r\nName=\"T1\"\r\n"));
    EXPECT_EQ(ReadFile(body), std::string("[0]\r\nHello\r\n"));
    EXPECT_EQ(status(), "1個のテンプレート");
}
