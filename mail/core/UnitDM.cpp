/*
 * Loads and saves the program-wide options held in the TDM module, driven by one table of key
 * names and kinds. For each key, FieldOf finds the member it lives in. LoadSettings reads the
 * values through a TSettingData pair of Envi.def and Envi.set, and SaveSettings writes them back
 * in the same order. The constructor loads and the destructor saves, and an Envi.set found
 * unreadable at load stops any save later in the run.
 */
#include "UnitDM.h"

#include <memory>

#include "Classes.h"
#include "Forms.h"
#include "InfoBox.h"
#include "ImgList.h"
#include "MainPaths.h"
#include "SettingData.h"
#include "SysUtils.h"

TDM* DM = nullptr;

namespace {

// Kind decides only how LoadSettings reads a key; saving goes by which pointer FieldOf set.
enum Kind { kText, kBool, kInt };

struct Key {
    const char* name;
    Kind kind;
};

// The keys in the order they are read and written.
const Key kKeys[] = {
    {"DefaultAccountID", kText}, {"StartSoundPath", kText}, {"PauseSoundPath", kText},
    {"EndSoundPath", kText},     {"AutoConnect", kBool},    {"SendedHangup", kBool},
    {"SendPastTimeMail", kBool}, {"StartSoundFlag", kBool}, {"PauseSoundFlag", kBool},
    {"EndSoundFlag", kBool},     {"SendOnce", kInt},        {"AutoKana", kInt},
    {"AutoPara", kInt},          {"LineCharCount", kInt},   {"IgnoreCaseTag", kInt},
    {"EndQuery", kInt},          {"HideMainWin", kBool},    {"OpenSendPost", kBool},
    {"RubiZen", kBool},          {"FontSize", kInt},
};

// Where each key lives in the module.
struct Fields {
    AnsiString* text = nullptr;
    bool* flag = nullptr;
    int* number = nullptr;
};

// Exactly one of the three pointers is set for each name in kKeys and none for any other name; a
// key added to kKeys must be added here too, as loading and saving dereference the pointer without
// a check.
Fields FieldOf(TDM* dm, const AnsiString& name) {
    Fields f;
    if (name == "DefaultAccountID") f.text = &dm->DefaultAccountID;
    else if (name == "StartSoundPath") f.text = &dm->StartSoundPath;
    else if (name == "PauseSoundPath") f.text = &dm->PauseSoundPath;
    else if (name == "EndSoundPath") f.text = &dm->EndSoundPath;
    else if (name == "AutoConnect") f.flag = &dm->AutoConnect;
    else if (name == "SendedHangup") f.flag = &dm->SendedHangup;
    else if (name == "SendPastTimeMail") f.flag = &dm->SendPastTimeMail;
    else if (name == "StartSoundFlag") f.flag = &dm->StartSoundFlag;
    else if (name == "PauseSoundFlag") f.flag = &dm->PauseSoundFlag;
    else if (name == "EndSoundFlag") f.flag = &dm->EndSoundFlag;
    else if (name == "HideMainWin") f.flag = &dm->HideMainWin;
    else if (name == "OpenSendPost") f.flag = &dm->OpenSendPost;
    else if (name == "RubiZen") f.flag = &dm->RubiZen;
    else if (name == "SendOnce") f.number = &dm->SendOnce;
    else if (name == "AutoKana") f.number = &dm->AutoKana;
    else if (name == "AutoPara") f.number = &dm->AutoPara;
    else if (name == "LineCharCount") f.number = &dm->LineCharCount;
    else if (name == "IgnoreCaseTag") f.number = &dm->IgnoreCaseTag;
    else if (name == "EndQuery") f.number = &dm->EndQuery;
    else if (name == "FontSize") f.number = &dm->FontSize;
    return f;
}

// Integer options edited with a check box are written as 0 or 1.
bool IsCheckOption(const AnsiString& name) {
    // These five ints are saved as 0 or 1, so a SendOnce of 5 is written as 1, while LineCharCount
    // and FontSize keep their number.
    return name == "SendOnce" || name == "AutoKana" || name == "AutoPara" || name == "IgnoreCaseTag" ||
           name == "EndQuery";
}



}  // namespace

TDM::TDM(TComponent* AOwner) : TComponent(AOwner) {
    ILDocList = new TImageList(this);
    ILDocList->Name = "ILDocList";
    ILMembers = new TImageList(this);
    ILMembers->Name = "ILMembers";
    DataModuleCreate(this);
}

