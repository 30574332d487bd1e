/*
 * Checks the component and control layer over Qt widgets with Google Test cases. Each case builds
 * a TForm, hangs components and controls on it, and reads back ownership, parenting, layout,
 * fonts, colours and event behaviour. Ownership (Owner, Components, Name) and parenting (Parent,
 * Controls, the Qt parent widget) are two separate trees: a control can be owned by one form and
 * shown inside another. Layout cases set the form's client size before placing children, because
 * Align and Anchors are computed against the parent's client area. The last case reads the message
 * boxes recorded through Dialogs() to see what a handler's exception turned into.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFont>
#include <QStringList>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "Graphics.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "TestSupport.h"
#include "UiSupport.h"

namespace {

// Records its own deletion in a shared log.
class LoggedPanel : public TPanel {
public:
    LoggedPanel(TComponent* owner, std::vector<std::string>* log, const char* name) : TPanel(owner), log_(log) {
        Name = name;
    }
    // Pushes the name while still inside the destructor, so the log shows the order in which the
    // owner deletes its components. log_ must outlive every panel that writes to it.
    ~LoggedPanel() override { log_->push_back(Name.std()); }

private:
    std::vector<std::string>* log_;
};

// TRect holds left, top, right and bottom, so a 400 × 30 strip at the origin reads TRect(0, 0,
// 400, 30).
TRect boundsOf(TControl* c) { return c->GetBoundsRect(); }

// A panel on the form, placed at the bounds given, then aligned.
TPanel* AlignedPanel(TForm& form, int left, int top, int width, int height, TAlign align) {
    auto* p = new TPanel(&form);
    p->SetBounds(left, top, width, height);
    // Bounds come before Parent and Align, so the position given decides where the panel falls
    // among controls of the same alignment.
    p->Parent = &form;
    p->Align = align;
    return p;
}

}  // namespace

TEST(TComponent, OwnerDeletesWhatItOwnsLastFirst) {
    std::vector<std::string> log;
    auto* form = new TForm(nullptr);
    new LoggedPanel(form, &log, "First");
    auto* second = new LoggedPanel(form, &log, "Second");
    new LoggedPanel(form, &log, "Third");
    EXPECT_EQ(form->ComponentCount, 3);
    EXPECT_EQ(form->Components[1], second);
    EXPECT_EQ(second->ComponentIndex, 1);
    EXPECT_EQ(second->Owner, form);
    // The form deletes its components from the last added back to the first, so Third is logged
    // first and First last.
    delete form;
    EXPECT_EQ(log, (std::vector<std::string>{"Third", "Second", "First"}));
}

TEST(TComponent, DeletingAComponentTakesItOutOfItsOwner) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->Name = "EDName";
    auto* label = new TLabel(&form);
    label->Name = "LabelName";
    // FindComponent ignores case: "edname" finds the component named "EDName".
    EXPECT_EQ(form.FindComponent("edname"), edit);
    // Deleting a component directly takes it out of its owner's list, so the form does not delete
    // it a second time when it goes out of scope.
    delete edit;
    EXPECT_EQ(form.ComponentCount, 1);
    EXPECT_EQ(form.FindComponent("EDName"), nullptr);
    EXPECT_EQ(form.FindComponent("LABELNAME"), label);
}

TEST(TComponent, NamesAreIdentifiersUniqueWithinTheOwner) {
    TForm form(nullptr);
    auto* a = new TButton(&form);
    a->Name = "ButtonOK";
    auto* b = new TButton(&form);
    // Uniqueness ignores case, so "buttonok" clashes with "ButtonOK". A leading digit and a space
    // are rejected as well.
    EXPECT_THROW(b->Name = "buttonok", EComponentError);
    EXPECT_THROW(b->Name = "1Button", EComponentError);
    EXPECT_THROW(b->Name = "Button OK", EComponentError);
    b->Name = "ButtonCancel";
    EXPECT_EQ(b->Name, "ButtonCancel");
    // A component of another owner may have the same name.
    TForm other(nullptr);
    auto* c = new TButton(&other);
    c->Name = "ButtonOK";
    EXPECT_EQ(c->Name, "ButtonOK");
}

TEST(TComponent, ClassNamesAreTheClassLibrarys) {
    TForm form(nullptr);
    struct Case {
        TComponent* component;
        const char* name;
    } cases[] = {
        {&form, "TForm"},
        {new TButton(&form), "TButton"},
        {new TEdit(&form), "TEdit"},
        {new TMemo(&form), "TMemo"},
        {new TRichEdit(&form), "TRichEdit"},
        {new TLabel(&form), "TLabel"},
        {new TCheckBox(&form), "TCheckBox"},
        {new TRadioButton(&form), "TRadioButton"},
        {new TComboBox(&form), "TComboBox"},
        {new TListBox(&form), "TListBox"},
        {new TGroupBox(&form), "TGroupBox"},
        {new TPanel(&form), "TPanel"},
        {new TPageControl(&form), "TPageControl"},
        {new TTabSheet(&form), "TTabSheet"},
        {new TStatusBar(&form), "TStatusBar"},
        {new TProgressBar(&form), "TProgressBar"},
        {new TPopupMenu(&form), "TPopupMenu"},
        {new TMainMenu(&form), "TMainMenu"},
        {new TMenuItem(&form), "TMenuItem"},
        {new TTimer(&form), "TTimer"},
    };
    // ClassName gives each library class's own name, the form included.
    for (const Case& c : cases) EXPECT_EQ(c.component->ClassName(), c.name);
}

TEST(TWinControl, DeletingAParentDeletesItsChildrenWhoeverOwnsThem) {
    TForm owner(nullptr);
    TForm host(nullptr);
    auto* panel = new TPanel(&host);
    panel->Parent = &host;
    // Owned by one form, shown in a panel of another (a hosted form's
    // controls live like that).
    auto* edit = new TEdit(&owner);
    edit->Name = "Moved";
    // The edit stays owned by owner while its parent is a panel that belongs to host.
    edit->Parent = panel;
    EXPECT_EQ(panel->ControlCount, 1);
    // Deleting the panel deletes its child edit even though the panel's form does not own it. The
    // edit also leaves owner's Components, so owner will not delete it again.
    delete panel;
    EXPECT_EQ(owner.FindComponent("Moved"), nullptr);
    EXPECT_EQ(owner.ComponentCount, 0);
    // host's Controls no longer lists the deleted panel.
    EXPECT_EQ(host.ControlCount, 0);
}

TEST(TWinControl, ControlsListsControlsWithoutAWindowFirst) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->Parent = &form;
    auto* label = new TLabel(&form);
    label->Parent = &form;
    auto* button = new TButton(&form);
    button->Parent = &form;
    ASSERT_EQ(form.ControlCount, 3);
    // Controls without a window of their own, like the label, come first. Windowed controls follow
    // in their order of arrival, so edit comes before button.
    EXPECT_EQ(form.Controls[0], label);
    EXPECT_EQ(form.Controls[1], edit);
    EXPECT_EQ(form.Controls[2], button);
    // Tab order follows the windowed controls' order of arrival.
    EXPECT_EQ(edit->TabOrder, 0);
    EXPECT_EQ(button->TabOrder, 1);
    // Setting one TabOrder shifts the others: moving button to 0 pushes edit to 1.
    button->TabOrder = 0;
    EXPECT_EQ(edit->TabOrder, 1);
}

TEST(TWinControl, ReparentingMovesTheWidgetAndKeepsTheOwner) {
    TForm form(nullptr);
    auto* a = new TPanel(&form);
    a->Parent = &form;
    auto* b = new TPanel(&form);
    b->Parent = &form;
    auto* edit = new TEdit(&form);
    edit->Parent = a;
    // Setting Parent also sets the Qt parent widget, not just the Controls list.
    EXPECT_EQ(edit->Widget()->parentWidget(), a->Widget());
    edit->Parent = b;
    EXPECT_EQ(a->ControlCount, 0);
    EXPECT_EQ(b->ControlCount, 1);
    EXPECT_EQ(edit->Widget()->parentWidget(), b->Widget());
    // Reparenting changes Parent only; the Owner stays the form.
    EXPECT_EQ(edit->Owner, &form);
    // A control cannot be its own parent, and the form cannot go inside a control it contains.
    EXPECT_THROW(b->Parent = b, EInvalidOperation);
    EXPECT_THROW(form.Parent = b, EInvalidOperation);
}

TEST(TControl, AControlWithoutAParentIsNeverShown) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    form.Show();
    EXPECT_TRUE(edit->Visible);
    // Visible is only the requested state; the widget stays hidden until the control has a parent.
    EXPECT_FALSE(edit->Widget()->isVisible());
    edit->Parent = &form;
    EXPECT_TRUE(edit->Widget()->isVisible());
    // Showing holds once the control is both Visible and parented inside a shown form.
    EXPECT_TRUE(edit->Showing);
    edit->Visible = false;
    EXPECT_FALSE(edit->Widget()->isVisible());
    EXPECT_FALSE(edit->Showing);
}

TEST(TWinControl, AlignDocksTopBottomLeftRightThenClient) {
    TForm form(nullptr);
    // The client size is set first, so the panels dock into 400 × 300 from the start.
    form.ClientWidth = 400;
    form.ClientHeight = 300;
    // Created in an order unlike the docking order on purpose.
    TPanel* client = AlignedPanel(form, 0, 0, 10, 10, alClient);
    TPanel* right = AlignedPanel(form, 300, 0, 50, 10, alRight);
    TPanel* bottom = AlignedPanel(form, 0, 250, 10, 40, alBottom);
    TPanel* left = AlignedPanel(form, 0, 0, 60, 10, alLeft);
    TPanel* top = AlignedPanel(form, 0, 0, 10, 30, alTop);
    // Top and bottom take the full width: 0 to 30, and 300 − 40 = 260 to 300. Left (60 wide) and
    // right (50 wide, ending at 400) fill the space between them, and the client gets the rest:
    // 60..350 by 30..260.
    EXPECT_EQ(boundsOf(top), TRect(0, 0, 400, 30));
    EXPECT_EQ(boundsOf(bottom), TRect(0, 260, 400, 300));
    EXPECT_EQ(boundsOf(left), TRect(0, 30, 60, 260));
    EXPECT_EQ(boundsOf(right), TRect(350, 30, 400, 260));
    EXPECT_EQ(boundsOf(client), TRect(60, 30, 350, 260));
    // A hidden aligned control gives its strip back.
    top->Visible = false;
    // With top hidden, the client starts at 0 instead of 30.
    EXPECT_EQ(boundsOf(client), TRect(60, 0, 350, 260));
    // Resizing the form re-docks everything.
    form.ClientWidth = 500;
    EXPECT_EQ(boundsOf(right), TRect(450, 0, 500, 260));
    EXPECT_EQ(boundsOf(client), TRect(60, 0, 450, 260));
}

TEST(TWinControl, ControlsOfOneAlignmentKeepTheOrderOfTheirPositions) {
    TForm form(nullptr);
    form.ClientWidth = 200;
    form.ClientHeight = 200;
    TPanel* first = AlignedPanel(form, 0, 0, 10, 20, alTop);
    // Placed below the first one before it is aligned: it docks below.
    TPanel* second = AlignedPanel(form, 0, 100, 10, 30, alTop);
    EXPECT_EQ(first->Top, 0);
    // second docks under first's 20-pixel strip.
    EXPECT_EQ(second->Top, 20);
    // At the same Top as the first, the control being placed goes first.
    TPanel* third = AlignedPanel(form, 0, 0, 10, 5, alTop);
    EXPECT_EQ(third->Top, 0);
    // third's 5 pixels push first down to 5 and second to 5 + 20 = 25.
    EXPECT_EQ(first->Top, 5);
    EXPECT_EQ(second->Top, 25);
    // Moving one docks it again in the order of the new position.
    third->Top = 1000;
    EXPECT_EQ(first->Top, 0);
    EXPECT_EQ(second->Top, 20);
    EXPECT_EQ(third->Top, 50);
}

TEST(TWinControl, PanelBevelsAndGroupBoxCaptionNarrowTheAlignedArea) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->SetBounds(0, 0, 100, 80);
    panel->Parent = &form;
    auto* inner = new TPanel(&form);
    inner->Parent = panel;
    inner->Align = alClient;
    // By default the panel keeps a one-pixel edge, so a client child of a 100 × 80 panel gets
    // 1..99 by 1..79.
    EXPECT_EQ(boundsOf(inner), TRect(1, 1, 99, 79));
    panel->BevelInner = bvLowered;
    panel->BorderWidth = 2;
    // An inner bevel and a border width of 2 add three more pixels on each side: 1 + 2 + 1 = 4.
    EXPECT_EQ(boundsOf(inner), TRect(4, 4, 96, 76));
    panel->BevelOuter = bvNone;
    panel->BevelInner = bvNone;
    panel->BorderWidth = 0;
    // With no bevels and no border, the child fills the whole panel.
    EXPECT_EQ(boundsOf(inner), TRect(0, 0, 100, 80));

    auto* group = new TGroupBox(&form);
    group->SetBounds(0, 0, 100, 80);
    group->Parent = &form;
    auto* content = new TPanel(&form);
    content->Parent = group;
    content->Align = alClient;
    // A group box leaves more than 10 pixels at the top for its caption and 2 pixels of frame on
    // the left and bottom (80 − 2 = 78).
    EXPECT_GT(content->Top, 10);
    EXPECT_EQ(content->Left, 2);
    EXPECT_EQ(content->Top + content->Height, 78);
}

TEST(TWinControl, AnchorsFollowTheParentsSize) {
    TForm form(nullptr);
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    auto* memo = new TMemo(&form);
    memo->SetBounds(10, 20, 100, 50);
    memo->Parent = &form;
    // Anchored on all four sides, the memo keeps its distance to every parent edge, so it grows
    // with the form.
    memo->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    auto* button = new TButton(&form);
    button->SetBounds(200, 150, 75, 25);
    button->Parent = &form;
    button->Anchors = TAnchors() << akRight << akBottom;
    auto* fixed = new TLabel(&form);
    fixed->SetBounds(5, 5, 30, 13);
    fixed->AutoSize = false;
    fixed->Parent = &form;
    // The form grows by 50 × 60. The memo becomes 150 × 110 (10..160 by 20..130). The right-bottom
    // button moves 50 and 60 but stays 75 × 25. The label, given no anchors, stays put, and with
    // AutoSize off it keeps 30 × 13.
    form.ClientWidth = 350;
    form.ClientHeight = 260;
    EXPECT_EQ(boundsOf(memo), TRect(10, 20, 160, 130));
    EXPECT_EQ(boundsOf(button), TRect(250, 210, 325, 235));
    EXPECT_EQ(boundsOf(fixed), TRect(5, 5, 35, 18));
}

TEST(TControl, OnResizeFiresWhenAlignmentChangesTheSize) {
    TForm form(nullptr);
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    auto* panel = new TPanel(&form);
    panel->Parent = &form;
    int resized = 0;
    panel->OnResize = [&](TObject*) { ++resized; };
    panel->Align = alClient;
    // Setting alClient changes the panel's size, so OnResize fires once.
    EXPECT_EQ(resized, 1);
    form.ClientHeight = 250;
    // Resizing the parent re-docks the panel with a new height, which is a second event.
    EXPECT_EQ(resized, 2);
    panel->Left = 3;  // docked again to the same place: no new size
    EXPECT_EQ(resized, 2);
}

TEST(TControl, FontsFollowTheParentUntilSetOwn) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->Parent = &form;
    auto* label = new TLabel(&form);
    label->Parent = panel;
    // A new label takes its font through the parent chain: the form's default face at size 9,
    // height −12.
    EXPECT_EQ(label->Font->Name, "ＭＳ Ｐゴシック");
    EXPECT_EQ(label->Font->Height, -12);
    EXPECT_EQ(label->Font->Size, 9);
    form.Font->Size = 12;
    // Height follows Size as −Size × 96 / 72: size 12 gives −16, and size 9 gives −12.
    EXPECT_EQ(panel->Font->Height, -16);
    EXPECT_EQ(label->Font->Size, 12);
    EXPECT_TRUE(label->ParentFont);
    // Changing any font property of the child clears ParentFont, so later changes to the form's
    // font no longer reach it.
    label->Font->Style = TFontStyles() << fsBold;
    EXPECT_FALSE(label->ParentFont);
    form.Font->Size = 9;
    EXPECT_EQ(label->Font->Size, 12);
    EXPECT_TRUE(label->Font->Style.Get().Contains(fsBold));
    // The Qt widget's font is set in pixels from the same height, 16 for size 12.
    EXPECT_EQ(label->Widget()->font().pixelSize(), 16);
    EXPECT_TRUE(label->Widget()->font().bold());
    // Turning ParentFont back on copies the parent's font again and drops the label's own size.
    label->ParentFont = true;
    EXPECT_EQ(label->Font->Size, 9);
}

TEST(TFont, JapaneseFontNamesMapToTheNotoFamilies) {
    struct Case {
        const char* name;
        const char* first;  // the first family of the Qt font (UTF-8)
    } cases[] = {
        {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
        {"ＭＳ ゴシック", "Noto Sans CJK JP"},
        {"ＭＳ 明朝", "Noto Serif CJK JP"},
        {"ＭＳ Ｐ明朝", "Noto Serif CJK JP"},
        {"MS UI Gothic", "Noto Sans CJK JP"},
        {"MS Mincho", "Noto Serif CJK JP"},
        {"Arial", "Arial"},
    };
    for (const Case& c : cases) {
        TFont font;
        font.Name = c.name;
        QStringList families = font.ToQFont().families();
        ASSERT_FALSE(families.isEmpty()) << c.first;
        EXPECT_EQ(families.first().toStdString(), c.first) << c.first;
    }
}

TEST(TControl, ColorsAndParentColor) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    panel->Parent = &form;
    auto* label = new TLabel(&form);
    label->Parent = panel;
    EXPECT_EQ(panel->Color, clBtnFace);
    // The label has ParentColor, so the panel's new colour passes down to it and reaches the Qt
    // palette's Window role.
    panel->Color = static_cast<TColor>(RGB(221, 255, 255));
    EXPECT_TRUE(label->ParentColor);
    EXPECT_EQ(label->Color, static_cast<TColor>(RGB(221, 255, 255)));
    EXPECT_EQ(panel->Widget()->palette().color(QPalette::Window), QColor(221, 255, 255));
    // ColorToRGB turns system colours such as clBtnFace into plain RGB values; clWhite stays
    // 0xFFFFFF.
    EXPECT_EQ(ColorToRGB(clWhite), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<int>(RGB(240, 240, 240)));
}

TEST(TControl, FreeNotificationsClearPointersToDeletedComponents) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->Parent = &form;
    auto* label = new TLabel(&form);
    label->Parent = &form;
    // FocusControl and PopupMenu point at components owned elsewhere. Deleting the target must set
    // these references to null.
    label->FocusControl = edit;
    auto* menu = new TPopupMenu(&form);
    edit->PopupMenu = menu;
    delete menu;
    EXPECT_EQ(edit->PopupMenu, nullptr);
    delete edit;
    EXPECT_EQ(label->FocusControl, nullptr);
}

TEST(TControl, HintsShowOnlyWhereShowHintHolds) {
    TForm form(nullptr);
    auto* button = new TButton(&form);
    button->Parent = &form;
    button->Hint = "アカウントを追加します。|長い説明";
    EXPECT_FALSE(button->ShowHint);  // from the form, which shows none
    form.ShowHint = true;
    // ParentShowHint makes the button follow the form's ShowHint.
    EXPECT_TRUE(button->ShowHint);
    // Setting the button's own ShowHint turns ParentShowHint off.
    button->ShowHint = false;
    EXPECT_FALSE(button->ParentShowHint);
    // The text before | is the short hint and the text after it is the long one.
    EXPECT_EQ(GetShortHint(button->Hint), "アカウントを追加します。");
    EXPECT_EQ(GetLongHint(button->Hint), "長い説明");
}

TEST(TControl, AnExceptionFromAnEventHandlerIsReportedInABox) {
    TForm form(nullptr);
    // Message boxes take their caption from the application title. The old title is put back
    // before the ASSERT, so a failed count does not leave it changed for later cases.
    AnsiString oldTitle = Application->Title;
    Application->Title = "Corvane";
    auto* button = new TButton(&form);
    button->Parent = &form;
    button->OnClick = [](TObject*) { throw EConvertError("'x' は整数ではありません"); };
    auto* item = new TMenuItem(&form);
    item->OnClick = [](TObject*) { throw std::runtime_error("out of range"); };
    // Both handlers run through real Qt paths, a button click and a QAction trigger. Their
    // exceptions must therefore be caught inside event dispatch, not by the test.
    static_cast<QAbstractButton*>(button->Widget())->click();
    item->Action()->trigger();
    Application->Title = oldTitle;
    // Each exception becomes one box with its message as the text, whether it is an EConvertError
    // or a std::runtime_error.
    ASSERT_EQ(Dialogs().Count(), 2u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "'x' は整数ではありません");
    EXPECT_EQ(Dialogs().Shown()[1].text, "out of range");
    for (const ShownMessageBox& box : Dialogs().Shown()) {
        EXPECT_EQ(box.caption, "Corvane");
        // Every box is an OK box with the stop icon.
        EXPECT_EQ(box.flags, UINT(MB_OK | MB_ICONSTOP));
    }
}
