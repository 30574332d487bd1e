// TAttachmentFileList: the attached files of a task container or uninstall
// record. Each attachment identifier (0 to 31) has a fixed temporary file
// name; the files lie in one folder (Setup's). The list holds the
// identifiers registered for one container, in registration order, and
// moves their temporary files into and out of a container.
//
// An attachment record: the name (32 bytes, zero-terminated), the size
// (int32, little-endian) and that many bytes of data.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "AnsiString.h"
#include "Classes.h"

class TAttachmentFileList : public TObject {
public:
    static constexpr int IDCount = 32;
    static constexpr int NameSize = 32;
    static constexpr int RecordHeaderSize = 36;

    // Folder: where the temporary files lie.
    explicit TAttachmentFileList(const AnsiString& Folder);
    AnsiString ClassName() const override { return "TAttachmentFileList"; }

    void AddID(int ID);
    // The temporary file name of the identifier ("" for one without a
    // file); an identifier outside 0 to 31 is told as an internal error
    // and gives "".
    AnsiString GetIDFileName(int ID) const;
    // Folder + the identifier's name.
    AnsiString GetIDFilePath(int ID) const;

    // Appends one attachment record per registered identifier, in order,
    // whose temporary file exists and is not empty. False when such a file
    // cannot be read (nothing appended then).
    bool SaveToStream(std::string& Stream) const;
    // DeleteFiles, then the attachment records of Stream from offset At to
    // its end, each record's data written to Folder + its name (replacing
    // the file), registered or not. Reading stops at a record that is not
    // whole. A name that is not a plain file name (empty, "." or "..", or
    // holding "/" or "\") would land outside the folder: that record is
    // refused and told, and the next one is read. False when a file could
    // not be written (told as well).
    bool LoadFromStream(const std::string& Stream, size_t At);
    // Reads a whole container file (task container or uninstall record):
    // its first AttachmentsAt bytes go to Head (which reads its header and
    // option blocks from them), the attachments after them to their files
    // (LoadFromStream). A file that cannot be read, is too short or whose
    // attachments cannot all be written is told as a failed read and
    // gives false; nothing of its attachments is left then.
    bool LoadContainer(const AnsiString& Path, size_t AttachmentsAt,
                       const std::function<void(const char* Head)>& ReadHead);
    // Deletes Folder + the name of every registered identifier.
    void DeleteFiles() const;

    // A plain file name: a file directly in the folder.
    static bool IsPlainName(const std::string& Name);

    AnsiString Folder;
    std::vector<int> IDs;
};
