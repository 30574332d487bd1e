// The tray icon, the window shapes from bitmaps and the shaped windows.
// The offscreen platform has no notification area: the icon's messages
// and the area's place are given by the tests as the desktop would give
// them, and adding and removing the icon must do no harm there.
#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Menus.h"
#include "RgnSplashForm.h"
#include "UnitRgn.h"
#include "UnitRgnForm.h"
#include "UnitTrayHint.h"
#include "UnitTrayIcon.h"
#include "VirtualKeys.h"

namespace {

// ---- Regions from bitmaps ----

// A bitmap from rows of letters, one pixel each: each letter its colour.
std::unique_ptr<TBitmap> BitmapOf(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[y][x];
            // Neighbouring letters differ in one bit of one channel only.
            image.setPixel(x, y, qRgb(c - 'a', 0x80, c == 'z' ? 1 : 0));
        }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixmap(QPixmap::fromImage(image));
    return bitmap;
}

// The pixels of the region as rows: '#' inside, '.' outside.
std::vector<std::string> Picture(HRGN region, int w, int h) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        for (int x = 0; x < w; ++x) row += PtInRegion(region, x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(RegionEdit, TheTopLeftColourIsTransparentEverywhere) {
    struct Case {
        std::vector<std::string> bitmap;
        std::vector<std::string> region;
    };
    const Case cases[] = {
        // A corner colour found nowhere else: everything else.
        {{"abbb", "bbbb", "bbbb"}, {".###", "####", "####"}},
        // One colour: nothing (an invisible window).
        {{"aaa", "aaa"}, {"...", "..."}},
        {{"a"}, {"."}},
        // Runs open at a row's start, close at its end, several in a row.
        {{"aabbaacc", "baaaaaab", "bbbbbbbb", "abababab"},
         {"..##..##", "#......#", "########", ".#.#.#.#"}},
        // Colours one bit apart are different colours.
        {{"az", "za"}, {".#", "#."}},
    };
    TRegionEdit edit;
    for (const Case& c : cases) {
        auto bitmap = BitmapOf(c.bitmap);
        HRGN region = edit.CreateRegion(bitmap.get());
        const int w = static_cast<int>(c.bitmap[0].size());
        const int h = static_cast<int>(c.bitmap.size());
        EXPECT_EQ(Picture(region, w, h), c.region) << c.bitmap[0];
        // Nothing outside the bitmap.
        EXPECT_FALSE(PtInRegion(region, w, 0));
        EXPECT_FALSE(PtInRegion(region, 0, h));
        EXPECT_FALSE(PtInRegion(region, -1, 0));
        DeleteRgn(region);
    }
}

TEST(RegionEdit, AnEmptyBitmapGivesAnEmptyRegion) {
    TRegionEdit edit;
    TBitmap empty;
    HRGN region = edit.CreateRegion(&empty);
    EXPECT_TRUE(RegionOf(region).isEmpty());
    DeleteRgn(region);
}

TEST(RegionEdit, RegionsCombine) {
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN b = CreateRectRgn(2, 2, 6, 6);
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(RegionOf(d).isEmpty(), true);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(d, 5, 5));
    EXPECT_FALSE(PtInRegion(d, 5, 0));
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(RegionOf(d), QRegion(2, 2, 2, 2));
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_OR), RGN_ERROR);
    for (HRGN r : {a, b, d}) DeleteRgn(r);
}

// ---- Shaped windows ----

// A hint picture: a white rounded panel on a magenta ground (magenta at
// 0,0 is the transparent colour), a blue frame.
std::unique_ptr<TBitmap> HintBitmap() {
    QImage image(240, 140, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(40, 90, 200), 3));
    p.setBrush(QColor(255, 255, 240));
    p.drawRoundedRect(QRect(4, 4, 231, 131), 24, 24);
    p.setPen(QColor(40, 90, 200));
    p.drawText(QRect(24, 24, 200, 30), QStringLiteral("Corvane"));
    p.end();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixmap(QPixmap::fromImage(image));
    return bitmap;
}

class ShapedWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Dialogs().Clear(); }
    void TearDown() override { Dialogs().Clear(); }
};

TEST_F(ShapedWindowTest, TheWindowTakesSizeShapeAndPictureOfTheBitmap) {
    auto bitmap = HintBitmap();
    auto* form = new TRgnForm(nullptr, bitmap.get());
    EXPECT_EQ(Dialogs().Count(), 0u);
    EXPECT_EQ(form->ClientWidth, 240);
    EXPECT_EQ(form->ClientHeight, 140);
    EXPECT_EQ(form->BorderStyle, bsNone);
    EXPECT_EQ(form->FormStyle, fsStayOnTop);
    EXPECT_TRUE(form->KeyPreview);
    EXPECT_FALSE(form->Timer->Enabled);
    // The window keeps its own copy.
    bitmap.reset();
    form->Show();
    QWidget* w = static_cast<QWidget*>(form->Handle.Get());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    const QRegion mask = w->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(239, 139)));
    EXPECT_TRUE(mask.contains(QPoint(120, 70)));
    EXPECT_TRUE(mask.contains(QPoint(5, 70)));  // the frame
    delete form;
}

