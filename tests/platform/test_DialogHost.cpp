#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "QtDialogHost.h"
#include "QtText.h"
#include "TestSupport.h"
#include "vcl.h"

TEST(DialogHost, DefaultAnswersFollowTheDefaultButton) {
    EXPECT_EQ(DefaultAnswer(MB_OK), IDOK);
    EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(DefaultAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DefaultAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultAnswer(MB_OKCANCEL), IDOK);
}

TEST(DialogHost, ScriptedHostRecordsEveryBoxAndAnswersFromTheQueue) {
    Dialogs().Answer(IDNO);
    EXPECT_EQ(Application->MessageBox("削除しますか？", "確認", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(::MessageBox(nullptr, "text", "alert", MB_ICONINFORMATION | MB_TOPMOST), IDOK);
    Application->Title = "Corvane";
    ShowMessage("終了");
    ASSERT_EQ(Dialogs().Count(), 3u);
    EXPECT_EQ(Dialogs().Shown()[0].text, "削除しますか？");
    EXPECT_EQ(Dialogs().Shown()[0].caption, "確認");
    EXPECT_EQ(Dialogs().Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(Dialogs().Shown()[1].caption, "alert");
    EXPECT_EQ(Dialogs().Last().caption, "Corvane");
    EXPECT_EQ(Dialogs().Last().flags, MB_OK);
}

TEST(DialogHost, QtHostShowsConvertedTextAndMapsTheButtons) {
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    QtDialogHost host;
    QString seenText, seenTitle;
    // Answer the box with "No" once it is up.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                seenText = box->text();
                seenTitle = box->windowTitle();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    int r = host.MessageBox("保存しますか？", "警告", MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(r, IDNO);
    EXPECT_EQ(seenText, QString::fromStdU16String(u"保存しますか？"));
    EXPECT_EQ(seenTitle, QString::fromStdU16String(u"警告"));
    EXPECT_EQ(FromQString(seenText), "保存しますか？");
}

TEST(Cp932, ConvertsBothWaysAndSubstitutes) {
    EXPECT_EQ(cp932::toUtf8(Bytes("95 5C 83 5C 5C 7E")), std::string("\xE8\xA1\xA8\xE3\x82\xBD\\~"));
    EXPECT_EQ(cp932::fromUtf8("\xE8\xA1\xA8\xE3\x82\xBD"), Bytes("95 5C 83 5C"));
    // Half-width kana are single bytes.
    EXPECT_EQ(cp932::fromUtf8("\xEF\xBD\xB1"), Bytes("B1"));
    // A character with no Shift_JIS form, and broken input.
    EXPECT_EQ(cp932::fromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_EQ(cp932::fromUtf8("a\xFF" "b"), "a?b");
    EXPECT_EQ(cp932::toUtf8(Bytes("61 82")), "a\xEF\xBF\xBD");
    EXPECT_FALSE(cp932::isValid(Bytes("82")));
    EXPECT_TRUE(cp932::isValid("表示"));
}

TEST(Cp932, TellsWellFormedUtf8AndConvertsItOnlyWhenNothingIsLost) {
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"", true},
        {"abc,\r\n", true},
        {"\xE5\xB1\xB1\xE7\x94\xB0,\xEF\xBD\xB1", true},    // 山田,ｱ
        {"\xF0\x9F\x98\x80", true},                          // U+1F600
        {"\xC0\xAF", false},                                   // overlong "/"
        {"\xE0\x80\xAF", false},                              // overlong
        {"\xED\xA0\x80", false},                              // a surrogate
        {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
        {"\xE5\xB1", false},                                   // cut short
        {"\x8E\x52\x93\x63", false},                         // 山田 in Shift_JIS
        {"\xC3\xBD\xC4,", false},                             // ﾃｽﾄ, in Shift_JIS
    };
    for (const Case& c : cases) EXPECT_EQ(cp932::isUtf8(c.text), c.utf8) << Hex(c.text);

    std::string sjis;
    EXPECT_TRUE(cp932::fromUtf8Exact("\xE5\xB1\xB1\xE7\x94\xB0 \xE3\x80\x9C\xE2\x91\xA0", sjis));  // 山田 〜①
    EXPECT_EQ(sjis, Bytes("8E 52 93 63 20 81 60 87 40"));
    EXPECT_FALSE(cp932::fromUtf8Exact("a\xF0\x9F\x98\x80" "b", sjis));
    EXPECT_EQ(sjis, "a?b");
    EXPECT_TRUE(cp932::fromUtf8Exact("plain", sjis));
    EXPECT_EQ(sjis, "plain");
}
