#include <gtest/gtest.h>

#include <chrono>

#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include "ExtCtrls.h"
#include "FileSystem.h"
#include "ImgList.h"
#include "Menus.h"
#include "SysDateTime.h"
#include "TestSupport.h"
#include "UiSupport.h"

TEST(TTimer, ATestClockFiresDueTimersInOrder) {
    ManualTimerHost clock;
    std::vector<std::string> log;
    TTimer fast(nullptr);
    fast.Interval = 200;
    fast.OnTimer = [&](TObject*) { log.push_back("fast@" + std::to_string(clock.Elapsed())); };
    TTimer slow(nullptr);
    slow.Interval = 500;
    slow.OnTimer = [&](TObject*) { log.push_back("slow@" + std::to_string(clock.Elapsed())); };
    clock.Advance(199);
    EXPECT_TRUE(log.empty());
    clock.Advance(401);
    EXPECT_EQ(log, (std::vector<std::string>{"fast@200", "fast@400", "slow@500", "fast@600"}));
    log.clear();
    fast.Enabled = false;
    clock.Advance(500);
    EXPECT_EQ(log, std::vector<std::string>{"slow@1000"});
    // Enabling again starts a full interval from now.
    fast.Enabled = true;
    clock.Advance(199);
    EXPECT_EQ(log.size(), 1u);
    clock.Advance(1);
    EXPECT_EQ(log.back(), "fast@1300");
}

TEST(TTimer, AHandlerMayStopItsTimerAndATimerCanBeFiredDirectly) {
    ManualTimerHost clock;
    TTimer timer(nullptr);
    timer.Interval = 100;
    int fired = 0;
    timer.OnTimer = [&](TObject* sender) {
        ++fired;
        static_cast<TTimer*>(sender)->Enabled = false;
    };
    clock.Advance(1000);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.IsRunning());
    timer.Fire();
    EXPECT_EQ(fired, 2);
    timer.Interval = 0;
    timer.Enabled = true;
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(clock.RunningCount(), 0);
}

TEST(TTimer, TheTestClockCanDriveNow) {
    TDateTime start = EncodeDate(2024, 5, 1) + EncodeTime(9, 0, 0, 0);
    std::vector<std::string> seen;
    {
        ManualTimerHost clock(start);
        TTimer timer(nullptr);
        timer.Interval = 1500;
        timer.OnTimer = [&](TObject*) { seen.push_back(FormatDateTime("hh:nn:ss", Now()).std()); };
        clock.Advance(3000);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"09:00:01", "09:00:03"}));
    EXPECT_NE(FormatDateTime("yyyy", Now()), "2024");
}

TEST(ManualTimerHost, SleepMovesTheTestClockAndFiresWhatFallsDueWithoutWaiting) {
    TDateTime start = EncodeDate(2024, 5, 1) + EncodeTime(9, 0, 0, 0);
    std::vector<std::string> seen;
    auto begun = std::chrono::steady_clock::now();
    {
        ManualTimerHost clock(start);
        TTimer timer(nullptr);
        timer.Interval = 250;
        timer.OnTimer = [&](TObject*) { seen.push_back(FormatDateTime("ss.zzz", Now()).std()); };
        for (int i = 0; i < 30; ++i) Sleep(100);
        EXPECT_EQ(clock.Elapsed(), 3000u);
    }
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front(), "00.250");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
    // Without a test clock Sleep waits for real.
    auto before = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

TEST(TTimer, QtTimersRunInTheEventLoop) {
    TTimer timer(nullptr);
    timer.Interval = 1;
    QEventLoop loop;
    int fired = 0;
    timer.OnTimer = [&](TObject*) {
        if (++fired == 2) loop.quit();
    };
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 2);
}

