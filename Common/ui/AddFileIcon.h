// TAddFileIcon: gives every row of a list view the desktop's icon for the
// file type of the row. The icons are cached per extension in image lists
// that the list's owner keeps (beside them two extension lists: entry i
// names the file type of image i), so each file type is looked up once for
// as long as the owner lives.
//
// The object is a thread that hands its whole work to the main thread
// (Synchronize); the caller goes on at once, and the rows get their icons
// the next time the main thread runs what threads handed over. Until
// then the list shows no images. It frees itself when it ends.
//
//     new TAddFileIcon(false, ListView, SmallImages, LargeImages, SmallExts, LargeExts,
//                      [](TListItem* item, AnsiString& ext) { ext = ...; },
//                      [] { ... });
//
// An owner that goes away before the work ran calls Cancel (on the main
// thread); the loader then touches nothing of it.
#pragma once
#include <functional>

#include <QPixmap>

#include "ImgList.h"
#include "ListViews.h"
#include "Thread.h"

typedef std::function<void(TListItem* Item, AnsiString& Extension)> TGetExtensionEvent;

class TAddFileIcon : public TThread {
public:
    TAddFileIcon(bool CreateSuspended, TListView* AListView, TImageList* ASmallImages, TImageList* ALargeImages,
                 TStringList* ASmallExtensions, TStringList* ALargeExtensions, TGetExtensionEvent AOnGetExtension,
                 std::function<void()> AOnDone);
    ~TAddFileIcon() override;
    AnsiString ClassName() const override { return "TAddFileIcon"; }

    // Main thread only: the work will not touch the list, the image lists
    // or the extension lists, nor call OnDone.
    void Cancel() { Terminate(); }

    // On the main thread: an image index for every row (one image per new
    // extension, in the list of the current size), the image list of the
    // current size attached again, then OnDone.
    void LoadIcons();

    // The desktop's icon of a file named "*" + extension ("." put in front
    // when missing), Width x Height of the image list of that size; a
    // transparent picture when the desktop has none. No file has to exist.
    static QPixmap GetFileTypeIcon(const AnsiString& Extension, bool Small, int Width, int Height);

    bool SmallIcons = true;
    QPixmap Icon;
    TListView* ListView;
    TImageList* SmallImages;
    TImageList* LargeImages;
    TStringList* SmallExtensions;
    TStringList* LargeExtensions;
    TGetExtensionEvent OnGetExtension;
    std::function<void()> OnDone;

protected:
    void Execute() override;
};
