#include "Graphics.h"

#include <QFont>
#include <QPixmap>
#include <QStringList>

#include "FileSystem.h"
#include "QtText.h"

int ColorToRGB(TColor color) {
    if ((color & clSystemColor) != clSystemColor) return color & 0xFFFFFF;
    // The system's standard colour scheme.
    static const int scheme[] = {
        0xC8C8C8,  // scroll bar
        0x000000,  // background
        0xD1B499,  // active caption
        0xDBCDBF,  // inactive caption
        0xF0F0F0,  // menu
        0xFFFFFF,  // window
        0x646464,  // window frame
        0x000000,  // menu text
        0x000000,  // window text
        0x000000,  // caption text
        0xB4B4B4,  // active border
        0xFCF7F4,  // inactive border
        0xABABAB,  // application work space
        0xFF9933,  // highlight
        0xFFFFFF,  // highlight text
        0xF0F0F0,  // button face
        0xA0A0A0,  // button shadow
        0x6D6D6D,  // grey text
        0x000000,  // button text
        0x544E43,  // inactive caption text
        0xFFFFFF,  // button highlight
        0x696969,  // 3D dark shadow
        0xE3E3E3,  // 3D light
        0x000000,  // info text
        0xE1FFFF,  // info background
    };
    int index = color & 0xFF;
    if (index < 0 || index >= static_cast<int>(sizeof scheme / sizeof scheme[0])) return 0;
    return scheme[index];
}

// ---- TFont ----

TFont::TFont()
    : name_("ＭＳ Ｐゴシック"), height_(-12), color_(clWindowText), charset_(SHIFTJIS_CHARSET) {}

void TFont::changed() {
    if (OnChange) OnChange(this);
}

void TFont::Assign(const TFont* source) {
    if (!source || source == this || SameAs(*source)) return;
    name_ = source->name_;
    height_ = source->height_;
    color_ = source->color_;
    style_ = source->style_;
    charset_ = source->charset_;
    changed();
}

bool TFont::SameAs(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
           charset_ == o.charset_;
}

void TFont::SetName(const AnsiString& v) {
    if (v == name_) return;
    name_ = v;
    changed();
}

void TFont::SetHeight(const int& v) {
    if (v == height_) return;
    height_ = v;
    changed();
}

namespace {
// a * b / c rounded to the nearest integer, as the system's MulDiv.
int mulDiv(int a, int b, int c) {
    long long p = static_cast<long long>(a) * b;
    long long r = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(r);
}
}  // namespace

int TFont::GetSize() const { return -mulDiv(height_, 72, GetPixelsPerInch()); }

void TFont::SetSize(const int& v) { SetHeight(-mulDiv(v, GetPixelsPerInch(), 72)); }

void TFont::SetColor(const TColor& v) {
    if (v == color_) return;
    color_ = v;
    changed();
}

void TFont::SetStyle(const TFontStyles& v) {
    if (v == style_) return;
    style_ = v;
    changed();
}

void TFont::SetCharset(const TFontCharset& v) {
    if (v == charset_) return;
    charset_ = v;
    changed();
}

QFont TFont::ToQFont() const {
    QString family = ToQString(name_);
    QStringList families;
    if (family.contains(ToQString("明朝")) || family.contains("Mincho", Qt::CaseInsensitive)) {
        families << "Noto Serif CJK JP";
    } else if (family.contains(ToQString("ゴシック")) || family.contains("Gothic", Qt::CaseInsensitive)) {
        families << "Noto Sans CJK JP";
    } else {
        families << family << "Noto Sans CJK JP";
    }
    QFont f;
    f.setFamilies(families);
    // A positive height includes the internal leading; take it as the
    // character height, which is close enough on screen.
    int px = height_ < 0 ? -height_ : height_;
    if (px > 0) f.setPixelSize(px);
    f.setBold(style_.Contains(fsBold));
    f.setItalic(style_.Contains(fsItalic));
    f.setUnderline(style_.Contains(fsUnderline));
    f.setStrikeOut(style_.Contains(fsStrikeOut));
    return f;
}

// ---- TBitmap ----

TBitmap::TBitmap() : pixmap_(std::make_unique<QPixmap>()) {}

TBitmap::~TBitmap() = default;

void TBitmap::LoadFromFile(const AnsiString& fileName) {
    QPixmap p;
    if (!p.load(QString::fromStdString(winfs::NativePath(fileName.std()))))
        throw EFOpenError("Cannot open file \"" + fileName + "\"");
    *pixmap_ = p;
}

void TBitmap::Assign(const TBitmap* source) {
    if (source && source != this) *pixmap_ = *source->pixmap_;
}

void TBitmap::SetPixmap(const QPixmap& pixmap) { *pixmap_ = pixmap; }

const QPixmap& TBitmap::Pixmap() const { return *pixmap_; }

int TBitmap::GetWidth() const { return pixmap_->width(); }

int TBitmap::GetHeight() const { return pixmap_->height(); }

bool TBitmap::GetEmpty() const { return pixmap_->isNull(); }