TEST(TMenuItem, ItemsTreeOwnershipAndRadioGroups) {
    TComponent owner(nullptr);
    TPopupMenu menu(&owner);
    auto* a = new TMenuItem(&owner);
    a->Caption = "開く(&O)";
    auto* line = NewLine();
    auto* b = NewItem("削除(&D)", ShortCut(VK_DELETE, TShiftState()), false, true, nullptr, 0, "MDelete");
    menu.Items->Add(a);
    menu.Items->Add(line);
    menu.Items->Add(b);
    EXPECT_EQ(menu.Items->Count, 3);
    EXPECT_TRUE(line->IsLine());
    EXPECT_EQ(menu.Items->Find("削除(d)"), b);
    EXPECT_EQ(menu.Items->Find("削除"), nullptr);
    EXPECT_EQ(b->MenuIndex, 2);
    b->MenuIndex = 0;
    EXPECT_EQ(menu.Items->Items[0], b);
    // Delete takes an item out without deleting it.
    menu.Items->Delete(0);
    EXPECT_EQ(menu.Items->Count, 2);
    EXPECT_EQ(b->Parent, nullptr);
    a->Add(b);
    EXPECT_EQ(b->GetMenu(), &menu);
    // Deleting an item deletes its items, which leave their owner.
    delete a;
    EXPECT_EQ(owner.ComponentCount, 1);
    EXPECT_EQ(menu.Items->Count, 1);

    auto* r1 = new TMenuItem(&owner);
    auto* r2 = new TMenuItem(&owner);
    for (TMenuItem* r : {r1, r2}) {
        r->RadioItem = true;
        r->GroupIndex = 3;
        menu.Items->Add(r);
    }
    r1->Checked = true;
    r2->Checked = true;
    EXPECT_FALSE(r1->Checked);
    // A click does not check an item by itself, unless AutoCheck.
    int clicks = 0;
    r1->OnClick = [&](TObject*) { ++clicks; };
    r1->Click();
    EXPECT_FALSE(r1->Checked);
    r1->AutoCheck = true;
    r1->Click();
    EXPECT_TRUE(r1->Checked);
    EXPECT_FALSE(r2->Checked);
    r1->Enabled = false;
    r1->Click();
    EXPECT_EQ(clicks, 2);
}

TEST(TMenuItem, ShortcutTextsBothWays) {
    struct Case {
        TShortCut shortcut;
        const char* text;
    } cases[] = {
        {ShortCut('N', TShiftState() << ssCtrl), "Ctrl+N"},
        {ShortCut(VK_DELETE, TShiftState() << ssShift), "Shift+Del"},
        {ShortCut(VK_F1, TShiftState()), "F1"},
        {ShortCut(VK_RETURN, TShiftState() << ssCtrl << ssAlt), "Ctrl+Alt+Enter"},
        {ShortCut('5', TShiftState()), "5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortcut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortcut);
    }
    EXPECT_EQ(TextToShortCut("ctrl+n"), ShortCut('N', TShiftState() << ssCtrl));
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    WORD key;
    TShiftState shift;
    ShortCutToKey(TextToShortCut("Shift+Ctrl+D"), key, shift);
    EXPECT_EQ(key, 'D');
    EXPECT_EQ(shift, TShiftState() << ssShift << ssCtrl);
}

TEST(TImageList, AStripBitmapGivesOneImagePerWidth) {
    TempDir dir;
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    for (int x = 16; x < 32; ++x)
        for (int y = 0; y < 16; ++y) strip.setPixel(x, y, qRgb(255, 0, 0));
    std::string file = dir.file("icons.bmp");
    ASSERT_TRUE(strip.save(QString::fromStdString(winfs::NativePath(file)), "BMP"));
    TImageList images(nullptr);
    int changes = 0;
    int id = images.RegisterChanges([&] { ++changes; });
    EXPECT_EQ(images.AddFromFile(AnsiString(file)), 0);
    EXPECT_EQ(images.Count, 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(images.Pixmap(1).toImage().pixel(3, 3), qRgb(255, 0, 0));
    TBitmap bmp;
    bmp.LoadFromFile(AnsiString(file));
    EXPECT_EQ(images.AddMasked(&bmp, clWhite), 3);
    EXPECT_EQ(images.Count, 6);
    EXPECT_EQ(qAlpha(images.Pixmap(3).toImage().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(images.Pixmap(4).toImage().pixel(0, 0)), 255);
    EXPECT_TRUE(images.Pixmap(6).isNull());
    images.UnregisterChanges(id);
    images.Delete(0);
    EXPECT_EQ(changes, 2);
    // A new size empties the list.
    images.Width = 32;
    EXPECT_EQ(images.Count, 0);
    EXPECT_THROW(images.AddFromFile(AnsiString(dir.file("missing.bmp"))), EFOpenError);
}
