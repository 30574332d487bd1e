/*
 * Tests of TParamEditor, a dialog listing rows of name and value read from "name,value" lines, and
 * of TEditParam, which edits one row. The fixture builds editors from line lists, and paramsOf
 * reads the rows back through GetParams. answerEdit queues a hook that drives the next modal edit
 * dialog, so each edit call needs an answer queued before it. The editable flag chooses which
 * buttons show and which edit page opens. Mode 1 gives a viewer with no OK button, and a host
 * control takes over the main panel.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DialogTestSupport.h"
#include "EditParamForm.h"
#include "Forms.h"
#include "ListTestSupport.h"
#include "LVParamEditor.h"
#include "ParamEditorForm.h"
#include "QtText.h"

namespace {

// Seeding the list with "stale" also checks that GetParams clears the list before filling it.
std::vector<std::string> paramsOf(TParamEditor* editor) {
    TStringList lines;
    lines.Add("stale");
    editor->GetParams(&lines);
    return LinesOf(&lines);
}

class ParamEditorTest : public ::testing::Test {
protected:
    // The lines become the list given to the constructor, and the rest pass through in order. The
    // unique_ptr owns the editor, so reset or scope end destroys it.
    std::unique_ptr<TParamEditor> make(std::vector<const char*> lines, bool editable, bool help = false,
                                       int mode = 0, TWinControl* host = nullptr) {
        TStringList params;
        for (const char* l : lines) params.Add(l);
        return std::make_unique<TParamEditor>(Application, host, "タグの設定", "タグ", "項目", "タグ", &params,
                                              editable, help, mode);
    }
    // The centre of a row's first cell in viewport coordinates, ready for DoubleClickAt on the
    // viewport.
    QPoint rowPoint(TParamEditor* e, int row) {
        QTreeView* v = e->ListView->View();
        return v->visualRect(v->model()->index(row, 0)).center();
    }
    // Answers the next edit dialog with a hook that gets it.
    void answerEdit(std::function<void(TEditParam*)> hook) {
        // The hook assumes the next modal form is a TEditParam. The dialog's outcome comes from
        // the hook's own clicks and keys.
        Dialogs().AnswerModal([hook](TForm* form) {
            hook(static_cast<TEditParam*>(form));
            return mrNone;
        });
    }
};

}  // namespace

TEST_F(ParamEditorTest, TheFormIsBuiltAsDesigned) {
    auto e = make({"氏名,%NAME%"}, false);
    EXPECT_EQ(e->Caption, "タグの設定");
    EXPECT_EQ(e->BorderStyle, bsDialog);
    EXPECT_EQ(e->ClientWidth, 643);
    EXPECT_EQ(e->ClientHeight, 394);
    EXPECT_EQ(e->Position, poOwnerFormCenter);
    EXPECT_TRUE(e->KeyPreview);
    EXPECT_EQ(e->Label->Caption, "タグのリスト(&L)");
    EXPECT_EQ(e->Label->FocusControl, e->ListView);
    EXPECT_EQ(e->Label->Parent, e->PanelMainLeft);
    EXPECT_EQ(e->PanelMain->Align, alClient);
    EXPECT_EQ(e->PanelMain->Color, clWhite);
    EXPECT_EQ(e->PanelMainRight->Width, 103);
    EXPECT_EQ(e->PanelMainRight->Align, alRight);
    EXPECT_EQ(e->PanelBottom->Height, 44);
    EXPECT_EQ(e->PanelBottom->Color, TColor(RGB(215, 255, 255)));
    EXPECT_EQ(e->PanelBottom->Align, alBottom);
    // From the right: Cancel, Help (hidden here), OK.
    EXPECT_FALSE(e->PanelHelp->Visible);
    // Cancel ends within a few pixels of the 643-pixel client width.
    EXPECT_GE(e->PanelCancel->Left + e->PanelCancel->Width, 640);  // inside the bevel
    EXPECT_EQ(e->PanelOK->Left + e->PanelOK->Width, e->PanelCancel->Left);
    EXPECT_EQ(e->ButtonOK->Caption, "OK(&O)");
    EXPECT_TRUE(e->ButtonOK->Default);
    EXPECT_EQ(e->ButtonOK->Width, 84);
    EXPECT_EQ(e->ButtonCancel->Caption, "キャンセル");
    EXPECT_EQ(e->ButtonHelp->Caption, "ヘルプ(&H)");
    EXPECT_EQ(e->ButtonHelp->Width, 81);

    EXPECT_EQ(e->ListView->ViewStyle, vsReport);
    EXPECT_TRUE(e->ListView->ReadOnly);
    EXPECT_TRUE(e->ListView->RowSelect);
    EXPECT_FALSE(e->ListView->HideSelection);
    EXPECT_EQ(e->ListView->PopupMenu, e->PMListView);
    EXPECT_EQ(e->ListView->Left, 8);
    EXPECT_EQ(e->ListView->Top, 32);
    // The list fills the left panel; each column takes half less 4.
    EXPECT_EQ(e->ListView->Width, e->PanelMainLeft->Width - 8);
    EXPECT_EQ(e->ListView->Height, e->PanelMainLeft->Height - 32);
    ASSERT_EQ(e->ListView->Columns->Count, 2);
    EXPECT_EQ(e->ListView->Columns->Items[0]->Caption, "項目");
    EXPECT_EQ(e->ListView->Columns->Items[1]->Caption, "タグ");
    // Each column is Width / 2 - 4 in integer arithmetic. Resizing the list to 301 gives 150 - 4 =
    // 146.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(e->ListView->Columns->Items[i]->Width, e->ListView->Width / 2 - 4);
    e->ListView->Width = 301;
    EXPECT_EQ(e->ListView->Columns->Items[1]->Width, 146);

    EXPECT_EQ(e->KindName, "タグ");
    EXPECT_EQ(e->NameCaption, "項目");
    EXPECT_EQ(e->ValueCaption, "タグ");
    EXPECT_EQ(e->ListController->ItemName, "変数");
    EXPECT_FALSE(e->ListController->SortEnabled);
    EXPECT_FALSE(e->IsOK);

    // Not editable: only "プロパティ(&R)", moved to the top.
    EXPECT_TRUE(e->ButtonEdit->Visible);
    // Alone, the Edit button moves to Top 32, level with the list.
    EXPECT_EQ(e->ButtonEdit->Top, 32);
    EXPECT_EQ(e->ButtonEdit->Caption, "プロパティ(&R)");
    for (TButton* b : {e->ButtonAdd, e->ButtonDelete, e->ButtonUp, e->ButtonDown, e->ButtonSelAll})
        EXPECT_FALSE(b->Visible) << b->Name.std();
    for (TMenuItem* m : {e->MAdd, e->MDelete, e->MUp, e->MDown, e->MSelAll}) EXPECT_FALSE(m->Visible) << m->Name.std();
    EXPECT_TRUE(e->MEdit->Visible);

    // Editable with help: six buttons stacked 32 pixels apart from Top 32, and the Help panel
    // between OK and Cancel.
    auto editable = make({}, true, true);
    struct Expect {
        TButton* button;
        const char* caption;
        int top;
    };
    for (const Expect& x : {Expect{editable->ButtonAdd, "追加(&A)", 32}, Expect{editable->ButtonEdit, "プロパティ(&R)", 64},
                            Expect{editable->ButtonDelete, "削除(&E)", 96}, Expect{editable->ButtonUp, "上へ(&U)", 128},
                            Expect{editable->ButtonDown, "下へ(&D)", 160},
                            Expect{editable->ButtonSelAll, "すべて選択(&A)", 192}}) {
        EXPECT_TRUE(x.button->Visible);
        EXPECT_EQ(x.button->Caption, x.caption);
        EXPECT_EQ(x.button->Top, x.top);
        EXPECT_EQ(x.button->Left, 8);
        EXPECT_EQ(x.button->Width, 84);
    }
    EXPECT_TRUE(editable->MSelAll->Visible);
    EXPECT_TRUE(editable->PanelHelp->Visible);
    EXPECT_EQ(editable->PanelHelp->Left + editable->PanelHelp->Width, editable->PanelCancel->Left);
    EXPECT_EQ(editable->PanelOK->Left + editable->PanelOK->Width, editable->PanelHelp->Left);
    SaveFormShot(editable.get(), "ParamEditor");
}

TEST_F(ParamEditorTest, ParameterLinesRoundTrip) {
    struct Case {
        std::vector<const char*> lines;
        std::vector<std::string> back;
        std::vector<std::string> shownValues;
    };
    // A line splits at its first comma only. Without a comma the value is empty and the line comes
    // back with a trailing comma. An empty name is kept.
    const Case cases[] = {
        {{"氏名,%NAME%", "住所,%ADDR%"}, {"氏名,%NAME%", "住所,%ADDR%"}, {"%NAME%", "%ADDR%"}},
        // A line without "," is a row without a value.
        {{"メモ"}, {"メモ,"}, {""}},
        {{"空,"}, {"空,"}, {""}},
        {{",値"}, {",値"}, {"値"}},
        // The value keeps every "," after the first.
        {{"宛先,a@example.jp,b@example.jp"}, {"宛先,a@example.jp,b@example.jp"}, {"a@example.jp,b@example.jp"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        auto e = make(c.lines, false);
        EXPECT_EQ(paramsOf(e.get()), c.back);
        ASSERT_EQ(e->ListView->Items->Count, static_cast<int>(c.shownValues.size()));
        for (int i = 0; i < e->ListView->Items->Count; ++i) {
            QTreeView* v = e->ListView->View();
            // Reads column 1 from the Qt model, checking what the view shows rather than the
            // stored line.
            EXPECT_EQ(FromQString(v->model()->index(i, 1).data().toString()).std(), c.shownValues[i]);
        }
    }
}

TEST_F(ParamEditorTest, TheFirstRowIsSelectedAndTheButtonsFollowTheSelection) {
    auto e = make({"a,1", "b,2"}, true);
    // The constructor selects and focuses row 0.
    EXPECT_EQ(e->ListView->Selected, e->ListView->Items->Item[0]);
    EXPECT_EQ(e->ListView->ItemFocused, e->ListView->Items->Item[0]);
    EXPECT_TRUE(e->ButtonEdit->Enabled);
    // With no row selected, every listed button is disabled, Add and SelAll included. Selecting
    // row 1 enables SelAll again.
    e->ListView->Selected = nullptr;
    for (TButton* b : {e->ButtonAdd, e->ButtonEdit, e->ButtonDelete, e->ButtonUp, e->ButtonDown, e->ButtonSelAll})
        EXPECT_FALSE(b->Enabled) << b->Name.std();
    e->ListView->Items->Item[1]->Selected = true;
    EXPECT_TRUE(e->ButtonSelAll->Enabled);

    TStringList none;
    // An empty SetParams empties the view, and Edit stays disabled.
    e->SetParams(&none);
    EXPECT_EQ(e->ListView->Items->Count, 0);
    EXPECT_FALSE(e->ButtonEdit->Enabled);
}

TEST_F(ParamEditorTest, ADoubleClickEditsTheValueOnlyWhenNotEditable) {
    auto e = make({"氏名,%NAME%", "メモ"}, false);
    std::vector<std::string> seen;
    // Not editable: both tabs are hidden, the value page opens with focus in EDParamValue2, and
    // Enter accepts. The row "メモ" has no value, so the field starts empty.
    answerEdit([&](TEditParam* d) {
        seen.push_back(d->Caption.std());
        seen.push_back(d->PageControl1->ActivePage == d->TabSheet2 ? "value page" : "name page");
        seen.push_back(d->EDParamValue2->Text.std());
        EXPECT_FALSE(d->TabSheet1->TabVisible);
        EXPECT_FALSE(d->TabSheet2->TabVisible);
        EXPECT_TRUE(d->EDParamValue2->Focused());
        d->EDParamValue2->Text = "%MEMO%";
        PressEnter(d->EDParamValue2);
    });
    e->Show();
    e->ListView->Items->Item[1]->Selected = true;
    // The double click edits the row selected just before, row 1.
    DoubleClickAt(e->ListView->View()->viewport(), rowPoint(e.get(), 1));
    EXPECT_EQ(seen, (std::vector<std::string>{"タグの編集", "value page", ""}));
    // The name stays; the row without a value gets one.
    EXPECT_EQ(paramsOf(e.get()), (std::vector<std::string>{"氏名,%NAME%", "メモ,%MEMO%"}));

    // "プロパティ(&R)" and its menu item open the dialog too; Esc keeps the row.
    e->ListView->Items->Item[0]->Selected = true;
    // Esc drops the typed "x". Each answer is queued right before the call that opens its dialog:
    // first the button, then the menu item.
    answerEdit([](TEditParam* d) {
        d->EDParamValue2->Text = "x";
        PressEsc(d->EDParamValue2);
    });
    e->ButtonEdit->Click();
    answerEdit([](TEditParam* d) {
        d->EDParamValue2->Text = "%FULLNAME%";
        d->ButtonOK->Click();
    });
    e->MEdit->Click();
    EXPECT_EQ(paramsOf(e.get()), (std::vector<std::string>{"氏名,%FULLNAME%", "メモ,%MEMO%"}));
}

TEST_F(ParamEditorTest, TheEditableDialogNeedsAName) {
    // Editable: the name page opens, labelled with the constructor's captions and filled from the
    // row split at its comma.
    auto e = make({"氏名,%NAME%"}, true);
    answerEdit([](TEditParam* d) {
        EXPECT_EQ(d->PageControl1->ActivePage, d->TabSheet1);
        EXPECT_EQ(d->LabelName->Caption, "項目");
        EXPECT_EQ(d->LabelValue->Caption, "タグ");
        EXPECT_EQ(d->EDParamName->Text, "氏名");
        EXPECT_EQ(d->EDParamValue->Text, "%NAME%");
        EXPECT_TRUE(d->EDParamName->Focused());
        // An empty name with Enter keeps the dialog open and shows an information box with no
        // caption, whose text is checked after the call.
        d->EDParamName->Text = "";
        PressEnter(d->EDParamName);
        EXPECT_EQ(d->ModalResult, mrNone);
        EXPECT_FALSE(d->IsOK);
        d->EDParamName->Text = "名前";
        // The comma inside the value is written back in one line, which the split at the first
        // comma reads back unchanged.
        d->EDParamValue->Text = "%NAME%,%KANA%";
        PressEnter(d->EDParamName);
    });
    e->EditSelectedParam();
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"パラメータが指定されていません。"}));
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(paramsOf(e.get()), (std::vector<std::string>{"名前,%NAME%,%KANA%"}));
}

TEST_F(ParamEditorTest, EnterAcceptsAndEscClosesTheEditor) {
    auto e = make({"a,1"}, false);
    // Not editable, mode 0: Enter in the focused list accepts the editor instead of opening an
    // edit dialog.
    Dialogs().AnswerModal([](TForm* form) {
        auto* d = static_cast<TParamEditor*>(form);
        EXPECT_TRUE(d->ListView->Focused());
        PressEnter(d->ListView);
        return mrNone;
    });
    e->ShowModal();
    EXPECT_TRUE(e->IsOK);

    // Mode 1: OK is hidden and Cancel reads as a close button. Enter does nothing, and Esc closes.
    auto viewer = make({"a,1"}, false, false, 1);
    EXPECT_FALSE(viewer->ButtonOK->Visible);
    EXPECT_EQ(viewer->ButtonCancel->Caption, "閉じる(&C)");
    Dialogs().AnswerModal([](TForm* form) {
        auto* d = static_cast<TParamEditor*>(form);
        PressEnter(d->ListView);
        EXPECT_EQ(d->ModalResult, mrNone);
        // The record holds the two forms shown modally so far, the editor above and this viewer.
        EXPECT_TRUE(Dialogs().ModalForms().size() == 2u);
        PressEsc(d->ListView);
        EXPECT_NE(d->ModalResult, mrNone);
        return mrNone;
    });
    viewer->ShowModal();
    EXPECT_FALSE(viewer->IsOK);
    // Enter opened no edit dialog either.
    EXPECT_EQ(Dialogs().ModalForms().size(), 2u);
}

TEST_F(ParamEditorTest, HelpAsksForAnOverrideAndAHostTakesThePanel) {
    auto e = make({}, false, true);
    // The base HelpClick only shows a message asking for an override.
    e->ButtonHelp->Click();
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"TParamEditor::HelpClick をオーバーライドしてください。"}));

    ListForm host;
    // Given a host, PanelMain moves into it and fills its width. After the editor is destroyed,
    // the host holds a single control.
    auto hosted = make({"a,1"}, false, false, 0, host.form);
    EXPECT_EQ(hosted->PanelMain->Parent, host.form);
    EXPECT_TRUE(hosted->PanelMain->Showing);
    EXPECT_EQ(hosted->PanelMain->Width, host.form->ClientWidth);
    EXPECT_EQ(paramsOf(hosted.get()), (std::vector<std::string>{"a,1"}));
    hosted.reset();
    EXPECT_EQ(host.form->ControlCount, 1);
}

TEST(EditParamTest, NameAndValueGoBackOnlyWhenAccepted) {
    // Arguments: caption, name label, value label, name, value and the editable flag.
    TEditParam dialog(Application, "変数の編集", "名前", "値", "n", "v", true);
    EXPECT_EQ(dialog.Caption, "変数の編集");
    EXPECT_TRUE(dialog.KeyPreview);
    EXPECT_EQ(dialog.BorderStyle, bsDialog);
    EXPECT_EQ(dialog.Position, poOwnerFormCenter);
    EXPECT_EQ(dialog.PageControl1->Style, tsFlatButtons);
    EXPECT_EQ(dialog.ButtonOK->Caption, "OK(&O)");
    EXPECT_TRUE(dialog.ButtonOK->Default);
    EXPECT_EQ(dialog.ButtonCancel->Caption, "キャンセル");
    EXPECT_EQ(dialog.PanelMain->Color, clWhite);
    Dialogs().AnswerModal([](TForm* form) {
        auto* d = static_cast<TEditParam*>(form);
        d->EDParamName->Text = "m";
        d->ButtonCancel->Click();
        return mrNone;
    });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.IsOK);
    // Cancel keeps the initial name and value despite the typed "m".
    EXPECT_EQ(dialog.ParamName, "n");
    EXPECT_EQ(dialog.ParamValue, "v");
    SaveFormShot(&dialog, "EditParam");
}
