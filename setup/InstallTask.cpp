/*
 * Loads the task container and fills the lists from it. The constructor registers the attachment
 * identifiers. LoadFromFile reads the container in Setup's folder, and the head bytes go to a
 * callback that copies the header and reads both option blocks. LoadLists then reads each list
 * from its extracted file, and the container is removed. DeleteTempFiles clears the extracted
 * files later.
 */
#include "InstallTask.h"

#include <cstring>
#include <string>

#include "AttachmentFileList.h"
#include "CopyFileTaskList.h"
#include "CreateFolderTaskList.h"
#include "CreateShortcutTaskList.h"
#include "FileSystem.h"
#include "Forms.h"
#include "LicenseData.h"
#include "SoftInfoValueList.h"
#include "SysUtils.h"
#include "TaskOptions.h"
#include "WizardStepList.h"

// Folder is given a trailing delimiter before Attachments is built from it. This works because
// Folder is declared before Attachments, and it lets Folder + TaskName join without a separator.
TInstallTask::TInstallTask(const AnsiString& Folder_, const TTWDirectory* Directory)
    : Folder(IncludeTrailingPathDelimiter(Folder_)),
      Attachments(new TAttachmentFileList(Folder)),
      CopyFileTaskList(new TCopyFileTaskList),
      CreateFolderTaskList(new TCreateFolderTaskList),
      CreateShortcutTaskList(new TCreateShortcutTaskList(Directory)) {
    for (int id : {0, 20, 21, 22, 23, 4, 7, 8, 9, 11, 10, 25, 26, 27, 28}) Attachments->AddID(id);
}

TInstallTask::~TInstallTask() = default;

bool TInstallTask::LoadFromFile() {
    AnsiString path = Folder + TaskName;
    if (!FileExists(path)) {
        Application->MessageBox((AnsiString("TInstallTask::LoadFromFile　タスクファイルが存在しません") + TaskName).c_str(), "",
                                MB_ICONINFORMATION);
        return false;
    }
    if (!Attachments->LoadContainer(path, AttachmentsOffset, [this](const char* head) {
            std::memcpy(Header, head, HeaderSize);
            InstallOptions.Read(head + InstallOptionsOffset);
            UninstallOptions.Read(head + UninstallOptionsOffset);
        }))
        return false;
    LoadLists();
    // The container is removed only after the lists are loaded; a failed load returns earlier and
    // leaves it in place.
    winfs::RemoveFile(path.std());
    return true;
}

void TInstallTask::LoadLists() {
    if (SoftInfoValueList) SoftInfoValueList->LoadFromFile(Attachments->GetIDFilePath(0));
    if (LicenseData) LicenseData->LoadFromFile(Attachments->GetIDFilePath(20));
    CopyFileTaskList->LoadFromFile(Attachments->GetIDFilePath(22));
    CreateFolderTaskList->LoadFromFile(Attachments->GetIDFilePath(21));
    CreateShortcutTaskList->LoadFromFile(Attachments->GetIDFilePath(23));
    if (WizardStepList) WizardStepList->LoadFromFile(Attachments->GetIDFilePath(11));
}

AnsiString TInstallTask::GetIDFileName(int ID) const { return Attachments->GetIDFileName(ID); }

void TInstallTask::DeleteTempFiles() { Attachments->DeleteFiles(); }
