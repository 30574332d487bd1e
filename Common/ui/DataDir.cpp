#include "DataDir.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FileHandle.h"
#include "FileIO.h"
#include "DialogButtons.h"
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
    winfs::File fa, fb;
    if (!fa.Open(a, winfs::File::ReadOnly) || !fb.Open(b, winfs::File::ReadOnly)) return false;
    const long long size = fa.Size();
    bool same = size >= 0 && fb.Size() == size;
    std::vector<char> ba(65536), bb(65536);
    for (long long at = 0; same && at < size;) {
        size_t n = static_cast<size_t>(std::min<long long>(static_cast<long long>(ba.size()), size - at));
        same = fa.ReadAt(ba.data(), n, at) && fb.ReadAt(bb.data(), n, at) &&
               std::equal(ba.begin(), ba.begin() + static_cast<long>(n), bb.begin());
        at += static_cast<long long>(n);
    }
    return same;
}

// Flushes a file to disk.
bool flushFile(const std::string& path) {
    winfs::File file;
    return file.Open(path, winfs::File::ReadOnly) && file.Sync();
}

// Anything of that name: file, folder or link (even a dangling one).
bool existsAny(const std::string& path) {
    winfs::FileStatus st;
    return winfs::LinkStatusOf(path, st);
}

// The entries of a folder but "." and "..", in the system's order.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names, entries;
    winfs::ListFolder(folder, names);
    for (const std::string& n : names)
        if (n != "." && n != "..") entries.push_back(n);
    return entries;
}

// Whether path is the folder base or lies below it (links resolved).
bool insideOf(const std::string& path, const std::string& base) {
    const std::string p = winfs::NativeResolvedPath(winfs::NativePath(path));
    const std::string b = winfs::NativeResolvedPath(winfs::NativePath(base));
    if (p.empty() || b.empty()) return false;
    const std::string ps = p + "/", bs = b + "/";
    return ps.compare(0, bs.size(), bs) == 0;
}

// Copies a file or a folder with all it holds to `to` (which must not
// exist): files flushed and compared with their sources, folders made
// with their source's permission bits and flushed. Links are followed;
// a link that leads nowhere, a special file or a folder inside itself
// fails. On failure `failed` names the entry (relative to the data
// folder) and what was made stays for the caller to remove.
bool copyTree(const std::string& from, const std::string& to, const std::string& name, std::string& failed,
              std::vector<std::pair<long long, long long>>& ancestors) {
    winfs::FileStatus st;
    if (!winfs::StatusOf(from, st)) {
        failed = name;
        return false;
    }
    if (st.isRegular) {
        if (winfs::CopyFile(from, to, true) && flushFile(to) && sameContents(from, to)) return true;
        failed = name;
        return false;
    }
    const std::pair<long long, long long> self(static_cast<long long>(st.device), static_cast<long long>(st.inode));
    if (!st.isFolder || std::find(ancestors.begin(), ancestors.end(), self) != ancestors.end() ||
        !winfs::MakeFolder(to, static_cast<int>(st.mode))) {
        failed = name;
        return false;
    }
    ancestors.push_back(self);
    bool ok = true;
    for (const std::string& entry : entriesOf(from)) {
        if (!copyTree(from + "/" + entry, to + "/" + entry, name + "/" + entry, failed, ancestors)) {
            ok = false;
            break;
        }
    }
    ancestors.pop_back();
    if (ok && !winfs::SyncFolder(to)) {
        failed = name;
        ok = false;
    }
    return ok;
}

// Whether the copy holds the source's entries with the same bytes (false
// with `failed` set when not).
bool sameTree(const std::string& from, const std::string& to, const std::string& name, std::string& failed) {
    winfs::FileStatus st;
    if (!winfs::StatusOf(from, st)) {
        failed = name;
        return false;
    }
    if (!st.isFolder) {
        if (sameContents(from, to)) return true;
        failed = name;
        return false;
    }
    std::vector<std::string> here = entriesOf(from), there = entriesOf(to);
    std::sort(here.begin(), here.end());
    std::sort(there.begin(), there.end());
    if (here != there) {
        failed = name;
        return false;
    }
    for (const std::string& entry : here)
        if (!sameTree(from + "/" + entry, to + "/" + entry, name + "/" + entry, failed)) return false;
    return true;
}

}  // namespace

TDataDir::TDataDir(TComponent* AOwner, const AnsiString& Text) : TForm(AOwner) {
    Name = "DataDir";
    ClientWidth = 619;
    ClientHeight = 155;

    PanelMain = NewPanel(this, this, "PanelMain");
    PanelMain->BevelOuter = bvRaised;
    PanelMain->SetBounds(0, 0, 529, 40);

    PanelRight = NewAlignedPanel(this, PanelMain, "PanelRight", alRight, 88);

    ButtonMove = NewButton(this, PanelRight, "ButtonMove", "移動(&M)", 4, 8, 75);
    ButtonMove->OnClick = [this](TObject* Sender) { ButtonMoveClick(Sender); };

    PanelLeft = NewPanel(this, PanelMain, "PanelLeft");
    PanelLeft->Align = alClient;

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
    // The whole tree goes: a destination inside it would be copied into
    // itself.
    if (insideOf(dst.std(), src.std())) {
        Application->MessageBox("移動先のフォルダがデータフォルダの中にあるため、移動を実行しません。", "",
                                MB_OK | MB_ICONINFORMATION);
        return "";
    }
    std::vector<std::string> names = entriesOf(src.std());

    // A folder that already holds any of the entries would end up with the
    // data of two folders mixed: refused before anything is copied.
    AnsiString present;
    for (const std::string& name : names)
        if (existsAny(dst.std() + name)) present += AnsiString("\n") + AnsiString(name);
    if (!present.IsEmpty()) {
        Application->MessageBox((AnsiString("移動先のフォルダには既にデータファイルがあるため、移動を実行しません。") + present).c_str(),
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    }

    if (Control) Control->Enabled = false;
    // Every file and subfolder is copied under a private name (a folder's
    // contents under their own names inside it), flushed and compared with
    // its source; only when the whole tree is there does each entry get its
    // own name. Any failure takes back everything made, so the destination
    // never holds a part of the data, and the source is never changed.
    const std::string suffix = ".moving-" + std::to_string(winfs::CurrentProcessId());
    std::vector<std::string> aside, renamed;
    std::string failed;
    for (const std::string& name : names) {
        const std::string to = dst.std() + "." + name + suffix;
        aside.push_back(to);
        std::vector<std::pair<long long, long long>> ancestors;
        if (!copyTree(src.std() + name, to, name, failed, ancestors)) break;
    }
    // The source as it is now: a file changed while it was copied fails.
    if (failed.empty()) {
        for (size_t i = 0; i < names.size() && failed.empty(); ++i)
            sameTree(src.std() + names[i], aside[i], names[i], failed);
    }
    if (failed.empty()) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (!winfs::Rename(aside[i], dst.std() + names[i], false)) {
                failed = names[i];
                break;
            }
            renamed.push_back(dst.std() + names[i]);
        }
    }
    if (!failed.empty()) {
        for (const std::string& path : aside) winfs::RemoveTree(path);
        for (const std::string& path : renamed) winfs::RemoveTree(path);
    }
    winfs::SyncFolder(dst.std());
    if (Control) Control->Enabled = true;

    if (!failed.empty()) {
        AnsiString text = AnsiString("データフォルダを移動できませんでした。コピーできなかったファイル: ") +
                          AnsiString(failed) +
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
