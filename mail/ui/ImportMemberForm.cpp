/*
 * Builds the four pages of the member import wizard, takes the target group from the group
 * chooser, and appends each record to that group's member table. The table is opened with the
 * first record and opened again whenever GroupID differs from the group it was opened for.
 */
#include "ImportMemberForm.h"

#include "MemberFields.h"
#include "SelectGroupForm.h"
#include "UnitQDB.h"
#include "UnitMM.h"
#include "UnitPersonalInfo.h"

TImportMember::TImportMember(TComponent* AOwner) : TCSVImport(AOwner) {
    Name = "ImportMember";
    Caption = "メンバーのインポート";
    MemberManager = new TMemberManager;
    PersonalInfo = new TPersonalInfo(this, "");
    SelectGroup = new TSelectGroup(this, ID_SELTARGET, false, true, false, false, "S_KX", "");
    // The page's 次へ(&N) keeps N: the chooser's new-group button takes G here.
    SelectGroup->ButtonNew->Caption = "新規作成(&G)";

    // The order of the AddStep calls is the page order, and the third page's identifier matches
    // the one the chooser was built with.
    StepList->AddStep("ID_FILENAME", "CSVファイルの選択",
                      "メンバーのデータがCSV形式で格納されているファイルを指定してください。", "", "次へ(&N)");
    StepList->AddStep("ID_SETFIELD", "取りこみフィールドの設定",
                      "CSVファイル内のフィールドを、Corvaneのメンバーのどのフィールドに割り当てるかを決定してください。",
                      "前へ(&P)", "次へ(&N)");
    StepList->AddStep("ID_SELTARGET", "インポート先グループの選択",
                      "メンバーをインポートする先のグループを選択してください。", "前へ(&P)", "次へ(&N)");
    StepList->AddStep("ID_STARTRECORD", "インポート開始行の設定",
                      "何行目からインポートするか、インポートの開始行を入力してください。", "前へ(&P)", "実行(&E)");

    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
}

TImportMember::~TImportMember() {
    BeforeDestruction();
    // The table is released before the member manager whose field definitions it was opened with.
    table_.reset();
    delete MemberManager;
}

bool TImportMember::SelectTargetProcedure() {
    // An empty result from CheckGroup means no group was chosen, and the wizard stays on the page.
    GroupID = SelectGroup->CheckGroup();
    return !GroupID.IsEmpty();
}

bool TImportMember::ImportRecord(TStrings* Values) {
    PersonalInfo->CompleteDispName(Values);
    // A Shift_JIS file keeps the codes it was written with: a character
    // coded twice is stored in the form typing and a UTF-8 file give.
    TMemberFields::UnifyCharacters(Values);
    // This happens, for example, when the user goes back and picks another group before running
    // again.
    if (!table_ || tableGroup_ != GroupID) {
        table_.reset(new TQuickDB(MemberManager->GetGroupFileName(GroupID), MemberManager->FieldDefs));
        tableGroup_ = GroupID;
    }
    // A negative index from AddRecord counts as a refused record.
    return table_->AddRecord(Values) >= 0;
}

void TImportMember::FormShow(TObject* Sender) { (void)Sender; }

void TImportMember::FormDestroy(TObject* Sender) { (void)Sender; }
