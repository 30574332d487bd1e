#include "UnitTextDB.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileHandle.h"
#include "FileIO.h"
#include "FileSystem.h"
#include "Forms.h"
#include "InfoBox.h"
#include "SysUtils.h"
#include "UnitQDB.h"

namespace {

bool Exists(const AnsiString& path) {
    winfs::FileStatus st;
    return winfs::StatusOf(path.std(), st);
}

// The largest value the index's 10-digit StartPos and Size fields hold.
constexpr long long kLargestField = 9999999999LL;

// A StartPos or Size field: its decimal value (leading blanks allowed), or
// -1 for anything else.
long long FieldNumber(const AnsiString& text) {
    const std::string& s = text.std();
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == s.size() || s.size() - i > 18) return -1;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

TTextDB::TTextDB(const AnsiString& BasePath)
    : Base(BasePath),
      IndexPath(BasePath + ".qdb"),
      DataPath(BasePath + ".tdb"),
      Marker("<TDBID:"),
      FieldInfo(new TStringList) {
    FieldInfo->Add("ID,50");
    FieldInfo->Add("StartPos,10");
    FieldInfo->Add("Size,10");
    // An interrupted optimisation first: the index's own clean-up must not
    // meet a switch half done.
    Recover();
    QDB = new TQuickDB(IndexPath, FieldInfo);
    CheckIndex();
    FileIO = new TFileIO;
    FileIO->FileExistsEx(DataPath);
    winfs::RemoveStaleTemporaries(DataPath.std());
    winfs::RemoveStaleTemporaries(SwitchPath().std());
}

AnsiString TTextDB::Folder() const {
    const std::string base = Base.std();
    const size_t slash = base.rfind('/');
    return slash == std::string::npos ? AnsiString(".") : AnsiString(base.substr(0, slash + 1));
}

bool TTextDB::Recover() {
    const bool marked = Exists(SwitchPath());
    if (!marked && !Exists(NewDataPath()) && !Exists(NewIndexPath())) return true;
    // Under the folder's lock: an optimisation of another process switches
    // under the same lock, so it is never taken for an interrupted one.
    winfs::FolderLock lock(Folder().std());
    if (!Exists(SwitchPath())) {
        // Never committed: the store is as before.
        winfs::RemoveFile(NewDataPath().std());
        winfs::RemoveFile(NewIndexPath().std());
        return true;
    }
    return FinishSwitch();
}

bool TTextDB::FinishSwitch() {
    // Committed: what is still beside the store goes in.
    winfs::SyncFolder(Folder().std());
    const std::pair<AnsiString, AnsiString> moves[] = {{NewDataPath(), DataPath}, {NewIndexPath(), IndexPath}};
    for (const auto& m : moves) {
        if (!winfs::Rename(m.first.std(), m.second.std(), true) && errno != ENOENT) return false;
    }
    winfs::SyncFolder(Folder().std());
    winfs::RemoveFile(SwitchPath().std());
    return true;
}

TTextDB::~TTextDB() {
    CloseDataFile();
    delete FieldInfo;
    delete QDB;
    delete FileIO;
}

AnsiString TTextDB::MakeRecordText(const AnsiString& ID, const AnsiString& Text) { return Marker + ID + ">" + Text; }

bool TTextDB::SetText(const AnsiString& ID, const AnsiString& Text) { return SetText(DataPath, ID, true, Text); }

bool TTextDB::SetText(const AnsiString& TargetPath, const AnsiString& ID, bool New, const AnsiString& Text) {
    // An ID the index cannot hold whole would be stored cut and never
    // found again.
    if (!Writable("TTextDB::SetText")) return false;
    if (ID.Length() > QDB->GetFieldSize("ID")) {
        InfoBox("TTextDB::SetText IDが長すぎます。\nID:" + ID);
        return false;
    }
    std::string entry = MakeRecordText(ID, Text).std();
    entry.push_back('\0');
    // 1. The entry, at the end of the data file. A write that fails is
    //    taken back and the index is not touched. The store's own data
    //    file is locked from before its size is taken until the index
    //    points at the entry (see the top of the header); the lock goes
    //    before any box is shown.
    const bool own = TargetPath == DataPath;
    winfs::FileStatus st;
    winfs::File other;
    winfs::File* file = nullptr;
    DataLock lock;
    if (own) {
        file = LockDataFile(st, lock, true);
    } else if (other.Open(TargetPath.std(), winfs::File::ReadWriteCreate) && other.Status(st)) {
        file = &other;
    }
    auto fail = [&](const AnsiString& text) {
        lock.Release();
        InfoBox(text);
        return false;
    };
    if (!file) return fail("TTextDB::SetText ファイルの読み込みに失敗");
    const long long start = st.size;
    // The index's fields hold ten digits: an entry beyond them could never
    // be found again. The store is full until an optimisation drops its
    // dead entries.
    if (start > kLargestField || static_cast<long long>(entry.size()) > kLargestField) {
        if (!own) other.Close();
        return fail("テキストファイルが一杯です。最適化を実行してください。\n" + TargetPath);
    }
    if (AppendHook()) AppendHook()();
    // The entry reaches the disk before the index points at it: a power
    // cut in between leaves an entry no record uses, never a record whose
    // entry is missing (and whose place the next entry would take).
    bool written = file->WriteAt(entry.data(), entry.size(), start) && file->Sync();
    if (!written) (void)file->Truncate(start);
    if (!own && !other.Close()) written = false;
    if (!written) return fail("TTextDB::SetText ファイルの読み込みに失敗");
    // 2. The index, pointed at the entry now that it is there.
    TStringList values;
    values.Add(ID);
    values.Add(IntToStr(static_cast<long long>(start)));
    values.Add(IntToStr(static_cast<long long>(entry.size())));
    // No record, or only one with a negative record number (damage that
    // no lookup finds): a new record. The record found is the one written,
    // by its place in the index (see FindRecordPosition).
    int rec = -1;
    const int at = QDB->FindRecordPosition("ID", ID, rec);
    bool ok;
    if (New) {
        const int added = at >= 0 ? QDB->ReplaceRecordAt(at, rec, &values) : QDB->AddRecord(&values);
        ok = added >= 0 && DropOtherRecords(ID, added);
    } else {
        ok = at >= 0 && QDB->SetFieldDataAt(at, rec, "StartPos", values.Strings[1]) &&
             QDB->SetFieldDataAt(at, rec, "Size", values.Strings[2]);
    }
    if (!ok) return fail("TTextDB::SetText ファイルの読み込みに失敗");
    return true;
}

std::function<void()>& TTextDB::AppendHook() {
    static std::function<void()> hook;
    return hook;
}

void TTextDB::SetAppendHook(std::function<void()> Hook) { AppendHook() = std::move(Hook); }

winfs::File* TTextDB::LockDataFile(winfs::FileStatus& st, DataLock& lock, bool create) {
    for (;;) {
        winfs::File* file = DataFile(true, st);
        if (!file) {
            if (!create) return nullptr;
            // A data file removed since: created again, as appending does.
            winfs::File created;
            if (!created.Open(DataPath.std(), winfs::File::ReadWriteCreate)) return nullptr;
            created.Close();
            file = DataFile(true, st);
            if (!file) return nullptr;
        }
        // Without locks (a file system that has none) the work goes on
        // unlocked, as a single process needs none.
        if (!file->Lock(0, 0, true)) return file;
        // The size under the lock; and the path must still name the file
        // locked: one an optimisation replaced while this waited is let go
        // of and the new one taken.
        winfs::FileStatus now, named;
        if (!file->Status(now)) {
            file->Unlock(0, 0);
            return nullptr;
        }
        if (winfs::NativeStatusOf(dataNative_, named) && named.SameFile(now)) {
            st = now;
            lock.file = file;
            return file;
        }
        file->Unlock(0, 0);
        CloseDataFile();
    }
}

bool TTextDB::GetTextInfo(const AnsiString& ID, long long& StartPos, long long& Size) {
    if (QDB->FindRecord("ID", ID, &record_) == -1) {
        InfoBox("TTextDB::GetTextInfo レコードが見つかりません。");
        return false;
    }
    StartPos = record_.Count > 1 ? FieldNumber(record_.Strings[1]) : -1;
    Size = record_.Count > 2 ? FieldNumber(record_.Strings[2]) : -1;
    return true;
}

winfs::File* TTextDB::DataFile(bool write, winfs::FileStatus& st) {
    // The file stays open while the path names the same file.
    if (dataNative_.empty()) dataNative_ = winfs::NativePath(DataPath.std());
    if (winfs::NativeStatusOf(dataNative_, st) && data_.IsOpen() && st.SameFile(dataId_) &&
        (data_.Writable() || !write))
        return &data_;
    data_.Close();
    if (!data_.OpenNative(dataNative_, winfs::File::ReadWrite) &&
        (write || !data_.OpenNative(dataNative_, winfs::File::ReadOnly))) {
        return nullptr;
    }
    if (!data_.Status(st)) {
        data_.Close();
        return nullptr;
    }
    dataId_ = st;
    return &data_;
}

void TTextDB::CloseDataFile() { data_.Close(); }

bool TTextDB::ReadEntry(const winfs::File& file, long long fileSize, const AnsiString& ID, const AnsiString& RecordID,
                        long long start, long long size, AnsiString& text) {
    text = AnsiString();
    if (start < 0) {
        InfoBox("TTextDB::GetText  feseekに失敗");
        return false;
    }
    // The index is not trusted: the entry must lie inside the data file
    // (and be no longer than a text can be).
    if (size <= 0 || start > fileSize || size > fileSize - start || size > 0x7FFFFFFFLL) {
        InfoBox("TTextDB::GetText データの読み込みに失敗\nID:" + ID + "Text:");
        return false;
    }
    std::string& buf = entry_;
    buf.resize(static_cast<size_t>(size));
    if (!file.ReadAt(&buf[0], buf.size(), start)) {
        InfoBox("TTextDB::GetText freadに失敗\nID:" + ID);
        return false;
    }
    const size_t len = strnlen(buf.data(), buf.size());
    if (len == 0 || buf[0] != '<') {
        InfoBox("TTextDB::GetText データの読み込みに失敗\nID:" + ID + "Text:" + AnsiString(buf.data(), static_cast<int>(len)));
        return false;
    }
    // The entry must be the record's own: "<TDBID:" + its ID + ">". Where
    // its entry was lost, a record points at whatever was stored in that
    // place since. ('>' is never the second byte of a double-byte
    // character, so a plain search finds it.)
    const std::string tag = MakeRecordText(RecordID, AnsiString()).std();
    if (len < tag.size() || buf.compare(0, tag.size(), tag) != 0) {
        const char* end = static_cast<const char*>(std::memchr(buf.data(), '>', len));
        const size_t shown = end ? static_cast<size_t>(end - buf.data()) + 1 : std::min<size_t>(len, 64);
        InfoBox("TTextDB::GetText データの読み込みに失敗\nID:" + ID + "Text:" + AnsiString(buf.data(), static_cast<int>(shown)));
        return false;
    }
    text = AnsiString(buf.data() + tag.size(), static_cast<int>(len - tag.size()));
    return true;
}

AnsiString TTextDB::GetText(const AnsiString& ID) {
    long long start = 0, size = 0;
    if (!GetTextInfo(ID, start, size)) return AnsiString();
    winfs::FileStatus st;
    winfs::File* file = DataFile(false, st);
    if (!file) {
        InfoBox("TTextDB::GetText ファイルの読み込みに失敗");
        return AnsiString();
    }
    AnsiString text;
    ReadEntry(*file, st.size, ID, record_.Count > 0 ? record_.Strings[0] : ID, start, size, text);
    return text;
}

bool TTextDB::DeleteText(const AnsiString& ID) {
    if (!Writable("TTextDB::DeleteText")) return false;
    int rec = -1;
    const int at = QDB->FindRecordPosition("ID", ID, rec);
    if (at < 0) return false;
    return QDB->DeleteRecordAt(at, rec) && DropOtherRecords(ID, -1);
}

bool TTextDB::DropOtherRecords(const AnsiString& ID, int Keep) {
    // A damaged index may hold a second record under the same ID, hidden
    // behind the first: once the first is replaced or deleted, the hidden
    // one would be found in its place and give an old text.
    int rec = -1;
    for (int at = QDB->FindRecordPosition("ID", ID, rec); at >= 0 && rec != Keep;
         at = QDB->FindRecordPosition("ID", ID, rec)) {
        if (!QDB->DeleteRecordAt(at, rec)) return false;
    }
    return true;
}

void TTextDB::CheckIndex() {
    // Two index records under one record number: an index damaged outside
    // this program. Every text stays readable by its ID either way; the
    // numbers are made unique again before anything is written.
    const int repeated = QDB->CountRepeatedIDs();
    if (repeated <= 0) return;
    const int renumbered = QDB->RenumberRepeatedIDs();
    if (renumbered == repeated) {
        InfoBox("TTextDB 索引ファイルに重複したレコード番号がありました(" + IntToStr(repeated) +
                "件)。番号を付け直しました。\n" + IndexPath);
        return;
    }
    damaged_ = true;
    InfoBox("TTextDB 索引ファイルに重複したレコード番号があり、修復できませんでした。"
            "この保存先には書き込みません。\n" + IndexPath);
}

bool TTextDB::Writable(const char* operation) {
    if (!damaged_) return true;
    InfoBox(AnsiString(operation) + " 索引ファイルが壊れているため書き込めません。\n" + IndexPath);
    return false;
}

bool TTextDB::Optimize(const std::function<void(int)>& SetMax, const std::function<void(int)>& SetPosition,
                       int Count, int Index) {
    // The boxes below keep the texts of GetFieldList, GetText and SetText,
    // whose steps these are (see the header): not a slip.
    if (SetMax) SetMax(Count * 100);
    // The data file stays locked from before the index is read until the
    // new files are in: a text another process stores meanwhile waits, and
    // then goes into the new files (see the top of the header). A data
    // file that can only be read is optimised without the lock. The lock
    // goes before any box is shown.
    DataLock lock;
    winfs::FileStatus st;
    winfs::File* file = LockDataFile(st, lock, false);
    if (!file) file = DataFile(false, st);
    auto fail = [&](const AnsiString& text) {
        lock.Release();
        InfoBox(text);
        return false;
    };
    std::string index;
    if (!QDB->ReadAllRecords(index)) return fail("TQuickDB::GetFieldList Can't open \n : " + IndexPath);
    if (!file) return fail("TTextDB::GetText ファイルの読み込みに失敗");
    const winfs::File& data = *file;
    const size_t r = static_cast<size_t>(QDB->GetRecordSize());
    const size_t m = index.size() / r;

    winfs::ReplacementFile newData, newIndex;
    if (!newData.Create(DataPath.std()) || !newIndex.Create(IndexPath.std()))
        return fail("TTextDB::SetText ファイルの読み込みに失敗");

    // Every index record in order: its text as a fresh entry, or, when it
    // cannot be read, its old bytes as far as the data file holds them.
    std::string out, entry, indexOut;
    indexOut.reserve(index.size());
    long long outPos = 0;
    bool ok = true;
    int lastPosition = -1;
    for (size_t i = 0; i < m && ok; ++i) {
        std::string rec = index.substr(i * r, r);
        AnsiString id = QDB->TakeField(rec, "ID");
        long long start = FieldNumber(QDB->TakeField(rec, "StartPos"));
        long long size = FieldNumber(QDB->TakeField(rec, "Size"));
        AnsiString text;
        if (ReadEntry(data, st.size, id, id, start, size, text)) {
            entry = MakeRecordText(id, text).std();
            entry.push_back('\0');
        } else if (start >= 0 && size > 0 && start < st.size) {
            entry.resize(static_cast<size_t>(std::min<long long>(size, st.size - start)));
            ok = data.ReadAt(&entry[0], entry.size(), start);
        } else {
            entry.clear();
        }
        // (Never beyond the fields: the store then stays as it is.)
        if (outPos > kLargestField) ok = false;
        QDB->PutField(rec, "StartPos", IntToStr(outPos));
        QDB->PutField(rec, "Size", IntToStr(static_cast<long long>(entry.size())));
        indexOut += rec;
        outPos += static_cast<long long>(entry.size());
        out += entry;
        if (out.size() >= (1u << 20)) {
            ok = ok && newData.Write(out);
            out.clear();
        }
        int position = static_cast<int>((i + 1) * 100 / m) + Index * 100;
        if (position != lastPosition) {
            lastPosition = position;
            if (SetPosition) SetPosition(position);
            Application->ProcessMessages();
        }
    }
    ok = ok && newData.Write(out) && newIndex.Write(indexOut) && newData.Flush() && newIndex.Flush();
    if (!ok) return fail("TTextDB::SetText ファイルの読み込みに失敗");

    // The switch (see the top of UnitTextDB.h), under the folder's lock so
    // that no open in another process takes it for an interrupted one.
    winfs::FolderLock folder(Folder().std());
    // 1. The new files beside the store under the switch's names.
    if (!newData.SwitchInAs(NewDataPath().std()) || !newIndex.SwitchInAs(NewIndexPath().std())) {
        winfs::RemoveFile(NewDataPath().std());
        return fail("TTextDB::SetText ファイルの読み込みに失敗");
    }
    // 2. The commit point: from the mark on, the store is the new one.
    if (!winfs::SyncFolder(Folder().std()) || !winfs::ReplaceFileContents(SwitchPath().std(), "")) {
        winfs::RemoveFile(NewDataPath().std());
        winfs::RemoveFile(NewIndexPath().std());
        return fail("TTextDB::SetText ファイルの読み込みに失敗");
    }
    // 3. Both files in, then the mark goes. What fails here is finished
    //    by the next open.
    if (!FinishSwitch()) return fail("TTextDB::SetText ファイルの読み込みに失敗");
    // The old data file is let go of (its space is freed with it).
    lock.Release();
    CloseDataFile();
    return true;
}
