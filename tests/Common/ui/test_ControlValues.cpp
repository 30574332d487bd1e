/*
 * Checks TControlValues, which links controls to program variables. Bind records a control, a
 * pointer to its variable (and a buffer size for texts) and a kind in Kinds, and returns the
 * binding's index. SetControls writes every bound variable into its control, and
 * GetControlValue(i) reads binding i back into its variable. Group boxes and panels bind to a
 * whole group through the children's Tag values. Edits reach OnChange through the store's change
 * hook and are read back only when ReadOnChange is set. Also checked are TCheckControlGroup, which
 * enables controls by the state of a check box, and TControlChange.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CheckControlGroup.h"
#include "ComCtrls.h"
#include "ControlChange.h"
#include "ControlValues.h"
#include "DateTimePicker.h"
#include "DialogTestSupport.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "Menus.h"
#include "UpDown.h"

namespace {

// Every control is owned by the form and dies with it; by default it is also placed on the form.
class ControlValuesTest : public ::testing::Test {
protected:
    template <class C>
    C* make(TWinControl* parent = nullptr) {
        auto* c = new C(&form);
        c->Parent = parent ? parent : &form;
        return c;
    }
    template <class C>
    C* tagged(TWinControl* parent, NativeInt tag) {
        C* c = make<C>(parent);
        c->Tag = tag;
        return c;
    }

    TForm form{nullptr};
    TControlValues values;
};

}  // namespace

TEST_F(ControlValuesTest, AGroupOfRadioButtonsTakesTheValueOfTheTags) {
    auto* group = make<TGroupBox>();
    auto* r2 = tagged<TRadioButton>(group, 2);
    auto* r4 = tagged<TRadioButton>(group, 4);
    auto* r8 = tagged<TRadioButton>(group, 8);
    int value = 4;
    // Radio buttons in a group work by value: 4 checks the button tagged 4, and reading back gives
    // the tag of the checked one.
    values.Bind(group, &value);
    values.SetControls();
    EXPECT_FALSE(r2->Checked);
    EXPECT_TRUE(r4->Checked);
    EXPECT_FALSE(r8->Checked);
    r8->Checked = true;
    values.GetControlValue(0);
    EXPECT_EQ(value, 8);
    // A value no radio button carries changes nothing.
    value = 3;
    values.SetControls();
    EXPECT_TRUE(r8->Checked);
}

// Check boxes in a group work by bits: 5 = 1 | 4 checks the boxes tagged 1 and 4, and reading back
// ORs the tags of the checked ones.
TEST_F(ControlValuesTest, AGroupOfCheckBoxesTakesTheBitsOfTheTags) {
    auto* panel = make<TPanel>();
    auto* c1 = tagged<TCheckBox>(panel, 1);
    auto* c2 = tagged<TCheckBox>(panel, 2);
    auto* c4 = tagged<TCheckBox>(panel, 4);
    int value = 5;
    values.Bind(panel, &value);
    c2->Checked = true;  // set before: the value decides
    values.SetControls();
    EXPECT_TRUE(c1->Checked);
    EXPECT_FALSE(c2->Checked);
    EXPECT_TRUE(c4->Checked);
    c1->Checked = false;
    c4->Checked = false;
    c2->Checked = true;
    values.GetControlValue(0);
    EXPECT_EQ(value, 2);
    c2->Checked = false;
    values.GetControlValue(0);
    EXPECT_EQ(value, 0);
}

TEST_F(ControlValuesTest, EditsShowAndReadTextsIntegersAndNumbers) {
    auto* textEdit = make<TEdit>();
    auto* intEdit = make<TEdit>();
    auto* doubleEdit = make<TEdit>();
    char text[32] = "名前";
    int number = -42;
    double amount = 3.5;
    values.Bind(textEdit, text, sizeof text);
    values.Bind(intEdit, &number);
    values.Bind(doubleEdit, &amount);
    values.SetControls();
    EXPECT_EQ(textEdit->Text, "名前");
    EXPECT_EQ(intEdit->Text, "-42");
    // A double shows with FloatDigits decimals, 2 by default: 3.5 gives "3.50", then "3.5" with
    // one digit.
    EXPECT_EQ(doubleEdit->Text, "3.50");
    values.FloatDigits = 1;
    values.SetControls();
    EXPECT_EQ(doubleEdit->Text, "3.5");

    textEdit->Text = "新しい";
    intEdit->Text = "17";
    doubleEdit->Text = "2.25";
    for (int i = 0; i < 3; ++i) values.GetControlValue(i);
    EXPECT_STREQ(text, "新しい");
    EXPECT_EQ(number, 17);
    EXPECT_EQ(amount, 2.25);
    // Not a number (yet): the variable keeps its value.
    intEdit->Text = "";
    doubleEdit->Text = "2,5";
    values.GetControlValue(1);
    values.GetControlValue(2);
    EXPECT_EQ(number, 17);
    EXPECT_EQ(amount, 2.25);
}

TEST_F(ControlValuesTest, ATextReadBackStaysInsideItsBuffer) {
    auto* edit = make<TEdit>();
    char buffer[12];
    std::memset(buffer, 'X', sizeof buffer);
    buffer[0] = '\0';
    // Six bytes are bound although the array holds twelve, so at most 5 bytes plus the NUL are
    // written.
    values.Bind(edit, buffer, 6);
    // Two bytes per character: two characters take 4 bytes and the NUL the fifth; a third would
    // need bytes 4 to 6.
    edit->Text = "こんにちは";  // ten bytes
    values.GetControlValue(0);
    EXPECT_STREQ(buffer, "こん");  // a third character would not fit with its NUL
    for (int i = 5; i < 12; ++i) EXPECT_EQ(buffer[i], 'X') << i;
    edit->Text = "abcdefgh";
    values.GetControlValue(0);
    // "abcdefgh" is cut to five bytes, the NUL lands at index 5, and index 6 is never touched.
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(buffer[6], 'X');
}

TEST_F(ControlValuesTest, OtherControlsTakeTheirKindOfValue) {
    auto* check = make<TCheckBox>();
    auto* updown = make<TUpDown>();
    updown->Min = -100;
    updown->Max = 100;
    auto* label = make<TLabel>();
    auto* memo = make<TMemo>();
    auto* rich = make<TRichEdit>();
    bool flag = true;
    int position = -12;
    char caption[32] = "見出し";
    char lines[64] = "1行目\r\n2行目";
    char richText[64] = "リッチ";
    // A check box takes a bool, an up-down its position as int, and labels, memos and rich edits a
    // text buffer.
    values.Bind(check, &flag);
    values.Bind(updown, &position);
    values.Bind(label, caption, sizeof caption);
    values.Bind(memo, lines, sizeof lines);
    values.Bind(rich, richText, sizeof richText);
    values.SetControls();
    EXPECT_TRUE(check->Checked);
    EXPECT_EQ(updown->Position, -12);
    EXPECT_EQ(label->Caption, "見出し");
    EXPECT_EQ(memo->Lines->Count, 2);
    // The CR LF in the bound text makes two memo lines.
    EXPECT_EQ(memo->Text, "1行目\r\n2行目");
    EXPECT_EQ(rich->Text, "リッチ");

    check->Checked = false;
    updown->Position = 55;
    label->Caption = "別";
    memo->Text = "x";
    rich->Text = "y";
    for (int i = 0; i < 5; ++i) values.GetControlValue(i);
    EXPECT_FALSE(flag);
    EXPECT_EQ(position, 55);
    EXPECT_STREQ(caption, "別");
    EXPECT_STREQ(lines, "x");
    EXPECT_STREQ(richText, "y");
}

TEST_F(ControlValuesTest, ComboBoxesByTextOrByIndex) {
    auto* dropDown = make<TComboBox>();
    auto* byIndex = make<TComboBox>();
    byIndex->Style = csDropDownList;
    auto* byText = make<TComboBox>();
    byText->Style = csDropDownList;
    for (TComboBox* c : {dropDown, byIndex, byText})
        for (const char* s : {"赤", "緑", "青"}) c->Items->Add(s);
    char typed[16] = "紫";
    int index = 2;
    char chosen[16] = "緑";
    // A csDropDown combo box binds its text; a csDropDownList bound to an int binds its item
    // index.
    values.Bind(dropDown, typed, sizeof typed);
    values.Bind(byIndex, &index);
    values.SetControls();
    EXPECT_EQ(dropDown->Text, "紫");
    EXPECT_EQ(byIndex->ItemIndex, 2);

    values.ComboByText = true;
    // With ComboByText on, a text bound to a drop-down list selects the item with that text: "緑"
    // is index 1.
    values.Bind(byText, chosen, sizeof chosen);
    values.SetControls();
    EXPECT_EQ(byText->ItemIndex, 1);
    EXPECT_EQ(byIndex->ItemIndex, 2);  // an index binding is not a text one
    std::strcpy(chosen, "黒");          // no such item: the selection stays
    values.SetControls();
    EXPECT_EQ(byText->ItemIndex, 1);

    byText->ItemIndex = 2;
    // byText is binding 2, read back as the text of the selected item.
    values.GetControlValue(2);
    EXPECT_STREQ(chosen, "青");
    values.ComboByText = false;
    byIndex->ItemIndex = 0;
    values.GetControlValue(1);
    EXPECT_EQ(index, 0);
    dropDown->Text = "白";
    values.GetControlValue(0);
    EXPECT_STREQ(typed, "白");
}

TEST_F(ControlValuesTest, DatePickersTakeDateOrTimeTexts) {
    auto* date = make<TDateTimePicker>();
    auto* time = make<TDateTimePicker>();
    time->Kind = dtkTime;
    // The picker already holds a time of day, which writing a date must keep.
    date->DateTime = EncodeDate(2001, 1, 1) + EncodeTime(8, 0, 0, 0);
    char dateText[16] = "2024/03/05";
    char timeText[16] = "13:45:10";
    values.Bind(date, dateText, sizeof dateText);
    values.Bind(time, timeText, sizeof timeText);
    values.SetControls();
    EXPECT_EQ(date->GetDate().Val, EncodeDate(2024, 3, 5).Val);
    EXPECT_EQ(TimeToStr(date->Time), "8:00:00");  // the time part stays
    EXPECT_EQ(TimeToStr(time->Time), "13:45:10");
    date->Date = EncodeDate(1999, 12, 31);
    time->Time = EncodeTime(7, 5, 0, 0);
    values.GetControlValue(0);
    values.GetControlValue(1);
    // Dates read back as year/month/day and times without a leading zero on the hour.
    EXPECT_STREQ(dateText, "1999/12/31");
    EXPECT_STREQ(timeText, "7:05:00");
}

TEST_F(ControlValuesTest, AnEmptyStoreChangesNothing) {
    auto* edit = make<TEdit>();
    edit->Text = "as it was";
    values.SetControls();
    EXPECT_EQ(edit->Text, "as it was");
    // A control without a binding has index -1.
    EXPECT_EQ(values.GetControlIndex(edit), -1);
    // Cleared: the bindings go, the check groups stay.
    int n = 1;
    values.Bind(edit, &n);
    values.AuxStrings->Add("x");
    values.AuxList.push_back(&n);
    values.AddCheckGroup(new TCheckControlGroup(nullptr));
    // Clear removes the bindings, kinds and aux lists but keeps the check groups.
    values.Clear();
    EXPECT_TRUE(values.Controls.empty());
    EXPECT_TRUE(values.Values.empty());
    EXPECT_EQ(values.Kinds->Count(), 0);
    EXPECT_TRUE(values.AuxList.empty());
    EXPECT_EQ(values.AuxStrings->Count, 0);
    EXPECT_EQ(values.CheckGroups.size(), 1u);
    values.SetControls();
    EXPECT_EQ(edit->Text, "as it was");
}

TEST_F(ControlValuesTest, TheDefaultsAndTheBindingList) {
    EXPECT_FALSE(values.OnChange);
    EXPECT_FALSE(values.ComboByText);
    EXPECT_EQ(values.FloatDigits, 2);
    EXPECT_FALSE(values.ReadOnChange);
    ASSERT_NE(values.ChangeHook, nullptr);
    EXPECT_TRUE(values.ChangeHook->Callback);
    auto* group = make<TGroupBox>();
    auto* radio = make<TRadioButton>(group);
    auto* box = make<TCheckBox>(group);
    auto* edit = make<TEdit>(group);
    auto* outside = make<TCheckBox>();
    int v = 0;
    bool b = false;
    // Bind returns the index of the new binding, counting from 0.
    EXPECT_EQ(values.Bind(outside, &b), 0);
    EXPECT_EQ(values.Bind(group, &v), 1);
    // Each binding's kind is kept in Kinds: the bool check box and the int group get different
    // kinds.
    EXPECT_EQ(values.Kinds->GetItem(0), 1);
    EXPECT_EQ(values.Kinds->GetItem(1), 2);
    EXPECT_EQ(values.GetControlIndex(outside), 0);
    EXPECT_EQ(values.GetControlIndex(group), 1);
    // A radio button or check box inside a bound group answers with the group's index; other
    // controls in the group get -1.
    EXPECT_EQ(values.GetControlIndex(radio), 1);
    EXPECT_EQ(values.GetControlIndex(box), 1);
    EXPECT_EQ(values.GetControlIndex(edit), -1);  // not a radio button or check box
}

TEST_F(ControlValuesTest, ChangesOfTheControlsReachOnChangeAndAreReadBack) {
    // The form is shown so the edit can take the focus.
    form.Show();
    auto* edit = make<TEdit>();
    auto* group = make<TGroupBox>();
    tagged<TRadioButton>(group, 1);
    auto* second = tagged<TRadioButton>(group, 2);
    int edited = 0;
    edit->OnChange = [&](TObject*) { ++edited; };  // the form's own handler stays
    char name[16] = "";
    int choice = 1;
    values.Bind(edit, name, sizeof name);
    values.Bind(group, &choice);
    std::vector<TControl*> changed;
    // Without OnChange nothing is read.
    edit->SetFocus();
    TypeText(edit, "a");
    EXPECT_STREQ(name, "");
    values.OnChange = [&](TControl* c) { changed.push_back(c); };
    TypeText(edit, "b");
    EXPECT_STREQ(name, "");  // not read back without ReadOnChange
    values.ReadOnChange = true;
    TypeText(edit, "c");
    EXPECT_STREQ(name, "abc");
    second->Checked = true;
    EXPECT_EQ(choice, 2);
    // The edit changed twice while OnChange was set, then the checked radio button: only the newly
    // checked one is passed.
    EXPECT_EQ(changed, (std::vector<TControl*>{edit, edit, second}));
    // All three typed letters reached the edit's own handler, so the hook does not replace it.
    EXPECT_EQ(edited, 3);
    EXPECT_EQ(Dialogs().Count(), 0u);

    // A control whose binding is gone is reported, and OnChange still runs.
    values.Clear();
    TypeText(edit, "d");
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text, "内部エラー：GetControlIndexに失敗");
    EXPECT_EQ(Dialogs().Last().caption, "");
    EXPECT_EQ(Dialogs().Last().flags, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(changed.back(), edit);
    EXPECT_STREQ(name, "abc");
}

TEST_F(ControlValuesTest, ControlsOutliveTheStore) {
    auto* edit = make<TEdit>();
    int changes = 0;
    {
        // Destroying the store stops its hook from acting on controls that live on.
        TControlValues store;
        char text[8] = "";
        store.Bind(edit, text, sizeof text);
        store.OnChange = [&](TControl*) { ++changes; };
        edit->Text = "x";
        EXPECT_EQ(changes, 1);
    }
    edit->Text = "y";  // the store is gone: nothing is called
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlValuesTest, AGroupGreysItsInputsAndFollowsItsCheckBox) {
    auto* check = make<TCheckBox>();
    auto* edit = make<TEdit>();
    auto* list = make<TListBox>();
    auto* button = make<TButton>();
    auto* panel = make<TPanel>();
    auto* inPanel = make<TComboBox>(panel);
    auto* label = make<TLabel>();
    auto* memo = make<TMemo>();
    TMainMenu menu(&form);
    auto* item = new TMenuItem(&form);
    menu.Items->Add(item);

    // The group follows the check box passed at construction: checked enables its members,
    // unchecked disables them.
    auto* group = new TCheckControlGroup(check);
    for (TComponent* c : std::initializer_list<TComponent*>{edit, list, button, panel, label, memo, item})
        group->Add(c);
    values.AddCheckGroup(group);
    // A disabled panel's children are greyed too; labels and memos are left as they are, and menu
    // items are disabled as well.
    values.SetControls();  // the check box is not checked: the group is disabled
    for (TControl* c : std::initializer_list<TControl*>{edit, list, button, panel, inPanel})
        EXPECT_FALSE(c->Enabled) << c->ClassName().c_str();
    EXPECT_FALSE(item->Enabled);
    EXPECT_TRUE(label->Enabled);  // labels and memos are left alone
    EXPECT_TRUE(memo->Enabled);
    // Disabled inputs take clBtnFace and enabled ones clWindow.
    EXPECT_EQ(edit->Color, clBtnFace);
    EXPECT_EQ(list->Color, clBtnFace);
    EXPECT_EQ(inPanel->Color, clBtnFace);

    // Checking the box updates the group at once, with no SetControls call.
    check->Checked = true;  // as the user clicks it
    EXPECT_TRUE(edit->Enabled);
    EXPECT_TRUE(inPanel->Enabled);
    EXPECT_TRUE(item->Enabled);
    EXPECT_EQ(edit->Color, clWindow);
    EXPECT_EQ(list->Color, clWindow);

    // Invert makes a checked box disable the group; Update applies it without a click.
    group->Invert = true;
    group->Update();
    EXPECT_FALSE(edit->Enabled);
    check->Checked = false;
    EXPECT_TRUE(edit->Enabled);

    TControlGroup plain;
    plain.Add(button);
    plain.SetEnabled(false);
    EXPECT_FALSE(button->Enabled);
    // Invert also turns SetEnabled(false) into enabling.
    plain.Invert = true;
    plain.SetEnabled(false);
    EXPECT_TRUE(button->Enabled);
}

// Changed passes the control to Callback; with the callback null, the second call reaches no one.
TEST(ControlChange, CarriesItsCallback) {
    std::vector<TControl*> seen;
    TForm form(nullptr);
    TControlChange hook([&](TControl* c) { seen.push_back(c); });
    hook.Changed(&form);
    hook.Callback = nullptr;
    hook.Changed(&form);
    EXPECT_EQ(seen, std::vector<TControl*>{&form});
}
