/*
 * Keeps the template index and the template bodies in two sectioned text files that are read whole
 * and written whole on every call, and shows the index in a list view. TTemplateFiles does all the
 * file work. TLVMTemplate fills the list, forwards its own operations to the shared
 * TTemplateFiles, and opens template editors. Each editor's save, end and refresh callbacks hold
 * that same TTemplateFiles and a shared pointer back to the list. The destructor clears that
 * pointer, so editors keep saving but stop touching the list.
 */
#include "UnitLVMTemplate.h"

#include "Forms.h"
#include "InputStrQueryForm.h"
#include "SysUtils.h"
#include "TemplateEditorForm.h"
#include "UnitID.h"
#include "UnitTE.h"

namespace {

// Every read or write failure is reported through this box, with an empty title.
void Info(const AnsiString& text) { Application->MessageBox(text.c_str(), "", MB_OK | MB_ICONINFORMATION); }

}  // namespace

// ---- TTemplateFiles ----

TTemplateFiles::TTemplateFiles(const AnsiString& AIndexPath, const AnsiString& ABodyPath)
    : TextEdit(new TTextEdit()), IndexPath(AIndexPath), BodyPath(ABodyPath) {}

TTemplateFiles::~TTemplateFiles() { delete TextEdit; }

bool TTemplateFiles::Load(const AnsiString& Path, TStrings* Lines) {
    Lines->Clear();
    // A missing file counts as empty and as success, so the first save creates it.
    if (!FileExists(Path)) return true;
    try {
        Lines->LoadFromFile(Path);
        return true;
    } catch (const EStreamError&) {
        // Dropping half-read lines keeps callers from writing a partial file back.
        Lines->Clear();
        Info("ファイルを読み込めません。\r\n" + Path);
        return false;
    }
}

bool TTemplateFiles::Save(const AnsiString& Path, TStrings* Lines) {
    try {
        Lines->SaveToFile(Path);
        return true;
    } catch (const EStreamError&) {
        Info("ファイルに書き込めません。\r\n" + Path);
        return false;
    }
}

AnsiString TTemplateFiles::GetBody(const AnsiString& ID) {
    TStringList lines, section;
    // A failed read is not checked here: after the message the lines are empty and the result is
    // "".
    Load(BodyPath, &lines);
    TextEdit->GetSectionRaw(&lines, ID, &section);
    return section.Count == 0 ? AnsiString() : section.Text;
}

void TTemplateFiles::PutSection(TStrings* Lines, const AnsiString& ID, TStrings* Section) {
    // This is tested before SetSection, because afterwards the header is there in both cases.
    const bool replacing = Lines->IndexOf("[" + ID + "]") >= 0;
    TextEdit->SetSection(Lines, ID, Section);
    if (!replacing) return;
    // A section replaced in place is followed by an empty line; when it is
    // the last one, that line would stay at the end of the file and join
    // the body once another section is added after it.
    int i = Lines->IndexOf("[" + ID + "]") + 1;
    while (i < Lines->Count && !(Lines->Strings[i].Length() > 0 && Lines->Strings[i][1] == '[')) ++i;
    // The scan stops at the next line starting with '['; reaching the end means the section was
    // the last. Example: [1], a, "", [2], b, "" after replacing [2]: i goes from 4 to 6, which
    // equals Count, so the final empty line is dropped.
    if (i == Lines->Count && Lines->Count > 0 && Lines->Strings[Lines->Count - 1].IsEmpty())
        Lines->Delete(Lines->Count - 1);
}

bool TTemplateFiles::SetName(const AnsiString& ID, const AnsiString& Name) {
    TStringList lines, section;
    // Stopping on a failed read keeps the file from being overwritten with the emptied lines.
    if (!Load(IndexPath, &lines)) return false;
    TextEdit->GetSection(&lines, ID, &section);
    TextEdit->SetValue(&section, "Name", Name);
    PutSection(&lines, ID, &section);
    return Save(IndexPath, &lines);
}

bool TTemplateFiles::SaveBody(const AnsiString& ID, const AnsiString& Text) {
    TStringList lines, section;
    // The text is split into lines here, and those lines become the whole section.
    section.Text = Text;
    if (!Load(BodyPath, &lines)) return false;
    PutSection(&lines, ID, &section);
    return Save(BodyPath, &lines);
}

