// TAssociateExtensionList: the file types an install registers and an
// uninstall removes ("atAssoExt.tmp"), 680-byte records.
#pragma once
#include <memory>

#include "TaskRecordList.h"

class TFileShell;

struct TAssociateExtension {
    static constexpr int Size = 680;
    char Extension[32];     // with or without the leading "."
    char TypeName[64];      // file type key name
    char Description[64];   // description of the file type
    char Command[256];      // open command (may hold a path macro)
    char IconFile[256];     // an ".ico" file or a program (may hold a path macro)
    std::int16_t IconIndex; // used with a program
    TAssociateExtension* Next;
    void Read(const char* p);
};

class TAssociateExtensionList : public TTaskRecordList<TAssociateExtension> {
public:
    TAssociateExtensionList();
    ~TAssociateExtensionList() override;
    AnsiString ClassName() const override { return "TAssociateExtensionList"; }

    // Clears the list; false when the file does not exist or cannot be
    // read; otherwise one record per whole record of the file.
    bool LoadFromFile(const AnsiString& Path);
    // Registers the record's file type (macros are expanded by the caller
    // first).
    bool Associate(const TAssociateExtension* Item);
    // Removes the record's file type, only while the extension still
    // points at the record's type.
    bool Unassociate(const TAssociateExtension* Item);

private:
    std::unique_ptr<TFileShell> shell_;
};
