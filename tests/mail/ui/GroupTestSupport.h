// Helpers of the group tree and group manager tests: a data folder that
// starts from the shipped default data, accounts, members, the group
// editor and the rename dialog answered as a user answers them.
#pragma once
#include <QCoreApplication>
#include <QMouseEvent>
#include <QString>
#include <string>
#include <sys/stat.h>

#include "../../Common/ui/DialogTestSupport.h"
#include "../core/MemberTestSupport.h"
#include "AccountSetFile.h"
#include "FileDescriptors.h"
#include "FileSystem.h"
#include "IDTVGroup.h"
#include "InputStrQueryForm.h"
#include "SysDateTime.h"
#include "UnitEG.h"
#include "UiSupport.h"
#include "UnitMM.h"

const std::string kDefaultData = std::string(CORVANE_SOURCE_DIR) + "/data/default/";

// A data folder holding the shipped group tree ("Corvane" alone); the
// clock stands at 2026-12-14 10:00:00, so new groups are
// N_20261214100000, N_20261214100001...
class GroupData {
public:
    GroupData() {
        WriteFile(data.file("GTree.tv"), ReadFile(kDefaultData + "GTree.tv"));
        WriteFile(data.file("GParams.dat"), ReadFile(kDefaultData + "GParams.dat"));
        const TDateTime t = EncodeDate(2026, 12, 14) + EncodeTime(10, 0, 0, 0);
        SetNowSource([t] { return t; });
        Dialogs().Clear();
    }
    ~GroupData() { SetNowSource(nullptr); }

    std::string file(const std::string& name) const { return data.file(name); }
    std::string read(const std::string& name) const { return ReadFile(data.file(name)); }
    bool exists(const std::string& name) const {
        struct stat st {};
        return winfs::Stat(data.file(name), st);
    }
    // Two accounts in AccountList.dat; their identifiers.
    void addAccounts() {
        TAccountSetFile accounts;
        AccountParams a;
        a.Name = "本社";
        a.FromAddress = "honsha@example.jp";
        account1 = accounts.AddAccount(a).std();
        a.Name = "支店";
        a.FromAddress = "shiten@example.jp";
        account2 = accounts.AddAccount(a).std();
        accounts.SaveToFile(AnsiString(data.file("AccountList.dat")));
    }
    // A member in a group's table (its member table is made when missing).
    int addMember(const std::string& group, const char* name, const char* mail) {
        TStringList values;
        MemberValues(&values, {{TMemberFields::DispName, name}, {TMemberFields::Mail1, mail}});
        TMemberManager members;
        return members.AddMember(AnsiString(group), &values);
    }

    DataFolder data;
    std::string account1, account2;
};

inline QString U(const char16_t* text) { return QString::fromUtf16(text); }

// A left click in the middle of a control, as the mouse gives it.
inline void ClickControl(TControl* control) {
    QWidget* w = control->Widget();
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// The next group editor: the name typed over what it shows, the account
// of that combo position chosen (-1: left as shown), then Enter.
inline void AnswerGroupEditor(const QString& name, int account = -1) {
    Dialogs().AnswerModal([name, account](TForm* f) {
        auto* dlg = static_cast<TEditGroup*>(f);
        dlg->EDGroupName->Text = "";
        TypeText(dlg->EDGroupName, name);
        if (account >= 0) dlg->CBAccount->ItemIndex = account;
        PressEnter(dlg->EDGroupName);
        return int(mrNone);
    });
}

// The next one-line input dialog: the text typed over what it shows, then
// Enter.
inline void AnswerInput(const QString& text) {
    Dialogs().AnswerModal([text](TForm* f) {
        auto* dlg = static_cast<TInputStrQuery*>(f);
        dlg->Edit->Text = "";
        TypeText(dlg->Edit, text);
        PressEnter(dlg->Edit);
        return int(mrNone);
    });
}


// Root(営業部(東京) 総務部) in the data folder, made as a user makes them.
inline void MakeGroups(GroupData& data) {
    TForm holder(nullptr);
    TTreeView* tree = new TTreeView(&holder);
    tree->Parent = &holder;
    TIDTVGroup groups(tree, "グループ", "メンバー", AnsiString(data.file("GTree.tv")), AnsiString(data.file("GParams.dat")),
                      true);
    AnswerGroupEditor(U(u"営業部"));
    groups.NewGroup();
    AnswerGroupEditor(U(u"東京"));
    groups.NewGroup();
    groups.SelectID("S_KX");
    AnswerGroupEditor(U(u"総務部"));
    groups.NewGroup();
    Dialogs().Clear();
}
