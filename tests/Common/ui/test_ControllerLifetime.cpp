// Every controller of the component library and the view it works on can
// be freed in either order: a view deleted first leaves its controller
// without it (nothing is written to the freed view when the controller
// goes), and a controller deleted first takes its events off the view.
// Under the sanitizers (scripts/test-sanitize.sh) a controller that wrote
// into its freed view fails here.
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

#include "FormsUI.h"
#include "IDListView.h"
#include "IDListViewer.h"
#include "IDTreeView.h"
#include "IDTreeViewer.h"
#include "LVParamEditor.h"
#include "ListViewEx.h"
#include "ListViewer.h"
#include "TreeViewEx.h"
#include "UiSupport.h"

namespace {

// One controller kind: makes the controller on a view of the form (with
// items or nodes in it), tells what view the controller holds now, and
// whether the view's events still point at a controller.
struct Kind {
    const char* name;
    std::function<TObject*(TForm* form, TComponent*& view)> make;
    std::function<TComponent*(TObject* controller)> viewOf;
    std::function<bool(TComponent* view)> hooked;
};

TListView* NewList(TForm* form) {
    auto* list = new TListView(form);
    list->Parent = form;
    list->ViewStyle = vsReport;
    list->Columns->Add()->Caption = "件名";
    return list;
}

TTreeView* NewTree(TForm* form) {
    auto* tree = new TTreeView(form);
    tree->Parent = form;
    return tree;
}

bool ListHooked(TComponent* view) {
    auto* list = static_cast<TListView*>(view);
    return list->OnChange || list->OnKeyDown || list->OnCompare || list->OnDblClick || list->OnDeletion;
}

bool TreeHooked(TComponent* view) {
    auto* tree = static_cast<TTreeView*>(view);
    return tree->OnChange || tree->OnKeyDown || tree->OnEdited || tree->OnDragDrop;
}

template <class C>
Kind ListKind(const char* name) {
    return {name,
            [](TForm* form, TComponent*& view) -> TObject* {
                TListView* list = NewList(form);
                view = list;
                auto* c = new C(list, "メール");
                if constexpr (std::is_base_of_v<TIDListView, C>) {
                    for (int i = 0; i < 20; ++i) c->AddItem("ID" + AnsiString(i), "件名" + AnsiString(i), nullptr);
                } else {
                    for (int i = 0; i < 20; ++i) list->Items->Add()->Caption = "件名" + AnsiString(i);
                }
                list->Items->Item[3]->Selected = true;
                return c;
            },
            [](TObject* c) -> TComponent* { return static_cast<C*>(c)->ListView; }, ListHooked};
}

// A tree controller whose hooks ask for nothing.
class QuietTree : public TTreeViewEx {
public:
    using TTreeViewEx::TTreeViewEx;
    void TreeViewChange(TObject*, TTreeNode*) override {}
};

template <class C>
Kind TreeKind(const char* name) {
    return {name,
            [](TForm* form, TComponent*& view) -> TObject* {
                TTreeView* tree = NewTree(form);
                view = tree;
                TObject* made;
                if constexpr (std::is_base_of_v<TIDTreeView, C>) {
                    auto* c = new C(tree, "フォルダ", "メール", "", "", false);
                    TTreeNode* root = tree->Items->AddChild(nullptr, "Root");
                    c->RegisterNewNode(root);
                    for (int i = 0; i < 20; ++i) c->RegisterNewNode(tree->Items->AddChild(root, "F" + AnsiString(i)));
                    made = c;
                } else {
                    auto* c = new C(tree, "フォルダ", "メール");
                    TTreeNode* root = tree->Items->AddChild(nullptr, "Root");
                    for (int i = 0; i < 20; ++i) tree->Items->AddChild(root, "F" + AnsiString(i));
                    made = c;
                }
                tree->Selected = tree->Items->Item[2];
                return made;
            },
            [](TObject* c) -> TComponent* { return static_cast<C*>(c)->TreeView; }, TreeHooked};
}

std::vector<Kind> Kinds() {
    return {ListKind<TListViewEx>("TListViewEx"),   ListKind<TListViewer>("TListViewer"),
            ListKind<TLVParamEditor>("TLVParamEditor"), ListKind<TIDListView>("TIDListView"),
            ListKind<TIDListViewer>("TIDListViewer"), TreeKind<QuietTree>("TTreeViewEx"),
            TreeKind<TIDTreeView>("TIDTreeView"),    TreeKind<TIDTreeViewer>("TIDTreeViewer")};
}

}  // namespace

TEST(ControllerLifetime, TheViewDeletedFirst) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        TForm form(nullptr);
        TComponent* view = nullptr;
        TObject* controller = k.make(&form, view);
        ASSERT_EQ(k.viewOf(controller), view);
        delete view;
        EXPECT_EQ(k.viewOf(controller), nullptr);
        delete controller;
    }
}

TEST(ControllerLifetime, TheFormDeletedFirst) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        auto* form = new TForm(nullptr);
        form->Show();
        TComponent* view = nullptr;
        TObject* controller = k.make(form, view);
        delete form;
        EXPECT_EQ(k.viewOf(controller), nullptr);
        delete controller;
    }
}

TEST(ControllerLifetime, TheControllerDeletedFirst) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        TForm form(nullptr);
        TComponent* view = nullptr;
        TObject* controller = k.make(&form, view);
        EXPECT_TRUE(k.hooked(view));
        delete controller;
        EXPECT_FALSE(k.hooked(view));
        delete view;  // no controller left to tell
    }
}