TEST_F(ShapedWindowTest, ABitmapOfOneColourLeavesNothingVisible) {
    auto bitmap = BitmapOf({"aaaa", "aaaa"});
    TRgnForm form(nullptr, bitmap.get());
    form.Show();
    QWidget* w = static_cast<QWidget*>(form.Handle.Get());
    EXPECT_TRUE(w->mask().intersected(w->rect()).isEmpty());
    EXPECT_FALSE(w->mask().isEmpty());  // a mask, not none
}

TEST_F(ShapedWindowTest, AnEmptyBitmapIsReportedAndTheWindowMadeAllTheSame) {
    TBitmap empty;
    TRgnForm form(nullptr, &empty);
    ASSERT_EQ(Dialogs().Count(), 1u);
    EXPECT_EQ(Dialogs().Last().text.std(), "渡されたBitmapが不正です。");
    EXPECT_EQ(Dialogs().Last().caption.std(), "");
    EXPECT_EQ(Dialogs().Last().flags & MB_ICONMASK, MB_ICONINFORMATION);
    form.Show();
    EXPECT_TRUE(form.Visible);
}

TEST_F(ShapedWindowTest, EnterAndEscapeClose) {
    auto bitmap = HintBitmap();
    for (WORD key : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
        TRgnForm form(nullptr, bitmap.get());
        form.Show();
        WORD k = 'A';
        form.OnKeyDown(&form, k, TShiftState());
        EXPECT_TRUE(form.Visible);
        k = key;
        form.OnKeyDown(&form, k, TShiftState());
        EXPECT_FALSE(form.Visible) << key;
    }
}

TEST_F(ShapedWindowTest, TheTrayHintShowsTwoStatusLines) {
    auto bitmap = HintBitmap();
    TTrayHint hint(nullptr, bitmap.get());
    for (TLabel* label : {hint.LabelStatus, hint.LabelStatus2}) {
        EXPECT_EQ(label->Caption.std(), "");
        EXPECT_TRUE(label->Transparent);
        EXPECT_EQ(label->Left, 24);
    }
    EXPECT_EQ(hint.LabelStatus->Top, 72);
    EXPECT_EQ(hint.LabelStatus2->Top, 96);
    EXPECT_EQ(hint.FormStyle, fsStayOnTop);
    hint.LabelStatus->Caption = "Success:(12) 山田 <a@example.jp>";
    hint.LabelStatus2->Caption = "12 / 120 通目を送信";
    hint.Show();
    SaveFormShot(&hint, "TrayHint");
}

TEST_F(ShapedWindowTest, TheSplashShowsInModesZeroAndOne) {
    auto bitmap = HintBitmap();
    const struct {
        int mode;
        bool shown;
    } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (const auto& c : cases) {
        TRgnSplash splash(nullptr, bitmap.get());
        splash.ShowSplash(c.mode);
        EXPECT_EQ(splash.Visible, c.shown) << c.mode;
    }
}

// ---- The tray icon ----

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dialogs().Clear();
        TNotifyIcon::SetNotifyAreaForTests(&area);
    }
    void TearDown() override {
        delete icon;
        TNotifyIcon::SetNotifyAreaForTests(nullptr);
        Dialogs().Clear();
    }
    // An icon whose callbacks write what they were asked into calls.
    void Make(TImageList* images = nullptr, const char* name = "Corvane", int delay = 3,
              TPopupMenu* popup = nullptr) {
        icon = new TOldTrayIcon(
            nullptr, images, name, [this] { calls.push_back("click"); }, [this] { calls.push_back("dblclick"); },
            [this](int x, int y) { calls.push_back("show " + std::to_string(x) + "," + std::to_string(y)); },
            [this] { calls.push_back("tick"); }, [this] { calls.push_back("hide"); }, 200, 120, delay, popup);
    }
    // The mouse moves to x, y over the icon (the desktop reports it).
    void MoveOnIcon(int x, int y) {
        SetCursorPos(x, y);
        icon->NotifyIcon->Deliver(WM_MOUSEMOVE);
    }
    // The mouse is at x, y at the next ticks.
    void Ticks(int x, int y, int n) {
        SetCursorPos(x, y);
        for (int i = 0; i < n; ++i) icon->TimerHint->Fire();
    }
    std::vector<std::string> Take() {
        std::vector<std::string> r;
        r.swap(calls);
        return r;
    }

    // The notification area: at the bottom of the screen, on the left (the
    // hint fits to its right).
    TRect area{100, 570, 200, 600};
    ManualTimerHost timers;
    TOldTrayIcon* icon = nullptr;
    std::vector<std::string> calls;
};

