// TStringListEx: a string list that sorts by plain byte comparison in
// descending order, so that a folder comes after every path that begins
// with it ("/app/sub/" before "/app/").
#pragma once
#include "Classes.h"

class TStringListEx : public TStringList {
public:
    AnsiString ClassName() const override { return "TStringListEx"; }
    void SortDescending();
};
