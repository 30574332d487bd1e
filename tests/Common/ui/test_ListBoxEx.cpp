/*
 * Tests the TListBoxEx helpers on a multi-select list box of four items. The helpers cover
 * selection queries, selecting all or none, and moving the selected items up or down one place. An
 * optional companion string list, ids, is reordered in step with the box. SetUp builds the box on
 * a form; select() replaces the selection, and selected() and items() read the state back for
 * comparison.
 */
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "FormsUI.h"
#include "ListBoxEx.h"
#include "StdCtrls.h"

namespace {

class ListBoxExTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The form is passed as owner and set as parent, so the box lives inside the form for the
        // whole test.
        box = new TListBox(&form);
        box->MultiSelect = true;
        box->Parent = &form;
        for (const char* s : {"0", "1", "2", "3"}) box->Items->Add(s);
        // Line i of ids pairs with item i of the box, which is how the tests can see whether the
        // companion moved in step.
        for (const char* s : {"id0", "id1", "id2", "id3"}) ids.Add(s);
    }
    void select(std::initializer_list<int> indexes) {
        // Clearing first makes select() replace the selection rather than add to it.
        ex.SelectAll(box, false);
        for (int i : indexes) box->Selected[i] = true;
    }
    std::vector<int> selected() {
        std::vector<int> r;
        for (int i = 0; i < box->Items->Count; ++i)
            if (box->Selected[i]) r.push_back(i);
        return r;
    }
    std::vector<std::string> items() { return LinesOf(box->Items); }

    TForm form{nullptr};
    TListBox* box = nullptr;
    TStringList ids;
    TListBoxEx ex;
};

}  // namespace

TEST_F(ListBoxExTest, SelectionQueries) {
    EXPECT_EQ(ex.GetSelCount(box), 0);
    EXPECT_FALSE(ex.IsSelected(box));
    // With nothing selected, both index queries return -1.
    EXPECT_EQ(ex.FirstSelectedIndex(box), -1);
    EXPECT_EQ(ex.LastSelectedIndex(box), -1);
    select({1, 3});
    EXPECT_EQ(ex.GetSelCount(box), 2);
    EXPECT_TRUE(ex.IsSelected(box));
    EXPECT_EQ(ex.FirstSelectedIndex(box), 1);
    EXPECT_EQ(ex.LastSelectedIndex(box), 3);
    TStringList out;
    out.Add("already");
    // The selected texts are added after the lines already in out, in index order.
    ex.GetSelectedStrings(box, &out);
    EXPECT_EQ(LinesOf(&out), (std::vector<std::string>{"already", "1", "3"}));
    ex.SelectAll(box, true);
    EXPECT_EQ(ex.GetSelCount(box), 4);
    ex.SelectAll(box, false);
    EXPECT_EQ(ex.GetSelCount(box), 0);
}

TEST_F(ListBoxExTest, MoveUpMovesTheSelectedBlockWithItsCompanion) {
    select({1, 2});
    ex.MoveUp(box, &ids);
    EXPECT_EQ(items(), (std::vector<std::string>{"1", "2", "0", "3"}));
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{"id1", "id2", "id0", "id3"}));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    // At the top: nothing moves.
    ex.MoveUp(box, &ids);
    EXPECT_EQ(items(), (std::vector<std::string>{"1", "2", "0", "3"}));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    // Scattered items each move one place.
    select({1, 3});
    // Trace from 1,2,0,3 with items 1 and 3 selected: "2" swaps with "1", then "3" swaps with "0".
    // The result is 2,1,3,0, and the selection follows to indexes 0 and 2. A null companion moves
    // only the box.
    ex.MoveUp(box, nullptr);
    EXPECT_EQ(items(), (std::vector<std::string>{"2", "1", "3", "0"}));
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
}

TEST_F(ListBoxExTest, MoveDownIsTheMirrorImage) {
    select({1, 2});
    ex.MoveDown(box, &ids);
    EXPECT_EQ(items(), (std::vector<std::string>{"0", "3", "1", "2"}));
    EXPECT_EQ(LinesOf(&ids), (std::vector<std::string>{"id0", "id3", "id1", "id2"}));
    EXPECT_EQ(selected(), (std::vector<int>{2, 3}));
    ex.MoveDown(box, &ids);  // at the bottom
    EXPECT_EQ(items(), (std::vector<std::string>{"0", "3", "1", "2"}));
    // With an empty selection, both moves leave the box unchanged.
    select({});
    ex.MoveDown(box, &ids);
    ex.MoveUp(box, &ids);
    EXPECT_EQ(items(), (std::vector<std::string>{"0", "3", "1", "2"}));
}

TEST_F(ListBoxExTest, AnItemTheCompanionCannotFollowStaysAndTheRestMove) {
    TStringList shortIds;
    shortIds.Add("id0");
    shortIds.Add("id1");
    shortIds.Add("id2");  // no line for item 3
    select({2, 3});
    // Item 3 has no partner line, so it stays where it is, while item 2 swaps with item 1 together
    // with id2 and id1. The selection ends at indexes 1 and 3.
    ex.MoveUp(box, &shortIds);
    // Item 2 moved with its line; item 3 could not, and both lists stay in step.
    EXPECT_EQ(items(), (std::vector<std::string>{"0", "2", "1", "3"}));
    EXPECT_EQ(LinesOf(&shortIds), (std::vector<std::string>{"id0", "id2", "id1"}));
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
}
