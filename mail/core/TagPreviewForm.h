// TTagPreview: a mail body expanded for each member of a group. The
// members are listed a page (100) at a time on the left; the body with
// the selected member's values in place of its tags shows on the right.
//
//     TTagPreview* preview = new TTagPreview(this, groupID, body);  // body in tag-identifier form
//     preview->ShowModal();
//     delete preview;
#pragma once
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FormsUI.h"
#include "ListViews.h"
#include "StdCtrls.h"

class TIDListView;
class TTagPreviewList;

class TTagPreview : public TForm {
public:
    TTagPreview(TComponent* AOwner, const AnsiString& AGroupID, const AnsiString& ABody);
    ~TTagPreview() override;
    AnsiString ClassName() const override { return "TTagPreview"; }

    static constexpr int PageSize = 100;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TimerButtonEnabledTimer(TObject* Sender);
    void aPrevExecute(TObject* Sender);
    void aNextExecute(TObject* Sender);
    void ButtonRefGroupClick(TObject* Sender);
    void ButtonCloseClick(TObject* Sender);

    // Shows the member's body in the rich text.
    void PreviewMember(const AnsiString& GroupID, int MemberID);
    // The page state: enables "前へ" and "次へ" and writes the page label.
    void PageChanged(int Total, int Size, int PageCount, int PageIndex, bool PrevEnabled, bool NextEnabled);
    // Shows the current page of the group and previews its first row.
    void ShowPage();

    TLabel* LabelInfo;
    TLabel* LabelGroup;
    TEdit* EDGroup;
    TButton* ButtonRefGroup;
    TLabel* LabelMembers;
    TListView* LVMembers;
    TButton* ButtonPrev;
    TButton* ButtonNext;
    TLabel* LabelPage;
    TLabel* LabelBody;
    TRichEdit* RichEdit;
    TButton* ButtonClose;
    TTimer* TimerButtonEnabled;

    AnsiString GroupID;
    AnsiString Body;
    int PageIndex = 0;
    TTagPreviewList* MemberList = nullptr;

private:
    bool prevEnabled_ = false;
    bool nextEnabled_ = false;
};
