/*
 * Reads a project file into Lines and extracts its Information, Contents and DataFiles sections
 * with THTMLEdit. The constructor loads when given a path, and the instance owns the three lists
 * and the editor. A topic ID is the last comma field of a Contents line. A topic's text is the run
 * of Lines after its "<LNPID:ID>" marker, up to the next marker. MakeTopicPage writes that text to
 * a file and points script sources at the lib folder beside the page.
 */
#include "UnitLNP.h"

#include "HTMLEdit.h"
#include "InfoBox.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "URLEdit.h"

namespace {

const char* const kMarkerHead = "<LNPID:";
const int kSaveTries = 10;
const unsigned kSaveRetryDelay = 100;  // milliseconds

AnsiString MarkerLine(const AnsiString& ID) { return AnsiString(kMarkerHead) + ID + ">"; }

// 7 is the length of kMarkerHead; this prefix test is case-sensitive, while GetTopicData matches a
// topic's full marker line ignoring case.
bool IsMarkerLine(const AnsiString& line) { return line.std().compare(0, 7, kMarkerHead) == 0; }

}  // namespace

TLNP::TLNP(const AnsiString& ProjectFile)
    : HtmlEdit(new THTMLEdit),
      SoftwareNameKey("SoftwareName"),
      ScriptFolderName("lib"),
      Lines(new TStringList),
      Contents(new TStringList),
      DataFiles(new TStringList) {
    // An empty path leaves every list empty and SoftwareName unset.
    if (ProjectFile.IsEmpty()) return;
    try {
        LoadProject(ProjectFile);
    } catch (...) {
        // No destructor runs for a constructor that throws.
        delete Lines;
        delete Contents;
        delete DataFiles;
        delete HtmlEdit;
        throw;
    }
}

TLNP::~TLNP() {
    delete Lines;
    delete Contents;
    delete DataFiles;
    delete HtmlEdit;
}

void TLNP::LoadProject(const AnsiString& ProjectFile) {
    Lines->LoadFromFile(ProjectFile);
    TStringList information;
    HtmlEdit->GetSection(Lines, "Information", &information);
    // A project without the section has no name (and no message: the
    // value reader complains about an empty list).
    SoftwareName = information.Count > 0 ? HtmlEdit->GetValue(&information, SoftwareNameKey) : AnsiString();
    HtmlEdit->GetSection(Lines, "Contents", Contents);
    HtmlEdit->GetSection(Lines, "DataFiles", DataFiles);
}

AnsiString TLNP::GetLastField(const AnsiString& Line) {
    TStringList fields;
    fields.CommaText = Line;
    if (fields.Count == 0) return AnsiString();
    // Example: "Intro,2,intro01" gives "intro01"; an empty line gives an empty string.
    return fields.Strings[fields.Count - 1];
}

AnsiString TLNP::GetTopicID(int Index) {
    // An index out of range shows a message and gives an empty ID.
    if (Index < 0 || Index >= Contents->Count) {
        InfoBox("TLNP::GetTopicID 不正なインデックス(" + AnsiString(Index) +
                ")\nこのインデックスの目次のトピックは存在しないため、\n内容を表示できません");
        return AnsiString();
    }
    return GetLastField(Contents->Strings[Index]);
}

void TLNP::GetTopicIDs(TStrings* List) {
    for (int i = 0; i < Contents->Count; ++i) List->Add(GetLastField(Contents->Strings[i]));
}

bool TLNP::IsTopicID(const AnsiString& ID) {
    for (int i = 0; i < Contents->Count; ++i)
        if (GetLastField(Contents->Strings[i]).AnsiCompareIC(ID) == 0) return true;
    for (int i = 0; i < DataFiles->Count; ++i)
        if (AnsiString(DataFiles->Strings[i]).AnsiCompareIC(ID) == 0) return true;
    return false;
}

void TLNP::GetTopicData(const AnsiString& ID, TStrings* Data) {
    // Cleared first, so a missing marker leaves Data empty after the message.
    Data->Clear();
    const AnsiString marker = MarkerLine(ID);
    int start = -1;
    for (int i = 0; i < Lines->Count; ++i) {
        if (AnsiString(Lines->Strings[i]).AnsiCompareIC(marker) == 0) {
            start = i + 1;
            break;
        }
    }
    if (start < 0) {
        InfoBox("TLNP::GetTopicData\nドキュメントが見つかりません\nTopicID=" + ID);
        return;
    }
    Data->BeginUpdate();
    for (int i = start; i < Lines->Count; ++i) {
        const AnsiString line = Lines->Strings[i];
        if (IsMarkerLine(line)) break;
        Data->Add(line);
    }
    Data->EndUpdate();
}

bool TLNP::MakeTopicPage(const AnsiString& ID, const AnsiString& PagePath) {
    TStringList page;
    // A topic that is not found still produces an empty page file.
    GetTopicData(ID, &page);
    page.Text = ConvertScriptPath(page.Text, ExtractFilePath(PagePath));
    // Up to ten saves, 100 ms apart, so about 0.9 s of waiting before giving up; only
    // EFCreateError is retried, and other exceptions propagate.
    for (int attempt = 1;; ++attempt) {
        try {
            page.SaveToFile(PagePath);
            return true;
        } catch (const EFCreateError&) {
            if (attempt == kSaveTries) break;
        }
        Sleep(kSaveRetryDelay);
    }
    InfoBox("TLNP::MakeTopicPage\nトピックのページを保存できません\n" + PagePath);
    return false;
}

AnsiString TLNP::ConvertScriptPath(const AnsiString& Html, const AnsiString& Folder) {
    // One pass over the page: each script tag is found once, from where
    // the last one ended, and the text is copied once with every tag that
    // has a source rebuilt in its place.
    const std::string& html = Html.std();
    const std::string lower = Html.AnsiLowerCase().std();
    TURLEdit urlEdit;
    std::string out;
    bool changed = false;
    size_t copied = 0, lt = 0, gt = 0;
    for (size_t from = 0; THTMLEdit::NextTag(lower, "script", from, lt, gt); from = gt + 1) {
        const AnsiString tag(html.substr(lt, gt - lt + 1));
        if (!HtmlEdit->ExistsAttribute(tag, "src")) continue;
        const AnsiString source = StringReplace(HtmlEdit->GetAttribute(tag, "src"), "\\", "/", rfReplaceAll);
        // Example: src "js\menu.js" becomes "js/menu.js"; for a page in "C:\out\" it points at
        // "C:\out\lib/" plus the name urlEdit.GetFileName takes from it, then goes through
        // PathToURL.
        const AnsiString path = Folder + ScriptFolderName + "/" + urlEdit.GetFileName(source);
        // Reserves once, and only when a rewrite happens: a page of 8000 characters reserves 9000.
        if (!changed) out.reserve(html.size() + html.size() / 8);
        changed = true;
        // Copies the text between the previous tag and this one, then appends the rebuilt tag.
        out.append(html, copied, lt - copied);
        out += HtmlEdit->RebuildTag(tag, "src", urlEdit.PathToURL(path)).std();
        copied = gt + 1;
    }
    // With no script tag that has a source, the input is returned unchanged.
    if (!changed) return Html;
    out.append(html, copied, std::string::npos);
    return AnsiString(out);
}