TEST_F(TrayIconTest, ConstructionReportsAnEmptyNameAndAnImageListNot16Wide) {
    TImageList wide(nullptr);
    wide.Width = 32;
    wide.Height = 32;
    TImageList small(nullptr);
    struct Case {
        const char* name;
        TImageList* images;
        std::vector<std::string> messages;
        bool hasImageList;
    };
    const Case cases[] = {
        {"Corvane", nullptr, {}, false},
        {"Corvane", &small, {}, true},
        {"", nullptr, {"TTrayIcon このクラスは動的に生成する必要があります"}, false},
        {"", &wide,
         {"TTrayIcon このクラスは動的に生成する必要があります", "ImageListのサイズは16*16にしてください。"},
         true},
    };
    for (const Case& c : cases) {
        Dialogs().Clear();
        Make(c.images, c.name);
        EXPECT_EQ(ShownTexts(), c.messages) << c.name;
        for (const ShownMessageBox& box : Dialogs().Shown()) {
            EXPECT_EQ(box.caption.std(), "");
            EXPECT_EQ(box.flags & MB_ICONMASK, MB_ICONINFORMATION);
        }
        EXPECT_EQ(icon->HasImageList, c.hasImageList);
        EXPECT_EQ(icon->Name.std(), c.name);
        delete icon;
        icon = nullptr;
    }
}

TEST_F(TrayIconTest, CreationLoadsAtMost64IconsAndRegistersTheMessage) {
    TImageList images(nullptr);
    QPixmap strip(16 * 70, 16);
    strip.fill(Qt::blue);
    images.Add(strip);
    ASSERT_EQ(images.GetCount(), 70);
    Make(&images);
    EXPECT_EQ(icon->IconCount, 64);
    EXPECT_NE(icon->Icons[63], nullptr);
    EXPECT_EQ(icon->NotifyMessage, RegisterWindowMessage("IconNotify"));
    EXPECT_GE(icon->NotifyMessage, 0xC000u);
    EXPECT_NE(RegisterWindowMessage("Another"), icon->NotifyMessage);
    for (int bound : icon->IconRect) EXPECT_EQ(bound, -1);
    EXPECT_FALSE(icon->HintShown || icon->IconShown || icon->Clicked);
    EXPECT_TRUE(icon->TimerHint->Enabled);
    EXPECT_EQ(icon->TimerHint->Interval, 100u);
}

// Without a notification area (offscreen) the icon comes and goes without
// harm; the record says what the area was told.
TEST_F(TrayIconTest, AddAndRemoveWithoutANotificationArea) {
    TImageList images(nullptr);
    QPixmap one(16, 16);
    one.fill(Qt::red);
    images.Add(one);
    Make(&images);
    icon->AddIcon();
    EXPECT_TRUE(icon->IconShown);
    EXPECT_EQ(icon->IconData.cbSize, 508u);
    EXPECT_EQ(icon->IconData.uFlags, NIF_MESSAGE | NIF_ICON);
    EXPECT_EQ(icon->IconData.uCallbackMessage, icon->NotifyMessage);
    EXPECT_EQ(icon->IconData.hIcon, icon->Icons[0]);
    EXPECT_EQ(icon->IconData.hWnd, icon->Handle.Get());
    EXPECT_EQ(icon->NotifyIcon->Shown(), TNotifyIcon::Available());
    icon->RemoveIcon();
    EXPECT_FALSE(icon->IconShown);
    EXPECT_FALSE(icon->NotifyIcon->Shown());
    icon->RemoveIcon();  // nothing more
    icon->AddIcon();
    delete icon;  // removes it
    icon = nullptr;

    Make();  // no image list: the application's icon
    icon->AddIcon();
    EXPECT_EQ(icon->IconData.hIcon, nullptr);
}

TEST_F(TrayIconTest, MouseMovesExtendTheIconRectangle) {
    Make();
    MoveOnIcon(760, 585);
    EXPECT_EQ(std::vector<int>(icon->IconRect, icon->IconRect + 4), (std::vector<int>{760, 585, 760, 585}));
    MoveOnIcon(752, 590);
    MoveOnIcon(767, 580);
    EXPECT_EQ(std::vector<int>(icon->IconRect, icon->IconRect + 4), (std::vector<int>{752, 580, 767, 590}));
    // Another message number is none of the icon's.
    SetCursorPos(10, 10);
    icon->WndProc(icon->NotifyMessage + 1, WM_MOUSEMOVE);
    EXPECT_EQ(icon->IconRect[0], 752);
    EXPECT_TRUE(Take().empty());
}