bool TTemplateFiles::SaveNew(AnsiString& ID, const AnsiString& Text) {
    AnsiString name;
    {
        TInputStrQuery dlg(Application);
        // A template always has a name: an empty one (or blanks only) is
        // refused and the dialog stays.
        if (!dlg.Execute("テンプレート名の入力", "テンプレートの名前を入力してください", name, true, true))
            return false;
    }
    if (ID.IsEmpty()) {
        // NewID gives "" when every number is taken.
        const AnsiString id = NewID();
        if (id.IsEmpty()) {
            Info("これ以上テンプレートを作成できません。");
            return false;
        }
        // The body first: an index entry never points at a missing body.
        if (!SaveBody(id, Text)) return false;
        // If the name cannot be stored, the body just written is removed again, so no body stays
        // without an index entry.
        if (!SetName(id, name)) {
            DeleteBody(id);
            return false;
        }
        // ID is filled only on full success; after a failure it stays empty, and the next save
        // asks for a new identifier again.
        ID = id;
        return true;
    }
    // For an existing identifier, && skips the name when the body failed. The name dialog above is
    // still shown every time.
    return SaveBody(ID, Text) && SetName(ID, name);
}

bool TTemplateFiles::DeleteSectionOf(const AnsiString& Path, const AnsiString& ID) {
    TStringList lines;
    if (!Load(Path, &lines)) return false;
    // A position equal to the remaining count means the deleted section was the last one.
    const int at = TextEdit->DeleteSection(&lines, ID);
    // The last section's going leaves the empty line before it at the end.
    if (at >= 0 && at == lines.Count && lines.Count > 0 && lines.Strings[lines.Count - 1].IsEmpty())
        lines.Delete(lines.Count - 1);
    // The file is also rewritten when ID had no section.
    return Save(Path, &lines);
}

bool TTemplateFiles::DeleteIndex(const AnsiString& ID) { return DeleteSectionOf(IndexPath, ID); }

bool TTemplateFiles::DeleteBody(const AnsiString& ID) { return DeleteSectionOf(BodyPath, ID); }

AnsiString TTemplateFiles::NewID() {
    TStringList lines, names;
    Load(IndexPath, &lines);
    // Only the index's sections count as used. A body section left without an index entry is
    // replaced by the new body under that identifier.
    TextEdit->GetSectionNames(&lines, &names);
    TIDManage ids;
    return ids.CreateUniqueName(&names, "", 10000);
}

// ---- TLVMTemplate ----

TLVMTemplate::TLVMTemplate(TListView* AListView, const AnsiString& AItemName, const AnsiString& AIndexPath,
                           const AnsiString& ABodyPath, TShowBodyEvent AOnShowBody, TShowCountEvent AOnShowCount)
    : TIDListView(AListView, AItemName),
      files_(std::make_shared<TTemplateFiles>(AIndexPath, ABodyPath)),
      TextEdit(files_->TextEdit),
      IndexPath(files_->IndexPath),
      BodyPath(files_->BodyPath),
      OnShowBody(std::move(AOnShowBody)),
      OnShowCount(std::move(AOnShowCount)),
      self_(std::make_shared<TLVMTemplate*>(this)) {
    TrackEditing = true;
}

// Editor callbacks check *self_ before reaching the list. OnFreed captures this directly, so it is
// cleared instead.
TLVMTemplate::~TLVMTemplate() {
    // The open editors stay open (the user may be typing in one) and keep
    // saving into the files; what they would tell this list ends here.
    *self_ = nullptr;
    for (TTemplateEditor* editor : editors_) editor->OnFreed = nullptr;
    editors_.clear();
}

void TLVMTemplate::Refresh(const AnsiString& ID) {
    // The list is rebuilt in the order the index file lists its sections.
    ListView->Items->BeginUpdate();
    ListView->Items->Clear();
    TStringList lines, names;
    files_->Load(IndexPath, &lines);
    TextEdit->GetSectionNames(&lines, &names);
    for (int i = 0; i < names.Count; ++i) {
        const AnsiString id = names.Strings[i];
        TStringList section;
        TextEdit->GetSection(&lines, id, &section);
        AddItem(id, 0, TextEdit->GetValue(&section, "Name"), nullptr);
    }
    ListView->Items->EndUpdate();
    if (ListView->Items->Count > 0) {
        // The body is shown through ChangeID only for a requested ID that still exists; otherwise
        // the first item is only selected.
        if (!ID.IsEmpty() && GetIDItem(ID)) {
            SelectID(ID);
            ChangeID(ID);
        } else {
            SelectID(GetItemID(ListView->Items->Item[0]));
        }
    }
    // The count reported is the number of index sections.
    if (OnShowCount) OnShowCount(names.Count);
}

