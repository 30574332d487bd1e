/*
 * Binds a TListView's events to virtual operations, and offers commands, sorting and persisted
 * column settings on top of them. Enter and double clicks run EnterSelectedItem, F2 runs
 * RenameSelectedItem and Delete runs DeleteSelectedItems; subclasses decide through the IsAllow
 * hooks and act in EnterItem, RenameItem and DeleteItem. Busy is set while deleting or selecting
 * all, and keys and double clicks are ignored meanwhile. Locked stops change events once
 * destruction has begun. A header click sorts with CustomSort, which hands the column to
 * ListViewCompare. The sort mode and the column widths are kept per name in the registry under
 * HKEY_CURRENT_USER.
 */
#include "ListViewEx.h"

#include <QPixmap>
#include <algorithm>
#include <cstdint>

#include "ControlWatch.h"
#include "Forms.h"
#include "InfoBox.h"
#include "InputStrQueryForm.h"
#include "Registry.h"
#include "StrEdit.h"
#include "SysUtils.h"

namespace {

bool allDigits(const AnsiString& s) {
    // Also false for an empty text, so a column given without a width gets -1; signs are not
    // accepted.
    if (s.IsEmpty()) return false;
    for (char c : s.std())
        if (c < '0' || c > '9') return false;
    return true;
}

// The text of an item in a sort column; a sub-item the item lacks is "".
AnsiString columnText(TListItem* item, int column) {
    // Column 0 is the caption; column n is sub-item n - 1.
    if (column == 0) return item->Caption;
    int sub = column - 1;
    if (sub < 0 || sub >= item->SubItems->Count) return AnsiString();
    return item->SubItems->Strings[sub];
}

}  // namespace

TListViewEx::TListViewEx(TListView* AListView, const AnsiString& AItemName)
    : ItemName(AItemName), ListView(AListView),
      watch_(new TControlWatch(AListView, [this] { ListView = nullptr; })) {
    ListView->OnChange = [this](TObject* s, TListItem* i, TItemChange c) { ListViewChangeEvent(s, i, c); };
    ListView->OnColumnClick = [this](TObject* s, TListColumn* c) { ListViewColumnClick(s, c); };
    ListView->OnDblClick = [this](TObject* s) { ListViewDblClick(s); };
    ListView->OnCompare = [this](TObject* s, TListItem* a, TListItem* b, int d, int& r) {
        ListViewCompare(s, a, b, d, r);
    };
    ListView->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { ListViewKeyDown(s, k, sh); };
    ListView->OnEditing = [this](TObject* s, TListItem* i, bool& a) { ListViewEditing(s, i, a); };
    ListView->OnSelectItem = [this](TObject* s, TListItem* i, bool sel) { ListViewSelectItem(s, i, sel); };
    ListView->OnCustomDrawItem = [this](TObject* s, TListItem* i, TCustomDrawState st, bool& d) {
        ListViewCustomDrawItem(s, i, st, d);
    };
    ListView->OnCustomDrawSubItem = [this](TObject* s, TListItem* i, int sub, TCustomDrawState st, bool& d) {
        ListViewCustomDrawSubItem(s, i, sub, st, d);
    };
    ListView->OnDrawItem = [this](TObject* s, TListItem* i, TRect r, TOwnerDrawState st) {
        ListViewDrawItem(s, i, r, st);
    };
    // Keeps the selection visible while the list view lacks focus.
    ListView->HideSelection = false;
    // The image lists have no owner and are deleted in the destructor.
    SmallImages = new TImageList(nullptr);
    SmallImages->Width = 16;
    SmallImages->Height = 16;
    LargeImages = new TImageList(nullptr);
    LargeImages->Width = 32;
    LargeImages->Height = 32;
    SortEnabled = true;
    Busy = false;
    Locked = false;
    SortModeKey = "\\Software\\Harbeck\\Common\\ListView\\SortMode\\";
    ColumnsKey = "\\Software\\Harbeck\\Common\\ListView\\Columns\\";
    // -1 means no sort column has been chosen yet; LoadSortMode and SetColumnSortImage test for
    // it.
    SortMode = -1;
    SortImage = -1;
}

TListViewEx::~TListViewEx() {
    // Set first, so any change event raised during teardown does not reach ListViewChange.
    Locked = true;
    if (ListView) {
        ListView->OnChange = nullptr;
        ListView->OnColumnClick = nullptr;
        ListView->OnDblClick = nullptr;
        ListView->OnCompare = nullptr;
        ListView->OnKeyDown = nullptr;
        ListView->OnEditing = nullptr;
        ListView->OnSelectItem = nullptr;
        ListView->OnCustomDrawItem = nullptr;
        ListView->OnCustomDrawSubItem = nullptr;
        ListView->OnDrawItem = nullptr;
    }
    delete watch_;
    delete SmallImages;
    delete LargeImages;
}

