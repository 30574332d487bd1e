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
