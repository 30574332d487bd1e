// Helpers of the member and tag tests: a data folder of the mail program
// in a temporary folder, members made from a few values, and a group
// directory that answers from a small tree of its own.
#pragma once
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AccountSetFile.h"
#include "GroupDirectory.h"
#include "MainPaths.h"
#include "MemberFields.h"
#include "TestSupport.h"
#include "UnitDM.h"

// MainPaths on a temporary data folder (and a private registry) while it
// lives; DM stays unset unless a test makes one.
class DataFolder {
public:
    DataFolder() {
        env_.Set("CORVANE_REGISTRY_DIR", registry_.path());
        paths_.SetExePath(AnsiString(program_.path()));
        paths_.SetDataPath(AnsiString(data_.path()));
        saved_ = MainPaths;
        MainPaths = &paths_;
    }
    ~DataFolder() {
        MainPaths = saved_;
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // data folder + name
    std::string file(const std::string& name) const { return data_.file(name); }

private:
    TempDir data_;
    TempDir program_;
    TempDir registry_;
    TMainPaths paths_;
    TMainPaths* saved_ = nullptr;
    ScopedEnv env_;
};

// Writes the data folder's account list with one account, "main"
// (info@example.jp, 山田, server localhost), and gives its ID.
inline AnsiString WriteMainAccount(const DataFolder& data) {
    TAccountSetFile accounts;
    AccountParams p;
    p.Name = "main";
    p.FromAddress = "info@example.jp";
    p.FromName = "山田";
    p.SMTP = "localhost";
    const AnsiString account = accounts.AddAccount(p);
    accounts.SaveToFile(AnsiString(data.file("AccountList.dat")));
    return account;
}

// A settings module with the options a test sets, installed as DM while it
// lives (loaded from an empty data folder, its boxes cleared).
class TestDM {
public:
    TestDM() {
        dm_ = new TDM(nullptr);
        Dialogs().Clear();
        saved_ = DM;
        DM = dm_;
    }
    ~TestDM() {
        DM = saved_;
        delete dm_;
    }
    TDM* operator->() const { return dm_; }

private:
    TDM* dm_ = nullptr;
    TDM* saved_ = nullptr;
};

// 45 values, empty but for the fields given (field index -> value).
inline void MemberValues(TStrings* values, const std::map<int, const char*>& fields) {
    values->Clear();
    for (int i = 0; i < TMemberFields::Count; ++i) {
        auto it = fields.find(i);
        values->Add(it == fields.end() ? "" : it->second);
    }
}

// A group tree of its own: parent -> children in tree order; names by ID.
class TreeDirectory : public TGroupDirectory {
public:
    TreeDirectory() { SetGroupDirectory(this); }
    ~TreeDirectory() override { SetGroupDirectory(nullptr); }

    void GetTargetGroupIDs(const AnsiString& GroupID, bool SubGroup, TStrings* GroupIDs) override {
        GroupIDs->Clear();
        GroupIDs->Add(GroupID);
        if (SubGroup) addChildren(GroupID.std(), GroupIDs);
    }
    AnsiString GetGroupName(const AnsiString& GroupID) override {
        auto it = names.find(GroupID.std());
        return it == names.end() ? AnsiString() : AnsiString(it->second);
    }
    void EndEditMember(const AnsiString& GroupID, int MemberID) override {
        endedEdits.emplace_back(GroupID.std(), MemberID);
    }
    bool SelectGroup(const AnsiString& Prompt, AnsiString& GroupID, bool AllowCreate) override {
        pickers.push_back({Prompt.std(), GroupID.std(), AllowCreate});
        if (!pick) return false;
        GroupID = AnsiString(pick);
        return true;
    }

    std::map<std::string, std::vector<std::string>> children;
    std::map<std::string, std::string> names;
    std::vector<std::pair<std::string, int>> endedEdits;
    struct Picker {
        std::string prompt;
        std::string preselected;
        bool allowCreate;
    };
    std::vector<Picker> pickers;
    // The group the next pickers choose; none: they are cancelled.
    const char* pick = nullptr;

private:
    void addChildren(const std::string& parent, TStrings* list) {
        auto it = children.find(parent);
        if (it == children.end()) return;
        for (const std::string& child : it->second) {
            list->Add(AnsiString(child));
            addChildren(child, list);
        }
    }
};
