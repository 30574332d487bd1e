#include "UnitTextDB.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "FileIO.h"
#include "FileSystem.h"
#include "Forms.h"
#include "SysUtils.h"
#include "UnitQDB.h"

namespace {

void Box(const AnsiString& text) { Application->MessageBox(text.c_str(), "", MB_ICONINFORMATION); }

using winfs::ReadAt;
using winfs::WriteAt;

// A second name for a file, private, beside it; empty when the file system
// gives none.
std::string HoldFile(const std::string& native) {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string name = native + ".old";
        for (int i = 0; i < 6; ++i) name += chars[rd() % (sizeof chars - 1)];
        if (::linkat(AT_FDCWD, native.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno != EEXIST) break;
    }
    return std::string();
}

}  // namespace

TTextDB::TTextDB(const AnsiString& BasePath)
    : IndexPath(BasePath + ".qdb"), DataPath(BasePath + ".tdb"), Marker("<TDBID:"), FieldInfo(new TStringList) {
    FieldInfo->Add("ID,50");
    FieldInfo->Add("StartPos,10");
    FieldInfo->Add("Size,10");
    QDB = new TQuickDB(IndexPath, FieldInfo);
    FileIO = new TFileIO;
    FileIO->FileExistsEx(DataPath);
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
    std::string entry = MakeRecordText(ID, Text).std();
    entry.push_back('\0');
    // 1. The entry, at the end of the data file. A write that fails is
    //    taken back and the index is not touched.
    const bool own = TargetPath == DataPath;
    struct stat st;
    int fd = own ? DataFile(true, st) : winfs::Open(TargetPath.std(), O_RDWR | O_CREAT, 0666);
    if (!own && fd >= 0 && ::fstat(fd, &st) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0 && own) {
        // A data file removed since: created again, as appending does.
        int created = winfs::Open(TargetPath.std(), O_RDWR | O_CREAT, 0666);
        if (created >= 0) {
            ::close(created);
            fd = DataFile(true, st);
        }
    }
    if (fd < 0) {
        Box("TTextDB::SetText ファイルの読み込みに失敗");
        return false;
    }
    const off_t start = st.st_size;
    bool written = WriteAt(fd, entry.data(), entry.size(), start);
    if (!written) (void)::ftruncate(fd, start);
    if (!own && ::close(fd) != 0) written = false;
    if (!written) {
        Box("TTextDB::SetText ファイルの読み込みに失敗");
        return false;
    }
    // 2. The index, pointed at the entry now that it is there.
    TStringList values;
    values.Add(ID);
    values.Add(IntToStr(static_cast<long long>(start)));
    values.Add(IntToStr(static_cast<long long>(entry.size())));
    int rec = QDB->GetRecordID("ID", ID);
    bool ok;
    if (New) {
        ok = (rec >= 0 ? QDB->ReplaceRecord(rec, &values) : QDB->AddRecord(&values)) >= 0;
    } else {
        ok = rec >= 0;
        if (ok) {
            QDB->SetFieldData(rec, "StartPos", values.Strings[1]);
            QDB->SetFieldData(rec, "Size", values.Strings[2]);
        }
    }
    if (!ok) Box("TTextDB::SetText ファイルの読み込みに失敗");
    return ok;
}

bool TTextDB::GetTextInfo(const AnsiString& ID, int& StartPos, int& Size) {
    if (QDB->FindRecord("ID", ID, &record_) == -1) {
        Box("TTextDB::GetTextInfo レコードが見つかりません。");
        return false;
    }
    StartPos = record_.Count > 1 ? StrToIntDef(record_.Strings[1], -1) : -1;
    Size = record_.Count > 2 ? StrToIntDef(record_.Strings[2], -1) : -1;
    return true;
}

int TTextDB::DataFile(bool write, struct stat& st) {
    // The descriptor stays open while the path names the same file.
    if (dataNative_.empty()) dataNative_ = winfs::NativePath(DataPath.std());
    if (::stat(dataNative_.c_str(), &st) == 0 && dataFd_ >= 0 && st.st_dev == dataDev_ && st.st_ino == dataIno_ &&
        (dataWritable_ || !write))
        return dataFd_;
    if (dataFd_ >= 0) ::close(dataFd_);
    dataFd_ = ::open(dataNative_.c_str(), O_RDWR | O_CLOEXEC);
    dataWritable_ = dataFd_ >= 0;
    if (dataFd_ < 0 && !write) dataFd_ = ::open(dataNative_.c_str(), O_RDONLY | O_CLOEXEC);
    if (dataFd_ < 0 || ::fstat(dataFd_, &st) != 0) {
        if (dataFd_ >= 0) ::close(dataFd_);
        dataFd_ = -1;
        return -1;
    }
    dataDev_ = st.st_dev;
    dataIno_ = st.st_ino;
    return dataFd_;
}

