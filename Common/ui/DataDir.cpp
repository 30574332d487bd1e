#include "DataDir.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileHandle.h"
#include "FileIO.h"
#include "DialogButtons.h"
#include "ErrorText.h"
#include "FileSystem.h"
#include "Forms.h"
#include "Registry.h"
#include "SelectFolder.h"
#include "SysUtils.h"

namespace {

// A move under way: the registry value (beside "DataPath") naming its
// destination, and the private folder it makes there: the copies below
// stagingCopies, and the list of the entries they become.
const char* const movingValue = "DataPathMoving";
const char* const stagingName = ".datadir-move";
const char* const stagingCopies = "copies";
const char* const stagingList = "entries";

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

// The list of a move's entries: each name followed by a NUL (no name
// holds one), written aside and renamed in.
bool writeNameList(const std::string& staging, const std::vector<std::string>& names) {
    std::string data;
    for (const std::string& name : names) data += name + '\0';
    return winfs::ReplaceFileContents(staging + "/" + stagingList, data) && winfs::SyncFolder(staging);
}

// Whether a name is one entry of a folder: not empty, not "." or "..",
// no "/" and no control byte. Only such names are moved, and only such
// names of a move's list are acted on: joined to the destination, any
// other could reach outside it.
bool plainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// False when there is no whole list (the move never got that far). A name
// that is no plain name (a damaged list) is left out.
bool readNameList(const std::string& staging, std::vector<std::string>& names) {
    names.clear();
    std::string data;
    if (!winfs::ReadWholeFile(staging + "/" + stagingList, data)) return false;
    size_t start = 0;
    for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1) {
        std::string name = data.substr(start, end - start);
        if (plainName(name)) names.push_back(std::move(name));
    }
    return start == data.size();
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

AnsiString TDataDir::GetLockFileName() { return ""; }

AnsiString TDataDir::GetMovedFileName() { return ""; }

namespace {

// The data folders' locks this process holds, for as long as it runs.
std::vector<std::unique_ptr<winfs::ExclusiveFileLock>>& heldFolders() {
    static std::vector<std::unique_ptr<winfs::ExclusiveFileLock>> held;
    return held;
}

// The held lock of the file at path, or end.
std::vector<std::unique_ptr<winfs::ExclusiveFileLock>>::iterator heldLockOf(const std::string& path) {
    auto& held = heldFolders();
    winfs::FileStatus st;
    if (!winfs::StatusOf(path, st)) return held.end();
    return std::find_if(held.begin(), held.end(),
                        [&](const std::unique_ptr<winfs::ExclusiveFileLock>& l) { return l->Identity().SameFile(st); });
}

}  // namespace

AnsiString TDataDir::LockFilePath(const AnsiString& Dir) { return withSlash(Dir) + GetLockFileName(); }

bool TDataDir::IsMovedAway(const AnsiString& Dir, AnsiString& To) {
    To = "";
    const AnsiString name = GetMovedFileName();
    if (name.IsEmpty()) return false;
    const std::string path = (withSlash(Dir) + name).std();
    if (!existsAny(path)) return false;
    // The folder's path and a line end; a marker that cannot be read still
    // marks the folder.
    std::string bytes;
    if (winfs::ReadWholeFile(path, bytes)) To = AnsiString(bytes.substr(0, bytes.find_first_of("\r\n")));
    return true;
}

bool TDataDir::removeMarkerNaming(const AnsiString& Dir, const AnsiString& To) {
    AnsiString named;
    if (!IsMovedAway(Dir, named) || named.IsEmpty() || withSlash(named) != withSlash(To)) return true;
    return winfs::RemoveFile((withSlash(Dir) + GetMovedFileName()).std()) && winfs::SyncFolder(Dir.std());
}

TDataDir::TFolderClaim TDataDir::ClaimFolder(const AnsiString& Dir, AnsiString& Reason) {
    Reason = "";
    if (GetLockFileName().IsEmpty()) return fcHeld;
    const std::string path = LockFilePath(Dir).std();
    if (heldLockOf(path) != heldFolders().end()) return fcHeld;
    std::unique_ptr<winfs::ExclusiveFileLock> lock(new winfs::ExclusiveFileLock);
    const winfs::ExclusiveFileLock::Result result = lock->Take(path);
    if (result == winfs::ExclusiveFileLock::Taken) {
        heldFolders().push_back(std::move(lock));
        return fcHeld;
    }
    Reason = AnsiString(winerr::Text(lock->Error()));
    if (result == winfs::ExclusiveFileLock::InUse) return fcInUse;
    if (result == winfs::ExclusiveFileLock::NoLocks) return fcNoLocks;
    return fcFailed;
}

void TDataDir::ReleaseFolder(const AnsiString& Dir, bool RemoveFile) {
    if (GetLockFileName().IsEmpty()) return;
    const std::string path = LockFilePath(Dir).std();
    auto it = heldLockOf(path);
    if (it == heldFolders().end()) return;
    if (RemoveFile) winfs::RemoveFile(path);
    heldFolders().erase(it);
}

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
    bool finishesMove = false;
    {
        TRegistry reg;
        if (!openKey(reg, RegistryKey)) return;
        reg.WriteString("DataPath", withSlash(Dir));
        finishesMove = reg.ValueExists(movingValue) && withSlash(reg.ReadString(movingValue)) == withSlash(Dir);
        reg.CloseKey();
    }
    // A move to this folder is done once the folder is the data folder:
    // its private folder and record go.
    if (finishesMove) RemoveUnfinishedMove();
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
    // What a move that never ended left in its destination goes first.
    if (!RemoveUnfinishedMove()) {
        Application->MessageBox((AnsiString("前回中断したデータフォルダの移動で作られたファイルを削除できないため、移動を実行しません。\n") +
                                 pendingMove())
                                    .c_str(),
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    }
    std::vector<std::string> names = entriesOf(src.std());
    // The lock file stays with its folder, and so does a marker of a move
    // away from it.
    const std::string lockName = GetLockFileName().std();
    if (!lockName.empty()) names.erase(std::remove(names.begin(), names.end(), lockName), names.end());
    const std::string movedName = GetMovedFileName().std();
    if (!movedName.empty()) names.erase(std::remove(names.begin(), names.end(), movedName), names.end());
    // The list of the move holds plain names only (see plainName): an entry
    // named otherwise could not be taken back.
    for (const std::string& name : names) {
        if (plainName(name)) continue;
        Application->MessageBox((AnsiString("データフォルダに移動できない名前のファイルがあるため、移動を実行しません。\n") +
                                 AnsiString(name))
                                    .c_str(),
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    }

    // A folder that already holds any of the entries would end up with the
    // data of two folders mixed: refused before anything is copied.
    AnsiString present;
    for (const std::string& name : names)
        if (existsAny(dst.std() + name)) present += AnsiString("\n") + AnsiString(name);
    if (existsAny(dst.std() + stagingName)) present += AnsiString("\n") + stagingName;
    if (!present.IsEmpty()) {
        Application->MessageBox((AnsiString("移動先のフォルダには既にデータファイルがあるため、移動を実行しません。") + present).c_str(),
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    }

    // No other program may start on the copies: the destination's lock is
    // this program's from here on, and stays so once the move is done.
    AnsiString reason;
    switch (ClaimFolder(dst, reason)) {
    case fcInUse:
        Application->MessageBox(
            (AnsiString("移動先のフォルダは別のプログラムが使用中のため、移動を実行しません。\n") + dst).c_str(), "",
            MB_OK | MB_ICONINFORMATION);
        return "";
    case fcFailed:
        Application->MessageBox((AnsiString("移動先のフォルダにロックファイルを作成できないため、移動を実行しません。\n") +
                                 LockFilePath(dst) + " (" + reason + ")")
                                    .c_str(),
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    case fcHeld:
    case fcNoLocks: break;
    }

    // The move is recorded before anything is made in the destination:
    // whatever happens to this process from here on, the next start (or
    // the next move) finds the record and takes the destination back to
    // what it held, unless the data folder was switched to it.
    if (!writeMoveRecord(dst)) {
        ReleaseFolder(dst, true);
        Application->MessageBox("データフォルダを移動できませんでした。移動の記録をレジストリに書き込めません。\n"
                                "データフォルダは変更されていません。",
                                "", MB_OK | MB_ICONINFORMATION);
        return "";
    }

    if (Control) Control->Enabled = false;
    // Every file and subfolder is copied into a private folder of the
    // destination, flushed and compared with its source; then the list of
    // entries is written there, and only then does each entry move out to
    // its own name. A failure, or a kill at any point, is undone through
    // the record (RemoveUnfinishedMove), so the destination ends with all
    // of the data under its names or none of it. The source is never
    // changed.
    const std::string staging = dst.std() + stagingName;
    const std::string copies = staging + "/" + stagingCopies;
    std::string failed;
    if (!winfs::MakeFolder(staging, 0700) || !winfs::MakeFolder(copies, 0700)) failed = stagingName;
    for (size_t i = 0; i < names.size() && failed.empty(); ++i) {
        std::vector<std::pair<long long, long long>> ancestors;
        copyTree(src.std() + names[i], copies + "/" + names[i], names[i], failed, ancestors);
    }
    // The source as it is now: a file changed while it was copied fails.
    for (size_t i = 0; i < names.size() && failed.empty(); ++i)
        sameTree(src.std() + names[i], copies + "/" + names[i], names[i], failed);
    if (failed.empty() && !(winfs::SyncFolder(copies) && writeNameList(staging, names))) failed = stagingName;
    for (size_t i = 0; i < names.size() && failed.empty(); ++i)
        if (!winfs::Rename(copies + "/" + names[i], dst.std() + names[i], false)) failed = names[i];
    if (failed.empty() && !winfs::SyncFolder(dst.std())) failed = stagingName;
    // Only now, with the whole data in the destination, is the source
    // marked as the old copy (a program started on it learns where the
    // data went); a marker the destination held goes, as the folder holds
    // the data again. Both folders are this program's meanwhile.
    if (failed.empty() && !movedName.empty()) {
        if (!winfs::ReplaceFileContents(src.std() + movedName, dst.std() + "\r\n") || !winfs::SyncFolder(src.std()))
            failed = movedName;
        else if (existsAny(dst.std() + movedName) &&
                 !(winfs::RemoveFile(dst.std() + movedName) && winfs::SyncFolder(dst.std())))
            failed = movedName;
    }
    if (!failed.empty()) {
        removeMarkerNaming(src, dst);
        RemoveUnfinishedMove();
    }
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

AnsiString TDataDir::pendingMove() {
    try {
        TRegistry reg;
        if (!openKey(reg, RegistryKey) || !reg.ValueExists(movingValue)) return "";
        return reg.ReadString(movingValue);
    } catch (const Exception&) {
        return "";
    }
}

bool TDataDir::writeMoveRecord(const AnsiString& Dst) {
    try {
        TRegistry reg;
        if (!openKey(reg, RegistryKey)) return false;
        reg.WriteString(movingValue, Dst);
        reg.CloseKey();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool TDataDir::RemoveUnfinishedMove() {
    DoCreate();
    AnsiString dst, current;
    try {
        TRegistry reg;
        if (!openKey(reg, RegistryKey) || !reg.ValueExists(movingValue)) return true;
        dst = reg.ReadString(movingValue);
        if (reg.ValueExists("DataPath")) current = reg.ReadString("DataPath");
        reg.CloseKey();
    } catch (const Exception&) {
        return false;
    }
    bool done = true;
    if (!dst.IsEmpty() && dst[1] == '/') {
        dst = withSlash(dst);
        // Taken back, the move's marker in the data folder goes first (the
        // folder holds the data), with the private file of one that a kill
        // left unrenamed. The marker goes under the folder's lock: while
        // another program holds the folder (it started there and was told),
        // nothing is taken back.
        AnsiString reason, named;
        const bool takenBack = withSlash(current) != dst && !current.IsEmpty();
        if (takenBack && !GetMovedFileName().IsEmpty())
            winfs::RemoveStaleTemporaries((withSlash(current) + GetMovedFileName()).std());
        if (takenBack && IsMovedAway(current, named)) {
            const bool heldBefore = heldLockOf(LockFilePath(current).std()) != heldFolders().end();
            const TFolderClaim claim = ClaimFolder(current, reason);
            if (claim == fcInUse || claim == fcFailed) return false;
            const bool removed = removeMarkerNaming(current, dst);
            if (!heldBefore) ReleaseFolder(current, false);
            if (!removed) return false;
        }
        // A program that started on the destination's copies holds it: its
        // data stays. A folder that cannot be locked is cleaned as before.
        if (ClaimFolder(dst, reason) == fcInUse) return false;
        const std::string staging = dst.std() + stagingName;
        const std::string copies = staging + "/" + stagingCopies;
        std::vector<std::string> names;
        const bool listed = readNameList(staging, names);
        if (withSlash(current) == dst) {
            // The data folder is the destination: its data stays. Entries
            // still waiting (none, when the move was recorded as it should
            // be) join it.
            for (const std::string& name : names)
                if (existsAny(copies + "/" + name) && !winfs::Rename(copies + "/" + name, dst.std() + name, false))
                    done = false;
        } else if (listed) {
            // Taken back: each entry that had moved out to its own name
            // (it is no longer among the copies) is removed; an entry
            // still among the copies never reached its name, and what
            // stands under that name is not the move's.
            for (const std::string& name : names)
                if (!existsAny(copies + "/" + name) && !winfs::RemoveTree(dst.std() + name)) done = false;
        }
        winfs::SyncFolder(dst.std());
        // The list goes last, with the private folder: until then a
        // repeat of this clean-up still knows what to remove.
        if (done && existsAny(staging) && !winfs::RemoveTree(staging)) done = false;
        // A destination taken back is let go, as it was before the move.
        if (withSlash(current) != dst) ReleaseFolder(dst, done);
        if (done) winfs::SyncFolder(dst.std());
    }
    if (!done) return false;
    try {
        TRegistry reg;
        if (!openKey(reg, RegistryKey)) return false;
        reg.DeleteValue(movingValue);
        reg.CloseKey();
    } catch (const Exception&) {
        return false;
    }
    return true;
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
