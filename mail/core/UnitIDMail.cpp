/*
 * Implements TIDMail's recipient-text helpers: the group test looks only for "@", and address
 * lists are split by TTextEdit and joined with commas.
 */
#include "UnitIDMail.h"

#include "UnitTE.h"

bool TIDMail::IsGroupID(const AnsiString& Text) { return Text.Pos("@") == 0; }

void TIDMail::GetAddressList(const AnsiString& Text, TStrings* List) {
    TTextEdit te;
    te.SplitComma(Text, List);
}

AnsiString TIDMail::GetAddressText(TStrings* List) {
    AnsiString text;
    for (int i = 0; i < List->Count; ++i) {
        if (i > 0) text += ",";
        text += List->Strings[i];
    }
    return text;
}