TEST_F(TrayIconTest, TheHintShowsAfterTheDelayAndHidesWhenTheMouseLeaves) {
    Make();
    MoveOnIcon(152, 580);
    MoveOnIcon(167, 595);
    Ticks(160, 590, 2);
    EXPECT_TRUE(Take().empty());
    Ticks(160, 590, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "show 160,470"}));
    EXPECT_TRUE(icon->HintShown);
    Ticks(167, 595, 2);  // the bounds are inside
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "tick"}));
    Ticks(168, 595, 1);  // past the icon, inside the area
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide"}));
    EXPECT_FALSE(icon->HintShown);
    EXPECT_EQ(icon->HintTicks, 0);
    Ticks(300, 300, 2);
    EXPECT_TRUE(Take().empty());
}

// The notification area moved (a panel moved to another edge): the cursor
// inside the old icon rectangle is no longer over the icon.
TEST_F(TrayIconTest, TheCursorMustAlsoBeInsideTheNotificationArea) {
    Make(nullptr, "Corvane", 1);
    MoveOnIcon(150, 580);
    MoveOnIcon(170, 590);
    Ticks(160, 585, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "show 160,465"}));
    TRect elsewhere(100, 0, 200, 30);
    TNotifyIcon::SetNotifyAreaForTests(&elsewhere);
    Ticks(160, 585, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide"}));
}

TEST_F(TrayIconTest, AShortRestCountsTowardsTheNext) {
    Make();
    MoveOnIcon(110, 580);
    Ticks(110, 580, 2);
    Ticks(100, 100, 1);
    EXPECT_TRUE(Take().empty());
    Ticks(110, 580, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "show 110,460"}));
}

TEST_F(TrayIconTest, HintsNearTheEdgesArePulledIn) {
    struct Case {
        TRect area;
        TPoint cursor;
        std::string shown;
    };
    const int right = Screen->Width;
    const Case cases[] = {
        // Right edge: the hint ends at the screen's edge.
        {TRect(right - 30, 570, right, 600), TPoint(right - 10, 580),
         "show " + std::to_string(right - 200) + ",460"},
        // Top (a panel at the top of the screen): at the cursor's height.
        {TRect(100, 0, 160, 30), TPoint(120, 10), "show 120,10"},
        // Both.
        {TRect(right - 30, 0, right, 130), TPoint(right - 5, 119), "show " + std::to_string(right - 200) + ",119"},
        // Right at the top: still above the cursor.
        {TRect(100, 0, 160, 130), TPoint(120, 120), "show 120,0"},
    };
    for (const Case& c : cases) {
        area = c.area;
        TNotifyIcon::SetNotifyAreaForTests(&area);
        Make(nullptr, "Corvane", 1);
        MoveOnIcon(c.cursor.x, c.cursor.y);
        Ticks(c.cursor.x, c.cursor.y, 1);
        EXPECT_EQ(Take(), (std::vector<std::string>{"tick", c.shown})) << c.shown;
        delete icon;
        icon = nullptr;
    }
}

TEST_F(TrayIconTest, NoHintAfterADoubleClickUntilTheMouseHasLeft) {
    Make();
    MoveOnIcon(160, 590);
    Ticks(160, 590, 1);
    icon->NotifyIcon->Deliver(WM_LBUTTONDBLCLK);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide", "dblclick"}));
    Ticks(160, 590, 10);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(icon->HintShown);
    Ticks(100, 100, 1);  // left once
    EXPECT_TRUE(Take().empty());
    // Back on the icon: the ticks counted meanwhile bring the hint at once.
    Ticks(160, 590, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"tick", "show 160,470"}));
}

TEST_F(TrayIconTest, ButtonsCallTheOwner) {
    Make();
    icon->NotifyIcon->Deliver(WM_LBUTTONDOWN);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide", "click"}));
    EXPECT_FALSE(icon->Clicked);
    // Without a popup menu the right button does nothing.
    icon->NotifyIcon->Deliver(WM_RBUTTONDOWN);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(icon->Clicked);
    delete icon;
    icon = nullptr;

    TForm owner(nullptr);
    auto* menu = new TPopupMenu(&owner);
    auto* item = new TMenuItem(&owner);
    item->Caption = "元に戻す(&R)";
    menu->Items->Add(item);
    menu->OnPopup = [this](TObject*) { calls.push_back("popup"); };
    Make(nullptr, "Corvane", 3, menu);
    SetCursorPos(760, 590);
    icon->NotifyIcon->Deliver(WM_RBUTTONDOWN);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide", "popup"}));
    EXPECT_TRUE(icon->Clicked);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    delete icon;
    icon = nullptr;
}

}  // namespace
