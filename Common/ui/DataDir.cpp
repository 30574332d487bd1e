#include "DataDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FileIO.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Registry.h"
#include "SelectFolder.h"
#include "SysUtils.h"

namespace {

const char* const wrongFolderText = "指定されているデータフォルダが間違っています。正しいデータフォルダを指定してください。";

// The open key of the value; an empty key is the root of HKEY_CURRENT_USER.
bool openKey(TRegistry& reg, const AnsiString& key) {
    reg.RootKey = HKEY_CURRENT_USER;
    return reg.OpenKey(key.IsEmpty() ? AnsiString("\\") : key, true);
}

AnsiString withSlash(const AnsiString& dir) {
    if (dir.IsEmpty() || dir[dir.Length()] != '/') return dir + "/";
    return dir;
}

// Whether two files hold the same bytes.
bool sameContents(const std::string& a, const std::string& b) {
    int fa = winfs::Open(a, O_RDONLY | O_CLOEXEC);
    if (fa < 0) return false;
    int fb = winfs::Open(b, O_RDONLY | O_CLOEXEC);
    if (fb < 0) {
        ::close(fa);
        return false;
    }
    struct stat sa, sb;
    bool same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
    std::vector<char> ba(65536), bb(65536);
    for (off_t at = 0; same && at < sa.st_size;) {
        size_t n = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(ba.size()), sa.st_size - at));
        same = winfs::ReadAt(fa, ba.data(), n, at) && winfs::ReadAt(fb, bb.data(), n, at) &&
               std::equal(ba.begin(), ba.begin() + static_cast<long>(n), bb.begin());
        at += static_cast<off_t>(n);
    }
    ::close(fa);
    ::close(fb);
    return same;
}

// Flushes a file to disk.
bool flushFile(const std::string& path) {
    int fd = winfs::Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Anything of that name: file, folder or link (even a dangling one).
bool existsAny(const std::string& path) {
    struct stat st;
    return winfs::LStat(path, st);
}

}  // namespace

TDataDir::TDataDir(TComponent* AOwner, const AnsiString& Text) : TForm(AOwner) {
    Name = "DataDir";
    ClientWidth = 619;
    ClientHeight = 155;

    PanelMain = new TPanel(this);
    PanelMain->Name = "PanelMain";
    PanelMain->Caption = "";
    PanelMain->SetBounds(0, 0, 529, 40);
    PanelMain->Parent = this;

    PanelRight = new TPanel(this);
    PanelRight->Name = "PanelRight";
    PanelRight->Caption = "";
    PanelRight->Width = 88;
    PanelRight->BevelOuter = bvNone;
    PanelRight->Align = alRight;
    PanelRight->Parent = PanelMain;

    ButtonMove = new TButton(this);
    ButtonMove->Name = "ButtonMove";
    ButtonMove->Caption = "移動(&M)";
    ButtonMove->SetBounds(4, 8, 75, 25);
    ButtonMove->Parent = PanelRight;
    ButtonMove->OnClick = [this](TObject* Sender) { ButtonMoveClick(Sender); };

    PanelLeft = new TPanel(this);
    PanelLeft->Name = "PanelLeft";
    PanelLeft->Caption = "";
    PanelLeft->BevelOuter = bvNone;
    PanelLeft->Align = alClient;
    PanelLeft->Parent = PanelMain;

    EDDataPath = new TEdit(this);
    EDDataPath->Name = "EDDataPath";
    EDDataPath->SetBounds(8, 10, 420, 21);
    EDDataPath->ReadOnly = true;
    EDDataPath->Color = clBtnFace;
    EDDataPath->Text = Text;
    EDDataPath->Parent = PanelLeft;
    PanelLeft->OnResize = [this](TObject* Sender) { PanelLeftResize(Sender); };
    PanelLeftResize(PanelLeft);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
}

TDataDir::~TDataDir() { BeforeDestruction(); }

void TDataDir::FormCreate(TObject* Sender) {
    (void)Sender;
    RegistryKey = GetRegistryKey();
    if (RegistryKey.IsEmpty())
        Application->MessageBox("TDataDir 内部エラー：データパスが設定されていません", "", MB_OK | MB_ICONEXCLAMATION);
}

void TDataDir::FormDestroy(TObject* Sender) {
    (void)Sender;
    if (PanelMain->Parent != this) PanelMain->Parent = this;
}

void TDataDir::SetPanelParent(TWinControl* Parent) {
    PanelMain->Align = alClient;
    if (Parent) PanelMain->Parent = Parent;
}

void TDataDir::PanelLeftResize(TObject* Sender) {
    (void)Sender;
    EDDataPath->Width = PanelLeft->Width - EDDataPath->Left - 4;
}

AnsiString TDataDir::GetRegistryKey() { return ""; }

void TDataDir::DataPathChanged(const AnsiString& NewDir) { (void)NewDir; }

AnsiString TDataDir::GetDataPath(const AnsiString& DefaultDir) {
    DoCreate();
    AnsiString dir = DefaultDir;
    TRegistry reg;
    if (openKey(reg, RegistryKey)) {
        if (reg.ValueExists("DataPath")) {
            AnsiString stored = reg.ReadString("DataPath");
            if (!stored.IsEmpty()) dir = stored;
        } else {
            reg.WriteString("DataPath", DefaultDir);
        }
        reg.CloseKey();
    }
    return withSlash(dir);
}

