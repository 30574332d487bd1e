// A file of named sections, each a list of name=value pairs, held in
// memory: "[name]" header lines, then the section's pair lines. Sections
// keep their order; section names are unique and compared exactly.
#pragma once
#include "Classes.h"
#include "NameValueList.h"

struct TSetSection {
    AnsiString Name;
    TNameValueList* List;
    TSetSection* Next;
};

class TSetFile : public TObject {
public:
    TSetFile();
    ~TSetFile() override;
    AnsiString ClassName() const override { return "TSetFile"; }

    // Appends the sections of a file to those held. A section already held
    // takes the pairs of the file's section after its own. EFOpenError when
    // the file cannot be read.
    void LoadFromFile(const AnsiString& path);
    // Writes every section: "[name]", then name=value lines. EFCreateError
    // when the file cannot be written.
    void SaveToFile(const AnsiString& path);
    // Appends an empty section; nullptr (and nothing added) when the name is
    // taken.
    TSetSection* AddSection(const AnsiString& name);
    TSetSection* GetSection(const AnsiString& name);
    bool ExistsSection(const AnsiString& name);
    int GetSectionCount();
    bool DeleteSection(const AnsiString& name);
    void GetSectionNames(TStrings* names);

private:
    // The section name of a header line: "[" first, and its first "]" last.
    static bool IsHeader(const AnsiString& line, AnsiString& name);

    TSetSection* first_;
    TSetSection* end_;  // sentinel
};
