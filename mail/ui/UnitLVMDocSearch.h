// TLVMDocSearch: the hit list of the mail search. Enter opens the mail in
// the mail editor; Delete moves the mail to the trash.
#pragma once
#include "UnitLVMDocs.h"

class TLVMDocSearch : public TLVMDocuments {
public:
    TLVMDocSearch(TListView* AListView, const AnsiString& AItemName);
    AnsiString ClassName() const override { return "TLVMDocSearch"; }

    void EnterID(const AnsiString& ID) override;
    void ChangeID(const AnsiString& ID) override;
    bool DeleteID(const AnsiString& ID, bool Complete) override;
};