void TTextDB::CloseDataFile() {
    if (dataFd_ >= 0) ::close(dataFd_);
    dataFd_ = -1;
}

bool TTextDB::ReadEntry(int fd, long long fileSize, const AnsiString& ID, long long start, long long size,
                        AnsiString& text) {
    text = AnsiString();
    if (start < 0) {
        Box("TTextDB::GetText  feseekに失敗");
        return false;
    }
    // The index is not trusted: the entry must lie inside the data file.
    if (size <= 0 || start > fileSize || size > fileSize - start) {
        Box("TTextDB::GetText データの読み込みに失敗\nID:" + ID + "Text:");
        return false;
    }
    std::string& buf = entry_;
    buf.resize(static_cast<size_t>(size));
    if (!ReadAt(fd, &buf[0], buf.size(), static_cast<off_t>(start))) {
        Box("TTextDB::GetText freadに失敗\nID:" + ID);
        return false;
    }
    const size_t len = strnlen(buf.data(), buf.size());
    if (len == 0 || buf[0] != '<') {
        Box("TTextDB::GetText データの読み込みに失敗\nID:" + ID + "Text:" + AnsiString(buf.data(), static_cast<int>(len)));
        return false;
    }
    // After the first ">" (none: the whole entry). '>' is never the second
    // byte of a double-byte character, so a plain search finds it.
    const char* gt = static_cast<const char*>(std::memchr(buf.data(), '>', len));
    const size_t from = gt ? static_cast<size_t>(gt - buf.data()) + 1 : 0;
    text = AnsiString(buf.data() + from, static_cast<int>(len - from));
    return true;
}

AnsiString TTextDB::GetText(const AnsiString& ID) {
    int start = 0, size = 0;
    if (!GetTextInfo(ID, start, size)) return AnsiString();
    struct stat st;
    int fd = DataFile(false, st);
    if (fd < 0) {
        Box("TTextDB::GetText ファイルの読み込みに失敗");
        return AnsiString();
    }
    AnsiString text;
    ReadEntry(fd, st.st_size, ID, start, size, text);
    return text;
}

bool TTextDB::DeleteText(const AnsiString& ID) {
    int rec = QDB->GetRecordID("ID", ID);
    if (rec == -1) return false;
    return QDB->DeleteRecord(rec);
}

bool TTextDB::Optimize(const std::function<void(int)>& SetMax, const std::function<void(int)>& SetPosition,
                       int Count, int Index) {
    if (SetMax) SetMax(Count * 100);
    std::string index;
    if (!QDB->ReadAllRecords(index)) {
        Box("TQuickDB::GetFieldList Can't open \n : " + IndexPath);
        return false;
    }
    const size_t r = static_cast<size_t>(QDB->GetRecordSize());
    const size_t m = index.size() / r;

    int fd = winfs::Open(DataPath.std(), O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        Box("TTextDB::GetText ファイルの読み込みに失敗");
        return false;
    }
    winfs::ReplacementFile newData, newIndex;
    if (!newData.Create(DataPath.std()) || !newIndex.Create(IndexPath.std())) {
        ::close(fd);
        Box("TTextDB::SetText ファイルの読み込みに失敗");
        return false;
    }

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
        long long start = StrToIntDef(QDB->TakeField(rec, "StartPos"), -1);
        long long size = StrToIntDef(QDB->TakeField(rec, "Size"), -1);
        AnsiString text;
        if (ReadEntry(fd, st.st_size, id, start, size, text)) {
            entry = MakeRecordText(id, text).std();
            entry.push_back('\0');
        } else if (start >= 0 && size > 0 && start < st.st_size) {
            entry.resize(static_cast<size_t>(std::min<long long>(size, st.st_size - start)));
            ok = ReadAt(fd, &entry[0], entry.size(), static_cast<off_t>(start));
        } else {
            entry.clear();
        }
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
    ::close(fd);
    ok = ok && newData.Write(out) && newIndex.Write(indexOut) && newData.Flush() && newIndex.Flush();
    if (!ok) {
        Box("TTextDB::SetText ファイルの読み込みに失敗");
        return false;
    }

    // The switch: data file, then index. The old data file keeps a second
    // name until the new index is in place, so a failed index switch can
    // put it back.
    const std::string nativeData = winfs::NativePath(DataPath.std());
    const std::string held = HoldFile(nativeData);
    if (!newData.SwitchIn()) {
        if (!held.empty()) ::unlink(held.c_str());
        Box("TTextDB::SetText ファイルの読み込みに失敗");
        return false;
    }
    if (!newIndex.SwitchIn()) {
        if (!held.empty()) ::rename(held.c_str(), nativeData.c_str());
        Box("TTextDB::SetText ファイルの読み込みに失敗");
        return false;
    }
    if (!held.empty()) ::unlink(held.c_str());
    return true;
}
