// TCppWebBrowser: the web browser control of the help pages, over a
// QTextBrowser. It shows local pages only and runs no script.
//
// Every navigation (Navigate, Navigate2, a click on a link) first goes to
// OnBeforeNavigate2 with the URL, which may cancel it. Links are resolved
// against the page shown before they are reported. What is not cancelled:
// - "file:" URL: the file's Shift_JIS text is shown as HTML (a fragment
//   then scrolls to its anchor); OnNavigateComplete2 follows. A file that
//   cannot be read shows nothing and completes nothing.
// - a fragment of the page shown ("#name", or the page's own URL with one):
//   scrolls there.
// - "http:", "https:", "mailto:": handed to the desktop's opener (the
//   shell's "open"), never loaded into the control.
// - anything else: ignored.
// Pictures and style sheets of a page load only from local files inside
// ResourceFolder (the page's own folder when that is empty); relative
// names resolve against that folder. Nothing is ever fetched from the
// network.
#pragma once
#include <functional>

#include "Controls.h"

class QTextBrowser;
class QUrl;
namespace vclweb {
class Browser;
}

class TCppWebBrowser : public TWinControl {
public:
    explicit TCppWebBrowser(TComponent* AOwner);
    ~TCppWebBrowser() override;
    AnsiString ClassName() const override { return "TCppWebBrowser"; }

    void Navigate(const AnsiString& URL);
    // As Navigate (flags, target frame, post data and headers have no use
    // here).
    void Navigate2(const AnsiString& URL);
    // What a click on a link with that href does (the href is resolved
    // against the page shown first).
    void FollowLink(const AnsiString& Href);

    // The URL of the page shown ("" before the first).
    AnsiString GetLocationURL() const;
    // The text of the page as shown (Shift_JIS).
    AnsiString DocumentText() const;
    // The HTML source of the page shown (Shift_JIS, as read from the file).
    AnsiString DocumentSource() const { return source_; }
    // The href of every link of the page, resolved, in document order.
    void GetLinks(TStrings* List) const;
    // Searches the page for the text from the selection on (wrapping
    // round once); true when found, and the hit is selected.
    bool FindText(const AnsiString& Text);
    // The text selected in the page.
    AnsiString SelectedText() const;

    // Folder of the pages' pictures and style sheets (Shift_JIS path).
    AnsiString ResourceFolder;

    ReadOnlyProperty<TCppWebBrowser, AnsiString, &TCppWebBrowser::GetLocationURL> LocationURL{this};

    std::function<void(TObject* Sender, const AnsiString& URL, bool& Cancel)> OnBeforeNavigate2;
    std::function<void(TObject* Sender, const AnsiString& URL)> OnNavigateComplete2;

    // The view (for printing and pictures of it).
    QTextBrowser* View() const;

private:
    friend class vclweb::Browser;
    void go(const QUrl& url);
    void show(const QUrl& url);
    QUrl resolve(const QUrl& url) const;
    vclweb::Browser* view_;
    AnsiString source_;
};
