// The clipboard as text, through the system's clipboard.
#pragma once
#include "Classes.h"

class TClipboard : public TPersistent {
public:
    AnsiString ClassName() const override { return "TClipboard"; }

    AnsiString GetAsText() const;
    void SetAsText(const AnsiString& value);
    Property<TClipboard, AnsiString, &TClipboard::GetAsText, &TClipboard::SetAsText> AsText{this};
};

// The program's one clipboard object.
TClipboard* Clipboard();
