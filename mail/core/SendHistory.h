// The addresses already sent to within one send task, for the option that
// sends one mail per address. Addresses are compared in their normalised
// form (the part between "<" and ">" when there is one) without regard to
// letter case; the set is hashed, so a task of 100,000 recipients checks
// each in constant time.
#pragma once
#include <string>
#include <unordered_set>

#include "Classes.h"

class TMailEdit;

class TSendHistory : public TObject {
public:
    TSendHistory();
    ~TSendHistory() override;
    AnsiString ClassName() const override { return "TSendHistory"; }

    void Add(const AnsiString& address);
    bool Contains(const AnsiString& address);
    void Clear();
    int Count() const { return static_cast<int>(addresses_.size()); }

private:
    // The normalised address in the form the set compares.
    std::string Key(const AnsiString& address);

    TMailEdit* mailEdit_;
    std::unordered_set<std::string> addresses_;
};
