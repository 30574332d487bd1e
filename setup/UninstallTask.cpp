/*
 * Reads and writes the uninstall record: an 8-byte header, the option block at offset 8, and the
 * attachment files from offset 1036, which TAttachmentFileList extracts into Folder or packs from
 * it. LoadFromFile fills Header and the process-wide UninstallOptions, then loads the path list.
 * SaveToFile saves the path list first, so the packed attachment matches the list in memory.
 * AddWrittenFiles works on a second task in its own work folder, so Setup's temporary files stay
 * untouched.
 */
#include "UninstallTask.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "AttachmentFileList.h"
#include "FileSystem.h"
#include "Forms.h"
#include "SoftInfoValueList.h"
#include "SysUtils.h"
#include "TWUninstallFileList.h"
#include "TaskOptions.h"
#include "TaskRecordList.h"

TUninstallTask::TUninstallTask(const AnsiString& Folder_)
    : Folder(IncludeTrailingPathDelimiter(Folder_)),
      UninstallFileList(new TTWUninstallFileList),
      Attachments(new TAttachmentFileList(Folder)) {
    // These are the identifiers whose attachment files the record carries and DeleteTempFiles
    // clears.
    for (int id : {0, 9, 26, 23, 27, 28}) Attachments->AddID(id);
}

TUninstallTask::~TUninstallTask() = default;

bool TUninstallTask::LoadFromFile(const AnsiString& RecordPath) {
    // The callback overwrites the process-wide UninstallOptions, so loading any record replaces
    // the options in use, including the one AddWrittenFiles loads.
    if (!Attachments->LoadContainer(RecordPath, AttachmentsOffset, [this](const char* head) {
            std::memcpy(Header, head, HeaderSize);
            UninstallOptions.Read(head + UninstallOptionsOffset);
        }))
        return false;
    LoadLists();
    return true;
}

void TUninstallTask::LoadLists() {
    if (SoftInfoValueList) SoftInfoValueList->LoadFromFile(Attachments->GetIDFilePath(0));
    UninstallFileList->LoadFromFile(Attachments->GetIDFilePath(26));
}

bool TUninstallTask::SaveLists() { return UninstallFileList->SaveToFile(Attachments->GetIDFilePath(26)); }

bool TUninstallTask::SaveToFile(const AnsiString& RecordPath) {
    std::string data;
    bool ok = SaveLists();
    if (ok) {
        // Zero-filled, so bytes 2 to 7 stay zero. Its 8 + 1028 = 1036 bytes match
        // AttachmentsOffset.
        char head[HeaderSize + 1028] = {};
        head[0] = 'U';
        head[1] = 'T';
        UninstallOptions.Write(head + UninstallOptionsOffset);
        data.assign(head, sizeof head);
        ok = Attachments->SaveToStream(data);
    }
    if (ok) {
        // Header is taken from the bytes built for the file, and only once they are complete.
        std::memcpy(Header, data.data(), HeaderSize);
        ok = winfs::ReplaceFileContents(RecordPath.std(), data);
    }
    if (!ok) {
        // The caller tells why (a full disk) from the error of the write.
        const int error = errno;
        Application->MessageBox("TUninstallTask::SaveToFile ファイルのOpenに失敗", "", MB_ICONINFORMATION);
        errno = error;
    }
    return ok;
}

AnsiString TUninstallTask::GetIDFileName(int ID) const { return Attachments->GetIDFileName(ID); }

void TUninstallTask::DeleteTempFiles() { Attachments->DeleteFiles(); }

bool TUninstallTask::AddWrittenFiles(const AnsiString& RecordPath, const TStrings& Paths,
                                     const AnsiString& WorkFolder) {
    if (Paths.Count == 0) return true;
    const AnsiString folder = IncludeTrailingPathDelimiter(WorkFolder);
    // A MakeFolder failure is accepted when the folder already exists.
    if (!winfs::MakeFolder(folder.std()) && !DirectoryExists(folder)) return false;
    bool ok = false;
    {
        // The block ends the record's life before its work folder is removed.
        TUninstallTask record(folder);
        if (record.LoadFromFile(RecordPath)) {
            TTWUninstallFileList* list = record.UninstallFileList.get();
            std::vector<std::string> files, folders;
            for (TUninstallFile* r = list->Head; r != list->Tail; r = r->Next) {
                const std::string path = r->Path;
                (!path.empty() && path.back() == '/' ? folders : files).push_back(path);
            }
            for (int i = 0; i < Paths.Count; ++i) {
                const std::string path = Paths.Strings[i].std();
                std::vector<std::string>& part = !path.empty() && path.back() == '/' ? folders : files;
                // Empty paths and paths already listed are skipped. A trailing "/" sends a path to
                // the folders.
                if (!path.empty() && std::find(part.begin(), part.end(), path) == part.end()) part.push_back(path);
            }
            // Folders deepest first (a folder after every path in it).
            std::sort(folders.begin(), folders.end(), std::greater<std::string>());
            list->Clear();
            // Files come first, then folders, so each folder is removed after its contents.
            for (const std::vector<std::string>* part : {&files, &folders})
                for (const std::string& path : *part)
                    taskrecord::SetText(list->Append(), sizeof(TUninstallFile::Path), path.c_str());
            ok = record.SaveToFile(RecordPath);
        }
        // Runs even when loading failed, so the extracted files do not keep the work folder from
        // going.
        record.DeleteTempFiles();
    }
    winfs::RemoveFolder(folder.std());
    return ok;
}
