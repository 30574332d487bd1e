// TIDLVAttachments: the attachment list of the mail editor. One row per
// attached file: its name and size, and the icon of its file type. The
// row's identifier is a running number, "," and the file's full path, so
// a file attached twice has two rows (and is attached twice).
//
//     Attachments = new TIDLVAttachments(LVAttach, "添付ファイル", [this](int n) { ... });
//     Attachments->SetAttachments(files);   // a stored mail's files
//     Attachments->AddFiles(path);          // file dialog, dropped files
//     Attachments->GetFiles(files);         // when the mail is stored
#pragma once
#include <functional>
#include <set>

#include "IDListView.h"

class TAddFileIcon;
class TExtension;
class TStrEdit;

class TIDLVAttachments : public TIDListView {
public:
    typedef std::function<void(int Count)> TCountChangeEvent;

    // The notification is told the number of rows at once (0) and after
    // every change of the list.
    TIDLVAttachments(TListView* AListView, const AnsiString& AItemName, TCountChangeEvent AOnCountChange);
    ~TIDLVAttachments() override;
    AnsiString ClassName() const override { return "TIDLVAttachments"; }

    // Removes every row and adds one per path, numbered from 0.
    void SetAttachments(TStrings* Paths);
    // Appends the row of one file and starts the icon update.
    void AddFiles(const AnsiString& Path);
    // Clears List and adds every row's path, in row order.
    void GetFiles(TStrings* List);
    // Splits an item identifier at its first ",".
    void SplitItemID(const AnsiString& ID, int& Number, AnsiString& Path);

    void ListViewChange(TObject* Sender, TListItem* Item, TItemChange Change) override;
    bool ConfirmDelete(bool Complete) override;
    void UpdateItemIcons() override;
    void ChangeID(const AnsiString& ID) override;
    void RenameID(const AnsiString& ID, const AnsiString& NewCaption) override;
    void RenameSubItemID(const AnsiString& ID, int SubItemIndex, const AnsiString& Text) override;
    void EnterID(const AnsiString& ID) override;
    bool DeleteID(const AnsiString& ID, bool Complete) override;

    // The extensions of the images in SmallImages and LargeImages, entry i
    // for image i.
    TStringList* SmallExtensions;
    TStringList* LargeExtensions;
    TStringList* SubItems;
    TExtension* Extension;
    TStrEdit* StrEdit;
    int Number = 0;
    TCountChangeEvent OnCountChange;

private:
    void appendRow(const AnsiString& Path);
    void notifyCount();
    // Icon loaders that have not run yet; cancelled when the list goes.
    std::set<TAddFileIcon*> loaders_;
};