void TDataDir::SetDataPath(const AnsiString& Dir) {
    DoCreate();
    TRegistry reg;
    if (!openKey(reg, RegistryKey)) return;
    reg.WriteString("DataPath", withSlash(Dir));
    reg.CloseKey();
}

bool TDataDir::HasDataFiles(const AnsiString& Dir, const AnsiString& FileList) {
    TStringList names;
    names.CommaText = FileList;
    AnsiString dir = withSlash(Dir);
    for (int i = 0; i < names.Count; ++i)
        if (!FileExists(dir + AnsiString(names.Strings[i]))) return false;
    return true;
}

bool TDataDir::CheckDataPath(const AnsiString& DefaultDir, const AnsiString& FileList) {
    AnsiString dir = GetDataPath(DefaultDir);
    if (DirectoryExists(dir)) {
        if (HasDataFiles(dir, FileList)) return true;
        Application->MessageBox(wrongFolderText, "", MB_OK | MB_ICONINFORMATION);
    } else {
        Application->MessageBox((AnsiString("データフォルダが見つかりません: ") + dir + "\nデータフォルダを指定してください。").c_str(), "",
                                MB_OK | MB_ICONINFORMATION);
    }
    TSelectFolder chooser;
    for (;;) {
        const char* chosen = chooser.Execute(nullptr, "データフォルダの選択", "");
        if (!chosen) return false;
        AnsiString folder(chosen);
        if (DirectoryExists(folder) && HasDataFiles(folder, FileList)) {
            SetDataPath(folder);
            return true;
        }
        Application->MessageBox(wrongFolderText, "", MB_OK | MB_ICONINFORMATION);
    }
}

AnsiString TDataDir::MoveDataFolder(const AnsiString& Src, const AnsiString& Dst, TControl* Control) {
    TFileIO io;
    AnsiString src = io.IncludeTrailingBackslash(Src);
    AnsiString dst = io.IncludeTrailingBackslash(Dst);
    if (src == dst) {
        Application->MessageBox("移動元と移動先が同じため、移動を実行しません。", "", MB_OK | MB_ICONINFORMATION);
        return "";
    }
    TStringList names;
    io.GetFileList(src + "*.*", &names);

    // A folder that already holds any of the files would end up with the
    // data of two folders mixed: refused before anything is copied.
    AnsiString present;
    for (int i = 0; i < names.Count; ++i)
        if (existsAny(dst.std() + AnsiString(names.Strings[i]).std())) present += AnsiString("\n") + AnsiString(names.Strings[i]);
    if (!present.IsEmpty()) {
        Application->MessageBox((AnsiString("移動先のフォルダには既にデータファイルがあるため、移動を実行しません。") + present).c_str(),
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    }

    if (Control) Control->Enabled = false;
    // Each file is copied under a private name, flushed, compared with its
    // source and only then given its own name; any failure takes back
    // every copy made, so the destination never holds a part of the data.
    std::vector<std::string> done;
    AnsiString failed;
    std::string suffix = ".moving-" + std::to_string(::getpid());
    for (int i = 0; i < names.Count && failed.IsEmpty(); ++i) {
        std::string from = src.std() + AnsiString(names.Strings[i]).std();
        std::string to = dst.std() + AnsiString(names.Strings[i]).std();
        std::string aside = dst.std() + "." + AnsiString(names.Strings[i]).std() + suffix;
        bool ok = winfs::CopyFile(from, aside, true) && flushFile(aside) && sameContents(from, aside) &&
                  winfs::Rename(aside, to, false);
        if (!ok) {
            winfs::RemoveFile(aside);
            failed = AnsiString(names.Strings[i]);
        } else {
            done.push_back(to);
        }
    }
    if (failed.IsEmpty()) {
        for (const std::string& to : done) {
            std::string from = src.std() + to.substr(dst.Length());
            if (!sameContents(from, to)) {
                failed = AnsiString(to.substr(dst.Length()));
                break;
            }
        }
    }
    if (!failed.IsEmpty())
        for (const std::string& to : done) winfs::RemoveFile(to);
    if (Control) Control->Enabled = true;

    if (!failed.IsEmpty()) {
        AnsiString text = AnsiString("データフォルダを移動できませんでした。コピーできなかったファイル: ") + failed +
                          "\n移動先にコピーしたファイルは削除しました。データフォルダは変更されていません。";
        Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION);
        return "";
    }
    Application->MessageBox((dst + "\nへのデータフォルダの移動が完了しました。").c_str(), "移動完了", MB_OK | MB_ICONINFORMATION);
    return dst;
}

void TDataDir::ButtonMoveClick(TObject* Sender) {
    (void)Sender;
    TSelectFolder chooser;
    const char* chosen = chooser.Execute(nullptr, "フォルダの選択", "");
    if (!chosen) return;
    AnsiString folder(chosen);
    if (!DirectoryExists(folder)) return;
    AnsiString moved = MoveDataFolder(EDDataPath->Text, folder, ButtonMove);
    if (moved.IsEmpty()) return;
    EDDataPath->Text = moved;
    SetDataPath(moved);
    DataPathChanged(moved);
}
