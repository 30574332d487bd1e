// Image lists: small pictures of one size, by index, for trees, lists,
// menus and buttons.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Component.h"
#include "Graphics.h"

class QPixmap;
class QIcon;

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;
    AnsiString ClassName() const override { return "TImageList"; }

    // Adds the image (a bitmap wider than Width gives one image per Width
    // pixels); mask: white pixels are transparent. The index of the first
    // image added, or -1 for an empty bitmap.
    int Add(TBitmap* Image, TBitmap* Mask);
    // Pixels of MaskColor are transparent.
    int AddMasked(TBitmap* Image, TColor MaskColor);
    int Add(const QPixmap& Image);
    // Reads an image file (Shift_JIS path); EFOpenError when unreadable.
    int AddFromFile(const AnsiString& FileName);
    void Delete(int Index);
    void Clear();
    void GetBitmap(int Index, TBitmap* Image) const;

    // The image at Index, Width x Height (a null pixmap for a bad index).
    QPixmap Pixmap(int Index) const;
    QIcon Icon(int Index) const;

    int GetCount() const;
    int GetWidth() const { return width_; }
    void SetWidth(const int& v);
    int GetHeight() const { return height_; }
    void SetHeight(const int& v);
    ReadOnlyProperty<TImageList, int, &TImageList::GetCount> Count{this};
    Property<TImageList, int, &TImageList::GetWidth, &TImageList::SetWidth> Width{this};
    Property<TImageList, int, &TImageList::GetHeight, &TImageList::SetHeight> Height{this};

    TNotifyEvent OnChange;
    // Views that show the images hear of every change here (an id for
    // UnregisterChanges).
    int RegisterChanges(std::function<void()> listener);
    void UnregisterChanges(int id);

private:
    void changed();
    int addSplit(const QPixmap& p);
    struct Images;
    std::unique_ptr<Images> images_;
    int width_ = 16;
    int height_ = 16;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
};
