/*
 * Moves the temporary files of the registered attachment identifiers into and out of a container
 * byte stream. SaveToStream appends a 36-byte header and the data of each file to the stream.
 * LoadContainer reads a whole container, hands its head to a callback and passes the rest to
 * LoadFromStream. LoadFromStream first deletes the registered files, then writes every record back
 * into Folder. Failures are reported in message boxes.
 */
#include "AttachmentFileList.h"

#include <cstring>

#include "FileSystem.h"
#include "Forms.h"
#include "SysUtils.h"
#include "TaskRecordList.h"
#include "WinDefs.h"

namespace {

// Indexed by identifier. An empty entry marks an identifier with no file, which SaveToStream and
// DeleteFiles skip.
const char* const idNames[TAttachmentFileList::IDCount] = {
    "atSoftInfo.tmp",              // 0
    "atLicenseInfo.tmp",           // 1
    "atFolders.tmp",               // 2
    "atCopyFiles.tmp",             // 3
    "atDelFiles.tmp",              // 4
    "atShFolders.tmp",             // 5
    "atShortcut.tmp",              // 6
    "atWriteRegi.tmp",             // 7
    "atDeleteRegi.tmp",            // 8
    "atAssoExt.tmp",               // 9
    "atActionList.tmp",            // 10
    "atWizStepList.tmp",           // 11
    "", "", "", "", "", "", "", "",  // 12 to 19
    "atLicense.tmp",                // 20
    "atCreateFolderTasks.tmp",      // 21
    "atCopyFileTasks.tmp",          // 22
    "atShorcutTasks.tmp",           // 23
    "",                             // 24
    "atInsallExitProcessList.tmp",  // 25
    "atUninstFileList.tmp",         // 26
    "atUninstExitProcessList.tmp",  // 27
    "atUninstActionList.tmp",       // 28
    "", "", "",                     // 29 to 31
};

}  // namespace

TAttachmentFileList::TAttachmentFileList(const AnsiString& Folder_) : Folder(Folder_) {}

void TAttachmentFileList::AddID(int ID) { IDs.push_back(ID); }

AnsiString TAttachmentFileList::GetIDFileName(int ID) const {
    // An identifier outside the table is refused before indexing, so idNames is never read out of
    // range.
    if (ID < 0 || ID >= IDCount) {
        Application->MessageBox("TAttachmentFileList::GetIDFileName 内部エラー　不正なインデックス", "",
                                MB_ICONINFORMATION);
        return "";
    }
    return idNames[ID];
}

AnsiString TAttachmentFileList::GetIDFilePath(int ID) const {
    return IncludeTrailingPathDelimiter(Folder) + GetIDFileName(ID);
}

bool TAttachmentFileList::SaveToStream(std::string& Stream) const {
    // Records collect here and reach Stream only at the end, so a read failure midway leaves
    // Stream untouched.
    std::string records;
    for (int id : IDs) {
        AnsiString name = GetIDFileName(id);
        if (name.IsEmpty()) continue;
        AnsiString path = IncludeTrailingPathDelimiter(Folder) + name;
        if (!FileExists(path)) continue;
        std::string data;
        if (!winfs::ReadWholeFile(path.std(), data)) return false;
        if (data.empty()) continue;
        // Zeroed so the bytes after the name stay zero; the size follows at offset 32, completing
        // the 36-byte header.
        char header[RecordHeaderSize] = {};
        taskrecord::SetText(header, NameSize, name.c_str());
        taskrecord::PutInt32(header + NameSize, static_cast<std::int32_t>(data.size()));
        records.append(header, sizeof header);
        records += data;
    }
    Stream += records;
    return true;
}

bool TAttachmentFileList::IsPlainName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..") return false;
    for (size_t i = 0; i < Name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(Name[i]);
        // In a double-byte encoding the byte after a lead byte is skipped, so only real separator
        // characters reject the name; a lead byte in the last position is checked as an ordinary
        // byte.
        if (IsDBCSLeadByte(c) && i + 1 < Name.size()) {
            ++i;  // a trail byte may be 0x5C without being a "\"
            continue;
        }
        if (c == '/' || c == '\\') return false;
    }
    return true;
}

bool TAttachmentFileList::LoadContainer(const AnsiString& Path, size_t AttachmentsAt,
                                        const std::function<void(const char* Head)>& ReadHead) {
    std::string data;
    // A file shorter than the head fails before ReadHead sees it, so ReadHead always gets at least
    // AttachmentsAt bytes.
    bool ok = winfs::ReadWholeFile(Path.std(), data) && data.size() >= AttachmentsAt;
    if (ok) {
        ReadHead(data.data());
        // What could be extracted goes again; the container stays.
        ok = LoadFromStream(data, AttachmentsAt);
        if (!ok) DeleteFiles();
    }
    if (!ok) Application->MessageBox("TInstallTask::LoadFromFile ファイルの読み込みに失敗", "", MB_ICONINFORMATION);
    return ok;
}

bool TAttachmentFileList::LoadFromStream(const std::string& Stream, size_t At) {
    DeleteFiles();
    bool ok = true;
    AnsiString folder = IncludeTrailingPathDelimiter(Folder);
    // At is compared with the size first so the subtraction cannot wrap. For example, a record
    // named "a" holding 10 bytes takes 36 + 10, moving At by 46.
    while (At <= Stream.size() && Stream.size() - At >= static_cast<size_t>(RecordHeaderSize)) {
        const char* header = Stream.data() + At;
        // A name that fills all 32 bytes without a zero is taken whole.
        std::string name(header, strnlen(header, NameSize));
        std::int32_t size = taskrecord::ReadInt32(header + NameSize);
        At += RecordHeaderSize;
        // A negative or overrunning size ends the loop without setting ok to false; files already
        // written stay.
        if (size < 0 || Stream.size() - At < static_cast<size_t>(size)) break;
        std::string_view data(Stream.data() + At, static_cast<size_t>(size));
        At += static_cast<size_t>(size);
        // At has already moved past this record, so skipping it goes straight on to the next one.
        if (!IsPlainName(name)) {
            Application->MessageBox((AnsiString("TAttachmentFileList::LoadFromStream 不正なファイル名のため読み込みません: ") +
                                        name.c_str()).c_str(),
                                    "", MB_ICONINFORMATION);
            continue;
        }
        if (!winfs::ReplaceFileContents((folder + name.c_str()).std(), data)) {
            Application->MessageBox((AnsiString("TAttachmentFileList::LoadFromStream ファイルの書き込みに失敗: ") +
                                        name.c_str()).c_str(),
                                    "", MB_ICONINFORMATION);
            ok = false;
        }
    }
    return ok;
}

// Only registered identifiers are removed; files that LoadFromStream wrote under other names stay.
void TAttachmentFileList::DeleteFiles() const {
    for (int id : IDs) {
        AnsiString name = GetIDFileName(id);
        if (name.IsEmpty()) continue;
        winfs::RemoveFile((IncludeTrailingPathDelimiter(Folder) + name).std());
    }
}
