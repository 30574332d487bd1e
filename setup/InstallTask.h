// TInstallTask: the task container "Setup.itk" in Setup's folder. Loading
// it fills the option blocks (TaskOptions.h), extracts its attached files
// into Setup's folder under their temporary names, loads the lists and
// deletes the container.
//
// Container layout: header (8 bytes, not examined), the install options
// (770 bytes, from offset 8), the uninstall options (1028 bytes, from 778),
// attachment records from 1806 to the end of the file.
#pragma once
#include <memory>

#include "AnsiString.h"
#include "Classes.h"

class TAttachmentFileList;
class TCopyFileTaskList;
class TCreateFolderTaskList;
class TCreateShortcutTaskList;
class TLicenseData;
class TSoftInfoValueList;
class TTWDirectory;
class TWizardStepList;

class TInstallTask : public TObject {
public:
    static constexpr int HeaderSize = 8;
    static constexpr int InstallOptionsOffset = 8;
    static constexpr int UninstallOptionsOffset = 778;
    static constexpr int AttachmentsOffset = 1806;

    // Folder: Setup's folder; Directory (not owned) expands the shortcut
    // folders.
    TInstallTask(const AnsiString& Folder, const TTWDirectory* Directory);
    ~TInstallTask() override;
    AnsiString ClassName() const override { return "TInstallTask"; }

    // Reads the container, extracts its files, LoadLists, deletes the
    // container; true. A missing container, one that cannot be read or is
    // too short to hold its option blocks, and one whose files could not
    // all be extracted are told in a box and give false (the container
    // then stays).
    bool LoadFromFile();
    // Loads the lists from their temporary files: the version values (0),
    // the licence text (20), the copy list (22), the folder list (21), the
    // shortcut list (23) and the page list (11). A list not given (NULL)
    // is skipped.
    void LoadLists();
    AnsiString GetIDFileName(int ID) const;
    // Deletes the temporary files of the registered identifiers.
    void DeleteTempFiles();

    AnsiString Folder;
    AnsiString ArchiveName = "Install.gzl";
    AnsiString TaskName = "Setup.itk";
    char Header[HeaderSize] = {};

    // The lists the task owns.
    std::unique_ptr<TAttachmentFileList> Attachments;
    std::unique_ptr<TCopyFileTaskList> CopyFileTaskList;
    std::unique_ptr<TCreateFolderTaskList> CreateFolderTaskList;
    std::unique_ptr<TCreateShortcutTaskList> CreateShortcutTaskList;
    // The lists of the program that LoadLists fills (not owned).
    TSoftInfoValueList* SoftInfoValueList = nullptr;
    TLicenseData* LicenseData = nullptr;
    TWizardStepList* WizardStepList = nullptr;
};
