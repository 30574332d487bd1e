/*
 * Checks the timer, menu item, shortcut, image list and splitter components. Most timer cases
 * install a ManualTimerHost, which keeps a clock of its own. Advance and Sleep move that clock and
 * fire each timer that falls due, in time order, and Now follows the clock while the host exists.
 * One timer case uses no host and runs real Qt timers in an event loop. Splitter cases send real
 * mouse input through the window, so each form is shown and its events processed before any drag.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include "ExtCtrls.h"
#include "FormsUI.h"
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
    // Nothing is due before 200 ms.
    clock.Advance(199);
    EXPECT_TRUE(log.empty());
    clock.Advance(401);
    // Advancing to 600 fires every due tick in time order: fast at 200 and 400, slow at 500, then
    // fast at 600.
    EXPECT_EQ(log, (std::vector<std::string>{"fast@200", "fast@400", "slow@500", "fast@600"}));
    log.clear();
    // Disabled at 600, fast misses 800 and 1000. The clock reaches 1100, and only slow fires, at
    // 1000.
    fast.Enabled = false;
    clock.Advance(500);
    EXPECT_EQ(log, std::vector<std::string>{"slow@1000"});
    // Enabling again starts a full interval from now.
    fast.Enabled = true;
    // Re-enabled at 1100, fast is next due at 1300, so 199 ms later nothing new has fired.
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
    // The handler turns its own timer off during the first firing, so a 1000 ms advance fires it
    // once instead of ten times.
    timer.OnTimer = [&](TObject* sender) {
        ++fired;
        static_cast<TTimer*>(sender)->Enabled = false;
    };
    clock.Advance(1000);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.IsRunning());
    // Fire calls OnTimer directly, even while the timer is disabled.
    timer.Fire();
    EXPECT_EQ(fired, 2);
    // An interval of 0 keeps the timer from running even when it is enabled, and the host counts
    // no running timers.
    timer.Interval = 0;
    timer.Enabled = true;
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(clock.RunningCount(), 0);
}

TEST(TTimer, TheTestClockCanDriveNow) {
    TDateTime start = EncodeDate(2024, 5, 1) + EncodeTime(9, 0, 0, 0);
    std::vector<std::string> seen;
    {
        // Now follows the host's clock from start only while clock exists, and the block ends it.
        ManualTimerHost clock(start);
        TTimer timer(nullptr);
        timer.Interval = 1500;
        timer.OnTimer = [&](TObject*) { seen.push_back(FormatDateTime("hh:nn:ss", Now()).std()); };
        // The timer fires at 1.5 s and 3 s. The hh:nn:ss format drops the half second, giving
        // 09:00:01 and 09:00:03.
        clock.Advance(3000);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"09:00:01", "09:00:03"}));
    // With the host gone, Now reads the real clock again, so the year differs from start's.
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
        // Thirty Sleep(100) calls move the host clock 3000 ms in all.
        for (int i = 0; i < 30; ++i) Sleep(100);
        EXPECT_EQ(clock.Elapsed(), 3000u);
    }
    // 3000 / 250 gives 12 firings, the first 250 ms after start.
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front(), "00.250");
    // Thirty real sleeps of 100 ms would take 3 s at the least, however
    // fast the machine; these took none of it.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(3));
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
        // The loop quits after the second firing. The single shot below ends it after 5000 ms if
        // the timer never fires twice.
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
    // Find ignores case and the & marker: "削除(d)" finds "削除(&D)", but a caption without the
    // bracketed part does not match.
    EXPECT_EQ(menu.Items->Find("削除(d)"), b);
    EXPECT_EQ(menu.Items->Find("削除"), nullptr);
    EXPECT_EQ(b->MenuIndex, 2);
    // Setting MenuIndex moves the item within its parent's list.
    b->MenuIndex = 0;
    EXPECT_EQ(menu.Items->Items[0], b);
    // Delete takes an item out without deleting it.
    menu.Items->Delete(0);
    EXPECT_EQ(menu.Items->Count, 2);
    EXPECT_EQ(b->Parent, nullptr);
    // GetMenu walks up from b through a to the menu whose Items holds a.
    a->Add(b);
    EXPECT_EQ(b->GetMenu(), &menu);
    // Deleting an item deletes its items, which leave their owner.
    delete a;
    // The one component left in owner is the menu, and Items keeps only the separator.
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
    // RadioItems with the same GroupIndex under one parent exclude each other, so checking r2
    // unchecks r1.
    r2->Checked = true;
    EXPECT_FALSE(r1->Checked);
    // A click does not check an item by itself, unless AutoCheck.
    int clicks = 0;
    r1->OnClick = [&](TObject*) { ++clicks; };
    // Click runs OnClick but leaves Checked alone.
    r1->Click();
    EXPECT_FALSE(r1->Checked);
    r1->AutoCheck = true;
    // With AutoCheck, the click checks r1 and, through the group, unchecks r2.
    r1->Click();
    EXPECT_TRUE(r1->Checked);
    EXPECT_FALSE(r2->Checked);
    r1->Enabled = false;
    // A disabled item ignores Click, so clicks stays at 2.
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
        // Each text parses back to the same shortcut value.
        EXPECT_EQ(TextToShortCut(c.text), c.shortcut);
    }
    // Parsing ignores case, and a modifier with no key gives 0.
    EXPECT_EQ(TextToShortCut("ctrl+n"), ShortCut('N', TShiftState() << ssCtrl));
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    WORD key;
    TShiftState shift;
    // ShortCutToKey splits a shortcut into its key and shift state. The order of modifiers in the
    // text does not matter.
    ShortCutToKey(TextToShortCut("Shift+Ctrl+D"), key, shift);
    EXPECT_EQ(key, 'D');
    EXPECT_EQ(shift, TShiftState() << ssShift << ssCtrl);
}

TEST(TImageList, AStripBitmapGivesOneImagePerWidth) {
    TempDir dir;
    QImage strip(48, 16, QImage::Format_RGB32);
    // A 48 × 16 strip, white except for 16 red columns in the middle: three 16-pixel images, with
    // the red one at index 1.
    strip.fill(Qt::white);
    for (int x = 16; x < 32; ++x)
        for (int y = 0; y < 16; ++y) strip.setPixel(x, y, qRgb(255, 0, 0));
    std::string file = dir.file("icons.bmp");
    ASSERT_TRUE(strip.save(QString::fromStdString(winfs::NativePath(file)), "BMP"));
    TImageList images(nullptr);
    int changes = 0;
    int id = images.RegisterChanges([&] { ++changes; });
    // AddFromFile returns the index of the first image it adds, 0 here, and cuts the strip by
    // Width, so Count becomes 3.
    EXPECT_EQ(images.AddFromFile(AnsiString(file)), 0);
    EXPECT_EQ(images.Count, 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(images.Pixmap(1).toImage().pixel(3, 3), qRgb(255, 0, 0));
    TBitmap bmp;
    bmp.LoadFromFile(AnsiString(file));
    // AddMasked appends from index 3 and makes clWhite transparent. The white image 3 has alpha 0
    // at its corner, while the red image 4 stays opaque.
    EXPECT_EQ(images.AddMasked(&bmp, clWhite), 3);
    EXPECT_EQ(images.Count, 6);
    EXPECT_EQ(qAlpha(images.Pixmap(3).toImage().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(images.Pixmap(4).toImage().pixel(0, 0)), 255);
    // An index past the end gives a null pixmap.
    EXPECT_TRUE(images.Pixmap(6).isNull());
    images.UnregisterChanges(id);
    images.Delete(0);
    // changes counts the notices from AddFromFile and AddMasked. The Delete after
    // UnregisterChanges is not counted.
    EXPECT_EQ(changes, 2);
    // A new size empties the list.
    images.Width = 32;
    EXPECT_EQ(images.Count, 0);
    EXPECT_THROW(images.AddFromFile(AnsiString(dir.file("missing.bmp"))), EFOpenError);
}

// ---- The splitter, dragged with the mouse through the window system ----

namespace {

// Presses the left button on the window at the middle of a control, moves
// the mouse by (dx, dy) in two steps and lets go: input as Qt's window
// system interface delivers it for a user.
void DragBy(TControl* control, int dx, int dy) {
    QWidget* w = control->Widget();
    QWindow* window = w->window()->windowHandle();
    const QPoint start = w->mapTo(w->window(), w->rect().center());
    // Positions are in the top-level window's coordinates, so the control's centre is mapped into
    // them first.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start + QPoint(dx / 2, dy / 2));
    QTest::mouseMove(window, start + QPoint(dx, dy));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(dx, dy));
    // Events are processed so the release and any re-docking are done before the caller reads
    // sizes.
    ProcessEvents();
}

}  // namespace

TEST(TSplitter, DraggingTheBarResizesTheControlOnItsSide) {
    // A 400 x 300 form: a pane docked on one side, the bar, the rest.
    const struct {
        TAlign align;
        int dx, dy;
        int expected;  // the pane's size after the drag
    } cases[] = {
        {alLeft, 50, 0, 150},   {alLeft, -90, 0, 30},  {alLeft, 290, 0, 400 - 3 - 30},
        {alRight, -40, 0, 140}, {alTop, 0, 25, 125},   {alBottom, 0, -60, 160},
        {alBottom, 0, 100, 30}, {alTop, 0, 190, 300 - 3 - 30},
    };
    // Each pane starts 100 wide or tall, and the cases show a limit of 30 on either side of the
    // bar. Dragging left 90 would leave 10, so the pane stops at 30. Dragging right 290 would
    // leave the rest under 30, so the pane stops at 400 − 3 − 30 = 367.
    for (const auto& c : cases) {
        TForm form(nullptr);
        form.ClientWidth = 400;
        form.ClientHeight = 300;
        const bool vertical = c.align == alTop || c.align == alBottom;
        TPanel* pane = NewPanel(&form, &form, "Pane");
        // Pane and bar get bounds on the side they dock to before Align is set, so they dock in
        // the order pane, bar, then the client.
        pane->SetBounds(c.align == alRight ? 300 : 0, c.align == alBottom ? 200 : 0, 100, 100);
        pane->Align = c.align;
        TSplitter* bar = new TSplitter(&form);
        if (vertical) bar->SetBounds(0, c.align == alBottom ? 150 : 100, 100, 3);
        else bar->SetBounds(c.align == alRight ? 250 : 100, 0, 3, 100);
        bar->Align = c.align;
        bar->Parent = &form;
        TPanel* rest = NewPanel(&form, &form, "Rest");
        rest->Align = alClient;
        int moved = 0;
        bar->OnMoved = [&](TObject* sender) {
            EXPECT_EQ(sender, bar);
            ++moved;
        };
        // The form must be shown and its events processed before mouse input can reach the bar
        // through the window.
        form.Show();
        ProcessEvents();
        // ResizedControl is the control the bar touches on its aligned side.
        ASSERT_EQ(bar->ResizedControl(), pane) << c.align;
        DragBy(bar, c.dx, c.dy);
        const int size = vertical ? pane->Height : pane->Width;
        EXPECT_EQ(size, c.expected) << c.align << " " << c.dx << "," << c.dy;
        // The bar stays against the pane, and the rest takes what is left.
        const int barEdge = c.align == alLeft    ? bar->Left
                            : c.align == alTop   ? bar->Top
                            : c.align == alRight ? 400 - (bar->Left + bar->Width)
                                                 : 300 - (bar->Top + bar->Height);
        EXPECT_EQ(barEdge, c.expected) << c.align;
        EXPECT_EQ(vertical ? rest->Height : rest->Width, (vertical ? 300 : 400) - 3 - c.expected);
        EXPECT_EQ(moved, 1);
        EXPECT_EQ(bar->Cursor, vertical ? crVSplit : crHSplit);
    }
}

TEST(TSplitter, MovingTheMouseWithoutAPressOrWithTheRightButtonMovesNothing) {
    TForm form(nullptr);
    form.ClientWidth = 400;
    form.ClientHeight = 300;
    TPanel* pane = NewPanel(&form, &form, "Pane");
    pane->Width = 100;
    pane->Align = alLeft;
    TSplitter* bar = new TSplitter(&form);
    bar->Left = 100;
    bar->Parent = &form;
    form.Show();
    ProcessEvents();
    QWindow* window = form.Widget()->windowHandle();
    const QPoint at = bar->Widget()->mapTo(form.Widget(), bar->Widget()->rect().center());
    // A move with no button pressed and a right-button drag must both leave the pane at 100.
    QTest::mouseMove(window, at);
    QTest::mouseMove(window, at + QPoint(40, 0));
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseMove(window, at + QPoint(40, 0));
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, at + QPoint(40, 0));
    ProcessEvents();
    EXPECT_EQ(pane->Width, 100);
    // A bar that touches no control drags nothing.
    pane->Visible = false;
    EXPECT_EQ(bar->ResizedControl(), nullptr);
    DragBy(bar, 40, 0);
    // Left 0 shows that, with the pane hidden, the bar docks at the left edge and the drag did not
    // move it.
    EXPECT_EQ(bar->Left, 0);
}
