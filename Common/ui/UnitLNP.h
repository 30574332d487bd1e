// TLNP: the reader of a help project file ("*.lnd"). The file is Shift_JIS
// text read as lines: ini-like sections first, then the topic documents.
//
//   [Information]      SoftwareName="..." (the product the help describes)
//   [Contents]         one tree-table line per contents node:
//                      depth,caption,image,selected image,expanded,topic ID
//   [Keywords]         (ignored)
//   [DataFiles]        one topic ID per line: topics outside the contents
//   [LNPDocuments]     a line by itself; the documents follow:
//   <LNPID:topmain.htm>
//   ...the HTML lines of the topic...
//
// Section names and document markers are matched without regard to letter
// case; a document runs to the next line that begins with "<LNPID:" or to
// the end of the file. The file is read once, in the constructor; later
// changes to it are not seen.
#pragma once
#include "Classes.h"

class THTMLEdit;

class TLNP : public TObject {
public:
    // Loads the project when the path is not empty (see LoadProject).
    explicit TLNP(const AnsiString& ProjectFile);
    ~TLNP() override;
    AnsiString ClassName() const override { return "TLNP"; }

    // Reads the whole file, then SoftwareName, Contents and DataFiles. A
    // file that cannot be opened throws EFOpenError to the caller.
    void LoadProject(const AnsiString& ProjectFile);
    // The last item of the line split as comma text (commas and unquoted
    // blanks separate, double quotes group); "" for an empty line.
    AnsiString GetLastField(const AnsiString& Line);
    // The topic ID of contents line number Index; an index outside the
    // contents shows a message and gives "".
    AnsiString GetTopicID(int Index);
    // Appends the topic ID of every contents line, in contents order.
    void GetTopicIDs(TStrings* List);
    // Whether the ID (letter case ignored) is the topic of a contents line
    // or a line of [DataFiles].
    bool IsTopicID(const AnsiString& ID);
    // The lines of the ID's document (cleared first). Without a document a
    // message is shown and the lines stay empty.
    void GetTopicData(const AnsiString& ID, TStrings* Data);
    // Writes the topic's document, its scripts taken from the folder
    // ScriptFolderName beside the page, to PagePath (written aside and
    // renamed in). A save that fails is tried again 100 ms later, ten tries
    // in all; after the last one a message names the page and false is
    // returned (the page file is left as it was).
    bool MakeTopicPage(const AnsiString& ID, const AnsiString& PagePath);
    // Every script tag with a "src" gets, in its place, the file URL of
    // Folder + ScriptFolderName + "/" + the file name of its source; a text
    // without script tags comes back unchanged. Folder ends with "/".
    AnsiString ConvertScriptPath(const AnsiString& Html, const AnsiString& Folder);

    THTMLEdit* HtmlEdit;
    AnsiString SoftwareNameKey;
    AnsiString ScriptFolderName;
    TStringList* Lines;
    AnsiString SoftwareName;
    TStringList* Contents;
    TStringList* DataFiles;
};
