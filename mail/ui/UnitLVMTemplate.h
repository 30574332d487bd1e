// TLVMTemplate: the template list of the template windows. It owns the
// two template files of the data folder: the index (one section per
// template holding its Name) and the bodies (one section per template
// holding its lines). Every operation reads and writes the whole file;
// nothing is kept between operations.
//
// Opening an item (or a new template) opens a template editor. The
// editors are windows of their own: they stay open and keep saving into
// the files when the list (its window) goes; only the list's part (the
// editing marks, showing the list again) ends with it. A new template
// takes its identifier when it is first saved, so two new editors never
// share one.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "IDListView.h"

class TTextEdit;
class TTemplateEditor;

// The two template files and the operations on them, without a list: the
// list and every editor it opened share one.
class TTemplateFiles {
public:
    TTemplateFiles(const AnsiString& AIndexPath, const AnsiString& ABodyPath);
    ~TTemplateFiles();
    AnsiString GetBody(const AnsiString& ID);
    bool SetName(const AnsiString& ID, const AnsiString& Name);
    bool SaveBody(const AnsiString& ID, const AnsiString& Text);
    // Asks for the name, then stores name and body; with an empty ID the
    // template takes a new identifier first (put into ID).
    bool SaveNew(AnsiString& ID, const AnsiString& Text);
    bool DeleteIndex(const AnsiString& ID);
    bool DeleteBody(const AnsiString& ID);
    AnsiString NewID();
    // The file's lines (none when it is missing); false after a message
    // when it cannot be read.
    bool Load(const AnsiString& Path, TStrings* Lines);

    TTextEdit* TextEdit;
    AnsiString IndexPath;
    AnsiString BodyPath;

private:
    // Writes the file aside and renames it in; false after a message.
    bool Save(const AnsiString& Path, TStrings* Lines);
    // Puts the section back in place, or appends it, keeping one empty
    // line between sections and none at the end.
    void PutSection(TStrings* Lines, const AnsiString& ID, TStrings* Section);
    bool DeleteSectionOf(const AnsiString& Path, const AnsiString& ID);
};

class TLVMTemplate : public TIDListView {
public:
    typedef std::function<void(const AnsiString& Text)> TShowBodyEvent;
    typedef std::function<void(int Count)> TShowCountEvent;

    TLVMTemplate(TListView* AListView, const AnsiString& AItemName, const AnsiString& AIndexPath,
                 const AnsiString& ABodyPath, TShowBodyEvent AOnShowBody, TShowCountEvent AOnShowCount);
    ~TLVMTemplate() override;
    AnsiString ClassName() const override { return "TLVMTemplate"; }

    // Shows the templates of the index again and selects ID (the first
    // one for "").
    void Refresh(const AnsiString& ID);
    // An editor for a new template (the text is not put into it).
    void NewTemplate(const AnsiString& Text);
    void EditTemplate(const AnsiString& ID, const AnsiString& Text);
    // The body's lines, each ended by a line break.
    AnsiString GetBody(const AnsiString& ID);
    bool SetName(const AnsiString& ID, const AnsiString& Name);
    bool SaveBody(const AnsiString& ID, const AnsiString& Text);
    // Asks for the name, then stores name and body; with an empty ID the
    // template takes a new identifier first (put into ID). False when
    // cancelled or not stored.
    bool SaveNew(AnsiString& ID, const AnsiString& Text);
    bool DeleteIndex(const AnsiString& ID);
    bool DeleteBody(const AnsiString& ID);
    // The lowest number 0..9999 that the index does not use; "" when all are.
    AnsiString NewID();

    void ChangeID(const AnsiString& ID) override;
    void EnterID(const AnsiString& ID) override;
    // Names are edited in place (only the index changes).
    bool IsAllowRenameID(const AnsiString& ID) override;
    void RenameID(const AnsiString& ID, const AnsiString& NewCaption) override;
    bool DeleteID(const AnsiString& ID, bool Complete) override;
    // After a deletion run: the count again, and an empty viewer when no
    // template is left.
    void DeletedIDs(TStrings* IDs) override;

    // The editors open now.
    const std::vector<TTemplateEditor*>& Editors() const { return editors_; }

private:
    std::shared_ptr<TTemplateFiles> files_;

public:
    TTextEdit*& TextEdit;
    // The paths of the shared files (changing one here changes it for the
    // open editors too).
    AnsiString& IndexPath;
    AnsiString& BodyPath;
    TShowBodyEvent OnShowBody;
    TShowCountEvent OnShowCount;

private:
    // An editor whose callbacks reach this list only while it lives.
    TTemplateEditor* NewEditor(bool isNew);

    std::vector<TTemplateEditor*> editors_;
    // Points at this list while it lives; the editors hold a copy.
    std::shared_ptr<TLVMTemplate*> self_;
};