void TListViewEx::MustOverride(const char* Operation) {
    // Only shows the message; each base hook that calls it then returns its fixed default.
    InfoBox(AnsiString("TListViewEx::") + Operation + " この関数を継承する必要があります。");
}

// ---- The operations ----

void TListViewEx::ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) {
    (void)Sender;
    (void)Item;
    (void)Change;
}

void TListViewEx::ListViewCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, int Column, int& Compare) {
    (void)Sender;
    // A byte-wise std::string comparison, so "10" sorts before "9". The result is reduced to -1, 0
    // or 1.
    int c = columnText(Item1, Column).std().compare(columnText(Item2, Column).std());
    Compare = c == 0 ? 0 : (c > 0 ? 1 : -1);
}

void TListViewEx::ListViewCustomDrawItem(TObject* Sender, TListItem* Item, TCustomDrawState State,
                                         bool& DefaultDraw) {
    (void)Sender;
    (void)Item;
    (void)State;
    (void)DefaultDraw;
}

void TListViewEx::ListViewCustomDrawSubItem(TObject* Sender, TListItem* Item, int SubItem, TCustomDrawState State,
                                            bool& DefaultDraw) {
    (void)Sender;
    (void)Item;
    (void)SubItem;
    (void)State;
    (void)DefaultDraw;
}

void TListViewEx::ListViewDrawItem(TObject* Sender, TListItem* Item, TRect Rect, TOwnerDrawState State) {
    (void)Sender;
    (void)Item;
    (void)Rect;
    (void)State;
}

AnsiString TListViewEx::GetItemCaption(TListItem* Item) { return Item->Caption; }

void TListViewEx::SetItemCaption(TListItem* Item, const AnsiString& Text) { Item->Caption = Text; }

bool TListViewEx::IsAllowEnter(TListItem* Item) {
    (void)Item;
    MustOverride("IsAllowEnter");
    return false;
}

void TListViewEx::EnterItem(TListItem* Item) {
    (void)Item;
    MustOverride("EnterItem");
}

bool TListViewEx::IsAllowRename(TListItem* Item) {
    (void)Item;
    MustOverride("IsAllowRename");
    // Unlike the other base hooks, this one answers true after its message.
    return true;
}

bool TListViewEx::IsAllowItemCaption(const AnsiString& Text) {
    (void)Text;
    MustOverride("IsAllowItemCaption");
    return false;
}

void TListViewEx::RenameItem(TListItem* Item, const AnsiString& Text) {
    (void)Item;
    (void)Text;
    MustOverride("RenameItem");
}

void TListViewEx::RenameSubItem(TListItem* Item, int SubItemIndex, const AnsiString& Text) {
    (void)Item;
    (void)SubItemIndex;
    (void)Text;
    MustOverride("RenameSubItem");
}

bool TListViewEx::IsAllowDelete(TListItem* Item) {
    (void)Item;
    MustOverride("IsAllowDelete");
    return false;
}

