/*
 * Shows local HTML files in a text browser and routes navigation through the control. Navigate,
 * FollowLink and clicked links resolve relative URLs against the page shown, then pass through go.
 * go asks OnBeforeNavigate2, scrolls for an anchor in the same document, loads file URLs via show,
 * and hands web and mail links to the shell. The browser's page field is the shared state:
 * resolve, loadResource and GetLocationURL read it, and show sets it.
 */
#include "WebBrowser.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <string>

#include "FileSystem.h"
#include "QtText.h"
#include "ShellApi.h"

namespace vclweb {

// The view: link clicks come back to the control; resources load only
// from the control's folder.
class Browser : public QTextBrowser {
public:
    explicit Browser(TCppWebBrowser* owner) : owner_(owner) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // The destructor calls Forget, which clears owner_, so a click after that does
            // nothing.
            if (owner_) owner_->go(owner_->resolve(url));
        });
    }
    void Forget() { owner_ = nullptr; }
    QUrl page;  // the page shown

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        // Only images and style sheets load; every other resource kind gets an empty variant.
        if (!owner_ || (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource))
            return QVariant();
        // The folder is ResourceFolder when set, else the folder of the page shown; with neither,
        // nothing loads.
        QString folder;
        if (!owner_->ResourceFolder.IsEmpty())
            folder = QString::fromStdString(winfs::NativePath(owner_->ResourceFolder.std()));
        else if (page.isLocalFile())
            folder = QFileInfo(page.toLocalFile()).absolutePath();
        if (folder.isEmpty()) return QVariant();
        // canonicalFilePath resolves links and dot segments and is empty for a missing path, so
        // the prefix test below compares real locations.
        const QString base = QFileInfo(folder).canonicalFilePath();
        if (base.isEmpty()) return QVariant();
        QUrl url = name;
        if (url.isRelative()) url = QUrl::fromLocalFile(base + "/").resolved(name);
        if (!url.isLocalFile()) return QVariant();
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        // Accepts only files strictly inside base; appending the slash keeps a sibling folder such
        // as base2 from matching base by prefix.
        if (file.isEmpty() || !file.startsWith(base + "/")) return QVariant();
        std::string data;
        // The Qt path is UTF-8 and is converted with cp932::fromUtf8 before the read.
        if (!winfs::ReadWholeFile(cp932::fromUtf8(file.toStdString()), data)) return QVariant();
        // Style sheets go back as text, images as raw bytes.
        if (type == QTextDocument::StyleSheetResource) return ToQString(AnsiString(std::move(data)));
        return QByteArray(data.data(), static_cast<int>(data.size()));
    }

private:
    TCppWebBrowser* owner_;
};

}  // namespace vclweb

namespace {

QUrl UrlOf(const AnsiString& text) { return QUrl(ToQString(text), QUrl::TolerantMode); }

AnsiString TextOf(const QUrl& url) { return FromQString(url.toString()); }

bool SameDocument(const QUrl& a, const QUrl& b) {
    // Compares without fragments; false whenever a is empty, as when no page has been shown yet.
    return !a.isEmpty() && a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

}  // namespace

TCppWebBrowser::TCppWebBrowser(TComponent* AOwner)
    : TWinControl(AOwner, new vclweb::Browser(this)), view_(static_cast<vclweb::Browser*>(widget_)) {
    AttachWidget(view_->viewport());
    color_ = clWindow;
    SetBounds(0, 0, 300, 150);
    ApplyColor();
}

TCppWebBrowser::~TCppWebBrowser() {
    DisconnectWidget();
    view_->Forget();
}

QTextBrowser* TCppWebBrowser::View() const { return view_; }

void TCppWebBrowser::Navigate(const AnsiString& URL) { go(resolve(UrlOf(URL))); }

void TCppWebBrowser::Navigate2(const AnsiString& URL) { Navigate(URL); }

void TCppWebBrowser::FollowLink(const AnsiString& Href) { go(resolve(UrlOf(Href))); }

QUrl TCppWebBrowser::resolve(const QUrl& url) const {
    if (!url.isRelative() || view_->page.isEmpty()) return url;
    return view_->page.resolved(url);
}

void TCppWebBrowser::go(const QUrl& url) {
    if (url.isEmpty()) return;
    const AnsiString text = TextOf(url);
    bool cancel = false;
    if (OnBeforeNavigate2) OnBeforeNavigate2(this, text, cancel);
    if (cancel) return;
    const QString scheme = url.scheme();
    // A fragment that stays relative (no page to resolve against) or points into the current page
    // only scrolls: nothing loads and OnNavigateComplete2 does not fire.
    if (url.hasFragment() && (url.isRelative() || SameDocument(url, view_->page))) {
        view_->scrollToAnchor(url.fragment());
    } else if (scheme == "file") {
        show(url);
    } else if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        // Web and mail links open outside the control; any other scheme is dropped without notice.
        ShellExecute(GetHandle(), "open", text.c_str(), "", "", SW_SHOWNORMAL);
    }
}

void TCppWebBrowser::show(const QUrl& url) {
    std::string data;
    const AnsiString path = FromQString(url.toLocalFile());
    // A non-local or unreadable file leaves the current page and source unchanged and fires
    // nothing.
    if (path.IsEmpty() || !winfs::ReadWholeFile(path.std(), data)) return;
    source_ = AnsiString(std::move(data));
    // page is set before setHtml so that loadResource resolves the new document's images and style
    // sheets against its folder.
    view_->page = url.adjusted(QUrl::RemoveFragment);
    view_->setHtml(ToQString(source_));
    if (url.hasFragment()) view_->scrollToAnchor(url.fragment());
    else view_->verticalScrollBar()->setValue(0);
    if (OnNavigateComplete2) OnNavigateComplete2(this, TextOf(url));
}

AnsiString TCppWebBrowser::GetLocationURL() const {
    return view_->page.isEmpty() ? AnsiString() : TextOf(view_->page);
}

AnsiString TCppWebBrowser::DocumentText() const { return FromQString(view_->toPlainText()); }

void TCppWebBrowser::GetLinks(TStrings* List) const {
    List->Clear();
    // Walks every fragment of every block; a fragment is a run with one character format, so one
    // link may span several.
    for (QTextBlock block = view_->document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) continue;
            const AnsiString href = TextOf(resolve(QUrl(format.anchorHref(), QUrl::TolerantMode)));
            // A link split over several fragments counts once.
            if (List->Count > 0 && List->Strings[List->Count - 1] == href) {
                QTextBlock::iterator prev = it;
                if (prev != block.begin()) {
                    --prev;
                    if (prev.fragment().charFormat().anchorHref() == format.anchorHref()) continue;
                }
            }
            List->Add(href);
        }
    }
}

bool TCppWebBrowser::FindText(const AnsiString& Text) {
    if (Text.IsEmpty()) return false;
    const QString what = ToQString(Text);
    // Searches forward from the cursor; on failure it moves the cursor to the start and searches
    // once more, so the search wraps around.
    if (view_->find(what)) return true;
    QTextCursor start = view_->textCursor();
    start.movePosition(QTextCursor::Start);
    view_->setTextCursor(start);
    return view_->find(what);
}

AnsiString TCppWebBrowser::SelectedText() const { return FromQString(view_->textCursor().selectedText()); }
