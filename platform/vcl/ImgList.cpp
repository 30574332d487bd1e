/*
 * Keeps a list of pixmaps, each cut and scaled to the list's Width x Height. Each Add path builds
 * one QPixmap, with a mask where asked, and hands it to addSplit, which slices and stores it.
 * Every change goes through changed(), which fires OnChange and then each registered listener.
 * Indexes are positions in the vector, so Delete moves every later image down by one. Changing
 * Width or Height drops all images.
 */
#include "ImgList.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "FileSystem.h"
#include "WidgetSupport.h"

using namespace vclqt;

struct TImageList::Images {
    std::vector<QPixmap> list;
};

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner), images_(std::make_unique<Images>()) {}

TImageList::~TImageList() = default;

int TImageList::GetCount() const { return static_cast<int>(images_->list.size()); }

// Listeners run from a copy of the map, so one that registers or unregisters during the call does
// not disturb the loop; they run in id order.
void TImageList::changed() {
    if (OnChange) OnChange(this);
    std::map<int, std::function<void()>> copy = listeners_;
    for (auto& l : copy) l.second();
}

int TImageList::RegisterChanges(std::function<void()> listener) {
    int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void TImageList::UnregisterChanges(int id) { listeners_.erase(id); }

int TImageList::addSplit(const QPixmap& p) {
    if (p.isNull()) return -1;
    int first = GetCount();
    // There is more than one image only when the pixmap is wider than Width: at Width 16, a
    // 48-pixel strip gives three images and a 40-pixel one gives two, leaving its last 8 columns
    // unused.
    int n = p.width() > width_ && width_ > 0 ? p.width() / width_ : 1;
    for (int i = 0; i < n; ++i) {
        QPixmap part = n == 1 ? p : p.copy(i * width_, 0, width_, p.height());
        // Parts of another size, such as a single 32x32 image in a 16x16 list, are scaled to fit
        // without keeping the aspect ratio.
        if (part.width() != width_ || part.height() != height_)
            part = part.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        images_->list.push_back(part);
    }
    changed();
    return first;
}

int TImageList::Add(const QPixmap& Image) { return addSplit(Image); }

int TImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->GetEmpty()) return -1;
    QPixmap p = Image->Pixmap();
    if (Mask && !Mask->GetEmpty()) {
        QImage m = Mask->Pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        // Pure white pixels of the mask become transparent in the image; a pixel under any other
        // mask colour stays shown.
        QBitmap bits = QBitmap::fromImage(m.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskOutColor));
        p.setMask(bits);
    }
    return addSplit(p);
}

int TImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->GetEmpty()) return -1;
    QPixmap p = Image->Pixmap();
    p.setMask(p.createMaskFromColor(ToQColor(MaskColor), Qt::MaskInColor));
    return addSplit(p);
}

int TImageList::AddFromFile(const AnsiString& FileName) {
    QPixmap p;
    if (!p.load(QString::fromStdString(winfs::NativePath(FileName.std()))))
        throw EFOpenError("Cannot open file \"" + FileName + "\"");
    return addSplit(p);
}

void TImageList::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + AnsiString(Index) + ")");
    images_->list.erase(images_->list.begin() + Index);
    changed();
}

void TImageList::Clear() {
    if (images_->list.empty()) return;
    images_->list.clear();
    changed();
}

void TImageList::GetBitmap(int Index, TBitmap* Image) const {
    if (Image) Image->SetPixmap(Pixmap(Index));
}

QPixmap TImageList::Pixmap(int Index) const {
    if (Index < 0 || Index >= GetCount()) return QPixmap();
    return images_->list[Index];
}

QIcon TImageList::Icon(int Index) const {
    QPixmap p = Pixmap(Index);
    return p.isNull() ? QIcon() : QIcon(p);
}

void TImageList::SetWidth(const int& v) {
    if (v == width_) return;
    width_ = v;
    Clear();
}

void TImageList::SetHeight(const int& v) {
    if (v == height_) return;
    height_ = v;
    Clear();
}