TDM::~TDM() { DataModuleDestroy(this); }

void TDM::DataModuleCreate(TObject*) { LoadSettings(); }

void TDM::DataModuleDestroy(TObject*) { SaveSettings(); }

AnsiString TDM::GetSoundPath(const AnsiString& path) {
    // Pos gives 0 when no "/" occurs; without MainPaths the folder is empty and a bare name comes
    // back as it was.
    if (path.IsEmpty() || path.Pos("/") != 0) return path;
    AnsiString folder = MainPaths ? MainPaths->SoundPath : AnsiString();
    return folder + path;
}

bool TDM::LoadSettings() {
    AnsiString dataPath = MainPaths ? MainPaths->DataPath : AnsiString();
    // Without a data folder there is nowhere to keep the values: they are
    // read from and written to no file (never the current folder).
    DefaultSettingPath = dataPath.IsEmpty() ? AnsiString() : dataPath + "Envi.def";
    SettingPath = dataPath.IsEmpty() ? AnsiString() : dataPath + "Envi.set";
    valuesUnreadable_ = false;

    if (!SettingFileReadable(SettingPath)) {
        // The user's values stay on disk untouched; this run works from
        // the defaults and does not write over them.
        valuesUnreadable_ = true;
        InfoBox(AnsiString("設定ファイルを読み込めません。\r\n") + SettingPath +
               "\r\n既定の設定で起動します。このファイルは書き換えません。");
    }
    bool defaultsOk = FileExists(DefaultSettingPath) && SettingFileReadable(DefaultSettingPath);
    if (!defaultsOk)
        InfoBox(AnsiString("既定の設定ファイルを読み込めません。\r\n") + DefaultSettingPath);

    std::unique_ptr<TSettingData> data(new TSettingData(DefaultSettingPath, SettingPath, false));
    for (const Key& key : kKeys) {
        AnsiString name = key.name;
        Fields f = FieldOf(this, name);
        // Without a defaults file, a key the values lack keeps its built-in
        // value quietly (the missing file was reported once); otherwise the
        // pair reports a key neither file holds as it reads it.
        bool held = data->Holds(name);
        // Example: with Envi.def unusable and FontSize absent from Envi.set, FontSize stays 10.
        if (!held && !defaultsOk) continue;
        if (key.kind == kText) {
            *f.text = data->ReadString(name);
            continue;
        }
        int value = 0;
        try {
            // A value that is not a number raises EConvertError; the built-in value is kept, with
            // a message only when the pair holds the key.
            value = data->ReadInteger(name);
        } catch (const EConvertError&) {
            if (held)
                InfoBox(AnsiString("設定ファイルの ") + name + " の値が数値ではありません。既定の値を使います。");
            continue;
        }
        // Booleans are stored as numbers, and any nonzero value reads as true.
        if (f.flag) *f.flag = value != 0;
        else *f.number = value;
    }
    // A stored 1, for example, becomes 2.
    if (LineCharCount < MinLineCharCount) LineCharCount = MinLineCharCount;
    // Bare sound file names get the Sound folder in front here, so the fields hold full paths for
    // the run.
    StartSoundPath = GetSoundPath(StartSoundPath);
    PauseSoundPath = GetSoundPath(PauseSoundPath);
    EndSoundPath = GetSoundPath(EndSoundPath);
    // True only when Envi.set was readable and Envi.def existed and was readable.
    return !valuesUnreadable_ && defaultsOk;
}

bool TDM::SaveSettings() {
    // Nothing is written when Envi.set could not be read at load or there is no data folder.
    if (valuesUnreadable_) return false;
    if (SettingPath.IsEmpty()) return false;
    std::unique_ptr<TSettingData> data(new TSettingData(DefaultSettingPath, SettingPath));
    for (const Key& key : kKeys) {
        AnsiString name = key.name;
        Fields f = FieldOf(this, name);
        if (f.text) data->WriteString(name, *f.text);
        else if (f.flag) data->WriteInteger(name, *f.flag ? 1 : 0);
        else if (IsCheckOption(name)) data->WriteInteger(name, *f.number != 0 ? 1 : 0);
        else data->WriteInteger(name, *f.number);
    }
    return data->SaveNow();
}
