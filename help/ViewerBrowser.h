// TViewerBrowser: the help browser as the help viewer hosts it, with the
// commands of the viewer's File and Search menus. Each acts on the topic
// page on display: the page file as written for the control (its scripts
// already pointing into the "lib" folder), or the page as shown.
#pragma once
#include <memory>

#include "HelpWebBrowserForm.h"

class QPrinter;

class TViewerBrowser : public THelpWebBrowser {
public:
    TViewerBrowser(TComponent* AOwner, TWinControl* APanelParent, TWinControl* ATreeParent, TImageList* ATreeImages,
                   const AnsiString& AProjectFile, const AnsiString& ATopicPage,
                   THistoryChangeEvent AOnHistoryChange, TExecScriptEvent AOnExecScript,
                   TTitleChangeEvent AOnTitleChange);
    ~TViewerBrowser() override;
    AnsiString ClassName() const override { return "TViewerBrowser"; }

    // Saves the topic page file under a name the user chooses (written
    // aside and renamed in); a failure is reported.
    void SaveAs();
    // The page set-up of the printer that Print uses.
    void PageSetup();
    // Prints the page as shown, through the print dialog.
    void Print();
    // The topic's caption, ID, type and size in a box.
    void ShowProperties();
    // Puts the focus into the page, then asks for a text and selects its
    // next occurrence in the page.
    void FindInPage();

    // The text last searched for in the page.
    AnsiString FindWord;

private:
    // The topic shown ("" before the first).
    AnsiString shownTopic() const;
    std::unique_ptr<QPrinter> printer_;
};
