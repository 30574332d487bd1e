// The name=value pairs of one section, in insertion order. Names may repeat;
// the first pair of a name counts for reads and writes. Names are compared
// exactly.
#pragma once
#include "NameValue.h"

struct TNameValueNode {
    AnsiString Name;
    AnsiString Value;
    TNameValueNode* Next;
};

class TNameValueList : public TNameValue {
public:
    TNameValueList();
    ~TNameValueList() override;
    AnsiString ClassName() const override { return "TNameValueList"; }

    // Replaces the value of the first pair with that name, or appends a pair.
    void SetValue(const AnsiString& name, const AnsiString& value);
    // The value of the first pair with that name, or "". An empty name shows
    // a box and gives "".
    AnsiString GetValue(const AnsiString& name);
    // Clears lines and adds name=value for every pair in order.
    void GetLines(TStrings* lines);
    // Replaces all pairs by the pair lines of lines, in order (other lines
    // skipped, repeated names kept).
    void SetLines(TStrings* lines);
    // Appends the pair lines of lines after the pairs held.
    void AddLines(TStrings* lines);

private:
    TNameValueNode* Find(const AnsiString& name) const;
    void Append(const AnsiString& name, const AnsiString& value);
    void Clear();

    TNameValueNode* first_;
    TNameValueNode* end_;  // sentinel
};