bool TListViewEx::ConfirmDelete(bool Complete) {
    AnsiString text = "選択された" + ItemName +
                      (Complete ? "を完全に削除します。宜しいですか？" : "を削除します。宜しいですか？");
    // True only when Yes is chosen.
    return Application->MessageBox(text.c_str(), "削除確認", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TListViewEx::DeleteItem(TListItem* Item, bool Complete) {
    (void)Item;
    (void)Complete;
}

void TListViewEx::DeletedItems() {}

void TListViewEx::UpdateItemIcons() {}

void TListViewEx::AddIcons(TImageList* Images) {
    if (!Images) return;
    // Each icon is scaled to the small image size, ignoring its aspect ratio; only SmallImages
    // receives the icons.
    for (int i = 0; i < Images->Count; ++i) {
        QPixmap p = Images->Pixmap(i);
        if (p.size() != QSize(SmallImages->Width, SmallImages->Height))
            p = p.scaled(SmallImages->Width, SmallImages->Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        SmallImages->Add(p);
    }
}

// ---- Events of the list view ----

void TListViewEx::ListViewChangeEvent(TObject* Sender, TListItem* Item, TItemChange Change) {
    if (!Locked) ListViewChange(Sender, Item, Change);
}

void TListViewEx::ListViewColumnClick(TObject* Sender, TListColumn* Column) {
    (void)Sender;
    if (SortEnabled) SetSortMode(Column->Index);
}

void TListViewEx::ListViewDblClick(TObject* Sender) {
    (void)Sender;
    // Ignored while a deletion or select-all is running.
    if (!Busy) EnterSelectedItem();
}

void TListViewEx::ListViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    (void)Sender;
    if (Busy) return;
    if (Shift.Contains(ssCtrl) && Key == 'A') SelectAll();
    if (Key == VK_RETURN) {
        EnterSelectedItem();
        // Swallowed, so Enter goes no further once the item is entered.
        Key = 0;
    }
    if (Key == VK_F2) RenameSelectedItem();
    // Ignored during in-place caption editing, so there Delete acts on the text. With Shift held,
    // the delete is complete.
    if (Key == VK_DELETE && !ListView->IsEditing()) {
        DeleteSelectedItems(Shift.Contains(ssShift));
        Key = 0;
    }
}

void TListViewEx::ListViewEditing(TObject* Sender, TListItem* Item, bool& AllowEdit) {
    (void)Sender;
    AllowEdit = IsAllowRename(Item);
}

void TListViewEx::ListViewSelectItem(TObject* Sender, TListItem* Item, bool Selected) {
    (void)Sender;
    (void)Item;
    (void)Selected;
}

// ---- Commands ----

void TListViewEx::EnterSelectedItem() {
    TListItem* item = ListView->Selected;
    if (item && IsAllowEnter(item)) EnterItem(item);
}

void TListViewEx::RenameSelectedItem() {
    TListItem* item = ListView->Selected;
    if (!item || !IsAllowRename(item)) return;
    AnsiString text = GetItemCaption(item);
    AnsiString old = text;
    TInputStrQuery* dialog = new TInputStrQuery(Application);
    bool accepted = false;
    try {
        // An unchanged name brings a message and the dialog again, and so does a caption the
        // subclass refuses. Cancel ends the loop with nothing renamed.
        while (dialog->Execute(ItemName + "の名前の変更", "新しい" + ItemName + "の名前を入力してください", text,
                               true, true)) {
            if (text == old) {
                InfoBox("名前が変更されていません");
                continue;
            }
            if (!IsAllowItemCaption(text)) continue;
            accepted = true;
            break;
        }
    } catch (...) {
        // The dialog is deleted on an exception too, and the exception goes on.
        delete dialog;
        throw;
    }
    delete dialog;
    if (!accepted) return;
    // RenameItem runs before the caption is set, so the item still shows the old caption during
    // the call.
    RenameItem(item, text);
    SetItemCaption(item, text);
}

void TListViewEx::DeleteSelectedItems(bool Complete) {
    TListItem* selected = ListView->Selected;
    if (!selected) return;
    if (!IsAllowDelete(selected) || !ConfirmDelete(Complete)) return;
    Busy = true;
    TListItems* items = ListView->Items;
    items->BeginUpdate();
    // Walks backwards. The count is checked again on each pass because DeleteItem may remove items
    // and shrink the list.
    for (int i = items->Count - 1; i >= 0; --i) {
        if (i >= items->Count) continue;
        TListItem* item = items->Item[i];
        if (item->Selected) DeleteItem(item, Complete);
    }
    items->EndUpdate();
    // With owner data, no items are removed here; only DeleteItem and DeletedItems act.
    if (!ListView->OwnerData) {
        for (int i = items->Count - 1; i >= 0; --i)
            if (items->Item[i]->Selected) items->Delete(i);
    }
    DeletedItems();
    Busy = false;
}

void TListViewEx::SelectAll() {
    Busy = true;
    ListView->SelectAll();
    Busy = false;
}

void TListViewEx::SelectIndex(int Index) {
    int count = ListView->Items->Count;
    if (count == 0) return;
    // -1 stands for the first item. Any other index out of range, or an empty list, changes
    // nothing.
    if (Index == -1) Index = 0;
    if (Index < 0 || Index >= count) return;
    TListItem* item = ListView->Items->Item[Index];
    item->Selected = true;
    item->Focused = true;
    item->MakeVisible(false);
}

// ---- Columns and sorting ----

void TListViewEx::SetColumns(const AnsiString& ColumnText) {
    // ColumnText is "caption,width|caption,width|...". For example, "Name,100|Size" gives Name the
    // larger of its header width and 100, and gives Size a width of -1.
    TStrEdit edit;
    TStringList pieces;
    TStringList parts;
    edit.Split(ColumnText, "|", false, &pieces);
    ListView->Columns->Clear();
    for (int i = 0; i < pieces.Count; ++i) {
        edit.Split(pieces.Strings[i], ",", false, &parts);
        TListColumn* column = ListView->Columns->Add();
        column->Caption = parts.Strings[0];
        AnsiString width = parts.Count > 1 ? AnsiString(parts.Strings[1]) : AnsiString();
        if (!allDigits(width)) {
            column->Width = -1;
            continue;
        }
        // A width too narrow for the caption (Japanese text is wider than
        // the width was made for) grows to hold it whole: -2 sizes the
        // column to its header.
        column->Width = -2;
        // Reading Width back after -2 yields the header width that the control chose.
        column->Width = std::max<int>(column->Width, StrToInt(width));
    }
}

// Clears every header's image, then puts SortImage on the sort column if it exists; any exception
// is swallowed.
void TListViewEx::applySortImage() {
    try {
        TListColumns* columns = ListView->Columns;
        for (int i = 0; i < columns->Count; ++i) columns->Items[i]->ImageIndex = -1;
        if (SortMode >= 0 && SortMode < columns->Count) columns->Items[SortMode]->ImageIndex = SortImage;
    } catch (...) {
    }
}

void TListViewEx::SetSortMode(int Column) {
    SortMode = Column;
    ListView->CustomSort(nullptr, Column);
    // The header image is updated only once a sort image has been set.
    if (SortImage != -1) applySortImage();
}

void TListViewEx::SetColumnSortImage(int Image) {
    SortImage = Image;
    // The image is kept even when refused here, so a later SetSortMode shows it.
    if (SortMode == -1) {
        InfoBox("TListViewEx::SetColumnSortImage\nSortModeが設定されていない状態で、この関数を呼び出さないでください。");
        return;
    }
    applySortImage();
}

int TListViewEx::LoadSortMode(const AnsiString& Name, int Default) {
    try {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        // A stored value wins. Default is used only when nothing is stored and SortMode is still
        // -1; a mode set before the call is otherwise kept.
        if (reg.OpenKey(SortModeKey, true) && reg.ValueExists(Name)) SortMode = reg.ReadInteger(Name);
        if (SortMode == -1) SortMode = Default;
        reg.CloseKey();
        // Without SortEnabled the mode is only loaded and returned, not applied.
        if (SortEnabled) SetSortMode(SortMode);
    } catch (...) {
        InfoBox("TListViewEx::LoadSortMode データの読み込みに失敗");
        if (SortMode == -1) {
            SortMode = Default;
            if (SortEnabled) SetSortMode(SortMode);
        }
    }
    return SortMode;
}

void TListViewEx::SaveSortMode(const AnsiString& Name) {
    try {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        reg.OpenKey(SortModeKey, true);
        reg.WriteInteger(Name, SortMode);
        reg.CloseKey();
    } catch (...) {
        InfoBox("TListViewEx::SaveSortMode データの書き込みに失敗");
    }
}

void TListViewEx::LoadColumnsWidth(const AnsiString& Name) {
    try {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (reg.OpenKey(ColumnsKey, true) && reg.ValueExists(Name)) {
            unsigned char bytes[WidthCount * 4] = {};
            int n = reg.ReadBinaryData(Name, bytes, sizeof bytes);
            // Widths are four-byte little-endian values, and only whole values within the n bytes
            // read are taken. For example, bytes 100, 0, 0, 0 give 100. Slots beyond those left
            // their former values.
            for (int i = 0; i < WidthCount && (i + 1) * 4 <= n; ++i) {
                std::uint32_t v = bytes[i * 4] | (bytes[i * 4 + 1] << 8) | (bytes[i * 4 + 2] << 16) |
                                  (static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24);
                Widths[i] = static_cast<std::int32_t>(v);
            }
            TListColumns* columns = ListView->Columns;
            for (int i = 0; i < WidthCount; ++i) {
                // -1 ends the list, and widths beyond the existing columns are ignored.
                if (Widths[i] == -1 || i >= columns->Count) break;
                columns->Items[i]->Width = Widths[i];
            }
        }
        reg.CloseKey();
    } catch (...) {
        InfoBox("TListViewEx::LoadColumnsWidth データの読み込みに失敗");
    }
}

void TListViewEx::SaveColumnsWidth(const AnsiString& Name) {
    try {
        TListColumns* columns = ListView->Columns;
        // At most WidthCount - 1 widths are saved, so there is always room for the closing -1. For
        // example, three columns fill slots 0 to 2 and put -1 in slot 3.
        int n = std::min(columns->Count.Get(), WidthCount - 1);
        for (int i = 0; i < n; ++i) Widths[i] = columns->Items[i]->Width;
        Widths[n] = -1;
        unsigned char bytes[WidthCount * 4];
        for (int i = 0; i < WidthCount; ++i) {
            std::uint32_t v = static_cast<std::uint32_t>(Widths[i]);
            // Written little-endian, the same way LoadColumnsWidth reads the bytes back.
            for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
        }
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        reg.OpenKey(ColumnsKey, true);
        reg.WriteBinaryData(Name, bytes, sizeof bytes);
        reg.CloseKey();
    } catch (...) {
        InfoBox("TListViewEx::SaveColumnsWidth データの書き込みに失敗");
    }
}