TTemplateEditor* TLVMTemplate::NewEditor(bool isNew) {
    TTemplateEditor* editor = new TTemplateEditor(Application);
    editors_.push_back(editor);
    // The editor removes itself from editors_ when freed, so Editors() lists open windows only.
    editor->OnFreed = [this](TTemplateEditor* e) {
        for (auto it = editors_.begin(); it != editors_.end(); ++it)
            if (*it == e) {
                editors_.erase(it);
                break;
            }
    };
    // The callbacks hold the files and a way back to this list that is
    // empty once the list is gone.
    std::shared_ptr<TTemplateFiles> files = files_;
    std::shared_ptr<TLVMTemplate*> list = self_;
    // An edit editor only rewrites the body. A new-template editor goes through SaveNew on every
    // save, so each later save asks for the name again under the identifier taken first.
    editor->OnSave = [files, list, isNew](AnsiString& id, const AnsiString& text) {
        if (!isNew) return files->SaveBody(id, text);
        const bool first = id.IsEmpty();
        if (!files->SaveNew(id, text)) return false;
        // Only the first save, which takes the identifier, adds the editing mark, and only while
        // the list lives.
        if (first && *list) (*list)->AddEditingID(id);
        return true;
    };
    editor->OnEditEnded = [list](const AnsiString& id) {
        if (*list) (*list)->RemoveEditingID(id);
    };
    editor->OnRefresh = [list](const AnsiString& id) {
        if (*list) (*list)->Refresh(id);
    };
    return editor;
}

void TLVMTemplate::NewTemplate(const AnsiString& Text) {
    (void)Text;
    // The identifier is taken when the template is first saved.
    TTemplateEditor* editor = NewEditor(true);
    // The editor is handed its own callbacks set by NewEditor.
    editor->OpenNew("", editor->OnSave, editor->OnEditEnded, editor->OnRefresh);
}

void TLVMTemplate::EditTemplate(const AnsiString& ID, const AnsiString& Text) {
    TTemplateEditor* editor = NewEditor(false);
    editor->OpenEdit(ID, Text, editor->OnSave, editor->OnEditEnded, editor->OnRefresh);
}

AnsiString TLVMTemplate::GetBody(const AnsiString& ID) { return files_->GetBody(ID); }

bool TLVMTemplate::SetName(const AnsiString& ID, const AnsiString& Name) { return files_->SetName(ID, Name); }

bool TLVMTemplate::SaveBody(const AnsiString& ID, const AnsiString& Text) { return files_->SaveBody(ID, Text); }

bool TLVMTemplate::SaveNew(AnsiString& ID, const AnsiString& Text) {
    const bool first = ID.IsEmpty();
    if (!files_->SaveNew(ID, Text)) return false;
    // The editing mark is set only when the identifier was taken by this call.
    if (first) AddEditingID(ID);
    return true;
}

bool TLVMTemplate::DeleteIndex(const AnsiString& ID) { return files_->DeleteIndex(ID); }

bool TLVMTemplate::DeleteBody(const AnsiString& ID) { return files_->DeleteBody(ID); }

AnsiString TLVMTemplate::NewID() { return files_->NewID(); }

void TLVMTemplate::ChangeID(const AnsiString& ID) {
    if (OnShowBody) OnShowBody(GetBody(ID));
}

void TLVMTemplate::EnterID(const AnsiString& ID) {
    const AnsiString id = GetSelectedID();
    // The selected item wins over the given ID. Example: with "3" selected, EnterID("7") opens
    // template 3.
    EditTemplate(id.IsEmpty() ? ID : id, GetBody(id.IsEmpty() ? ID : id));
}

// Only the empty identifier is refused a rename.
bool TLVMTemplate::IsAllowRenameID(const AnsiString& ID) { return !ID.IsEmpty(); }

// Whether SetName succeeded is not reported to the list.
void TLVMTemplate::RenameID(const AnsiString& ID, const AnsiString& NewCaption) { SetName(ID, NewCaption); }

bool TLVMTemplate::DeleteID(const AnsiString& ID, bool Complete) {
    (void)Complete;
    // The index first: a template leaves the list even when its body stays.
    if (!DeleteIndex(ID)) return false;
    // A failed body deletion still reports success, because the index entry is already gone.
    DeleteBody(ID);
    return true;
}

void TLVMTemplate::DeletedIDs(TStrings* IDs) {
    (void)IDs;
    // Counts come from the list's remaining items, not from the file.
    if (ListView->Items->Count == 0 && OnShowBody) OnShowBody("");
    if (OnShowCount) OnShowCount(ListView->Items->Count);
}
