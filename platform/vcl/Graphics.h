// Colours, fonts, cursors and bitmaps of the class library.
#pragma once
#include <functional>
#include <memory>

#include "Classes.h"
#include "Sets.h"
#include "WinDefs.h"

class QPixmap;
class QFont;

// 0x00BBGGRR, or a system colour (clSystemColor | COLOR_* index).
typedef int TColor;

#ifndef RGB
// Packs red into the low byte, green into the next and blue into bits 16 to 23, so RGB(255, 0, 0)
// gives 0x0000FF, the value of clRed.
#define RGB(r, g, b) \
    ((DWORD)(((BYTE)(r)) | (((DWORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#endif
#ifndef GetRValue
// Each channel is one byte of the 0x00BBGGRR value: GetBValue(clNavy) is (0x800000 >> 16) & 0xFF =
// 0x80.
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))
#endif

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
// Neither value has the full clSystemColor high byte, so ColorToRGB masks them to 24 bits: clNone
// gives 0xFFFFFF and clDefault gives 0.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// All eight high bits are set, so as an int the value is negative. ColorToRGB treats a colour as a
// system colour only when all of these bits are set, then indexes its 25-entry scheme by the low
// byte: clBtnFace (15) gives 0xF0F0F0, and any index past 24 gives 0.
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB value of a colour; system colours resolve to the system's
// standard scheme.
int ColorToRGB(TColor color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// The set spans fsBold to fsStrikeOut, the four styles that ToQFont turns into bold, italic,
// underline and strike-out.
typedef Set<TFontStyle, fsBold, fsStrikeOut> TFontStyles;
typedef BYTE TFontCharset;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;

// A font. Height is in pixels (negative: the height of the characters,
// as the class library stores it); Size is in points at 96 pixels per inch.
// Every change calls OnChange.
class TFont : public TPersistent {
public:
    // Starts as a Japanese Gothic face with Height -12, colour clWindowText and the Shift_JIS
    // charset; at 96 pixels per inch that Height reads back as Size 9.
    TFont();
    AnsiString ClassName() const override { return "TFont"; }
    // Does nothing for a null source, for itself or for a font SameAs this one; otherwise it
    // copies all five fields and calls OnChange once, not once per field.
    void Assign(const TFont* source);

    AnsiString GetName() const { return name_; }
    void SetName(const AnsiString& v);
    int GetHeight() const { return height_; }
    void SetHeight(const int& v);
    // The negated Height times 72 over 96, rounded half away from zero: Height -16 gives 12, and a
    // positive Height gives a negative Size.
    int GetSize() const;
    // Stores a negative Height: Size 10 gives -round(960 / 72) = -13, and GetSize reads that back
    // as 10.
    void SetSize(const int& v);
    TColor GetColor() const { return color_; }
    void SetColor(const TColor& v);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(const TFontStyles& v);
    TFontCharset GetCharset() const { return charset_; }
    void SetCharset(const TFontCharset& v);
    int GetPixelsPerInch() const { return 96; }

    Property<TFont, AnsiString, &TFont::GetName, &TFont::SetName> Name{this};
    Property<TFont, int, &TFont::GetHeight, &TFont::SetHeight> Height{this};
    Property<TFont, int, &TFont::GetSize, &TFont::SetSize> Size{this};
    Property<TFont, TColor, &TFont::GetColor, &TFont::SetColor> Color{this};
    Property<TFont, TFontStyles, &TFont::GetStyle, &TFont::SetStyle> Style{this};
    Property<TFont, TFontCharset, &TFont::GetCharset, &TFont::SetCharset> Charset{this};
    ReadOnlyProperty<TFont, int, &TFont::GetPixelsPerInch> PixelsPerInch{this};

    // Each setter calls it only when the value differs, and Assign only when the fonts differ.
    TNotifyEvent OnChange;

    // The Qt font: the Windows Japanese fonts map to the Noto CJK fonts.
    QFont ToQFont() const;
    bool SameAs(const TFont& other) const;

private:
    void changed();
    AnsiString name_;
    int height_;
    TColor color_;
    TFontStyles style_;
    TFontCharset charset_;
};

typedef short TCursor;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// A bitmap image (any format Qt reads: BMP, PNG, ICO...).
class TBitmap : public TPersistent {
public:
    // Starts with a null pixmap, so Empty is true until an image is loaded, set or assigned;
    // pixmap_ is set here and never reset.
    TBitmap();
    ~TBitmap() override;
    AnsiString ClassName() const override { return "TBitmap"; }
    // EFOpenError when the file cannot be read as an image (Shift_JIS path).
    void LoadFromFile(const AnsiString& fileName);
    // A null source or the bitmap itself is ignored; otherwise the source's pixmap is assigned to
    // this one's.
    void Assign(const TBitmap* source);
    void SetPixmap(const QPixmap& pixmap);
    const QPixmap& Pixmap() const;

    int GetWidth() const;
    int GetHeight() const;
    // LoadFromFile loads into a temporary first, so a failed read throws and leaves the old image
    // and its Empty state as they were.
    bool GetEmpty() const;
    ReadOnlyProperty<TBitmap, int, &TBitmap::GetWidth> Width{this};
    ReadOnlyProperty<TBitmap, int, &TBitmap::GetHeight> Height{this};
    ReadOnlyProperty<TBitmap, bool, &TBitmap::GetEmpty> Empty{this};

private:
    std::unique_ptr<QPixmap> pixmap_;
};
