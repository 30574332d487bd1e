/*
 * Gives list-view rows the file-type icon for each row's extension. The constructor detaches both
 * image lists and records the view style. Execute hands LoadIcons to the main thread. LoadIcons
 * asks OnGetExtension for each row's extension, reuses the cached image index or makes a new icon,
 * then reattaches the image list of the current size and calls OnDone. GetFileTypeIcon resolves an
 * icon by extension through the MIME database and the icon theme, then centres it on a transparent
 * canvas of the list's size.
 */
#include "AddFileIcon.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>

#include "QtText.h"

TAddFileIcon::TAddFileIcon(bool CreateSuspended, TListView* AListView, TImageList* ASmallImages,
                           TImageList* ALargeImages, TStringList* ASmallExtensions, TStringList* ALargeExtensions,
                           TGetExtensionEvent AOnGetExtension, std::function<void()> AOnDone)
    : TThread(CreateSuspended),
      ListView(AListView),
      SmallImages(ASmallImages),
      LargeImages(ALargeImages),
      SmallExtensions(ASmallExtensions),
      LargeExtensions(ALargeExtensions),
      OnGetExtension(std::move(AOnGetExtension)),
      OnDone(std::move(AOnDone)) {
    // The thread object deletes itself once Execute returns.
    FreeOnTerminate = true;
    // Until LoadIcons reattaches a list, the rows show no images.
    ListView->SmallImages = nullptr;
    ListView->LargeImages = nullptr;
    // The size is chosen once, here. Every view style except vsIcon uses small images, and a later
    // change of style is not seen.
    SmallIcons = ListView->ViewStyle != vsIcon;
}

TAddFileIcon::~TAddFileIcon() {}

void TAddFileIcon::Execute() {
    if (Terminated) return;
    Synchronize([this] { LoadIcons(); });
}

void TAddFileIcon::LoadIcons() {
    // This is checked again because Cancel may come after Execute has handed the work over but
    // before it runs.
    if (Terminated) return;
    TImageList* images = SmallIcons ? SmallImages : LargeImages;
    TStringList* extensions = SmallIcons ? SmallExtensions : LargeExtensions;
    for (int i = 0; i < ListView->Items->Count; ++i) {
        TListItem* item = ListView->Items->Item[i];
        AnsiString ext;
        if (OnGetExtension) OnGetExtension(item, ext);
        // Lowercasing makes "TXT" and "txt" share one cache entry.
        ext = ext.AnsiLowerCase();
        int index = extensions->IndexOf(ext);
        if (index < 0) {
            Icon = GetFileTypeIcon(ext, SmallIcons, images->Width, images->Height);
            // The two lists grow together, whatever the image list makes
            // of the picture.
            if (images->Add(Icon) < 0) images->Add(GetFileTypeIcon("", SmallIcons, images->Width, images->Height));
            extensions->Add(ext);
            // This index is valid because the image list and the extension list grow in step.
            index = extensions->Count - 1;
        }
        item->ImageIndex = index;
    }
    if (SmallIcons)
        ListView->SmallImages = SmallImages;
    else
        ListView->LargeImages = LargeImages;
    if (OnDone) OnDone();
}

QPixmap TAddFileIcon::GetFileTypeIcon(const AnsiString& Extension, bool Small, int Width, int Height) {
    (void)Small;
    AnsiString ext = Extension;
    // ext[1] is the first character (1-based). For example, "txt" becomes ".txt", so the name
    // looked up is "file.txt".
    if (!ext.IsEmpty() && ext[1] != '.') ext = "." + ext;
    QIcon icon;
    if (!ext.IsEmpty()) {
        const QString name = QStringLiteral("file") + ToQString(ext);
        // MatchExtension goes by the name alone, so no file is read.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (type.isValid()) {
            icon = QIcon::fromTheme(type.iconName());
            if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
        }
    }
    if (icon.isNull()) icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    // Exactly one image of the list's size: a wider picture would be split
    // into several images.
    QPixmap result(Width > 0 ? Width : 16, Height > 0 ? Height : 16);
    result.fill(Qt::transparent);
    if (!icon.isNull()) {
        const QPixmap p = icon.pixmap(result.size());
        if (!p.isNull()) {
            QPainter painter(&result);
            // The icon is scaled with its aspect ratio kept, then centred. For example, a 32x24
            // picture on a 32x32 canvas is drawn at (0,4).
            const QPixmap s = p.size() == result.size() ? p : p.scaled(result.size(), Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation);
            painter.drawPixmap((result.width() - s.width()) / 2, (result.height() - s.height()) / 2, s);
        }
    }
    return result;
}
