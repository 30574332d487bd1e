// The two address checks: TMailEdit::CheckMailAddress for addresses typed
// by the user (with messages), MailAddress::CheckAddress just before
// sending (with an error text).
#include <gtest/gtest.h>

#include <string>

#include "MailAddress.h"
#include "MailEdit.h"
#include "TestSupport.h"

namespace {

const char LABEL[] = "送信元アドレス";

// Builds the message CheckMailAddress is expected to show for a refused character. The character
// is put between the brackets as it is, so " " gives "...(" followed by a blank and ")）".
std::string InvalidCharacter(const std::string& c) {
    return "Bad address syntax（メールアドレスに不正な文字が含まれています(" + c + ")）";
}

}  // namespace

// Each case expects CheckMailAddress to return true exactly when its message is empty. A refused
// address must show one dialog carrying that message, an empty caption and the information icon.
// An accepted address must show none.
TEST(CheckMailAddress, RulesAndMessages) {
    struct Case {
        std::string address;
        std::string message;  // "" when accepted
    } cases[] = {
        {"user@example.com", ""},
        {"a@b@example.com", ""},  // presence only: two "@" pass
        {"first.last@localhost", ""},
        {"user@localhost.", ""},
        {"ｱｲｳ@example.com", ""},  // half-width kana are single bytes
        {"user.example.com", std::string(LABEL) + "に@マークが含まれていません。"},
        {"user@localhost", std::string(LABEL) + "に.が含まれていません。"},
        {"a,b@example.com", std::string(LABEL) + "が正しくありません。\nアドレスにコンマを含めることはできません。"},
        {"@example.com", std::string(LABEL) + "の@の位置が不正です。"},
        {"user.name@", std::string(LABEL) + "の@の位置が不正です。"},
        {"ユーザー@example.com", std::string(LABEL) + "に全角文字を含めることはできません。"},
        // Characters that would break the SMTP command or the From header.
        {"user name@example.com", InvalidCharacter(" ")},
        {"Taro <taro@example.com>", InvalidCharacter(" ")},
        {"<taro@example.com>", InvalidCharacter("<")},
        {"taro@example.com>", InvalidCharacter(">")},
        {"taro@example.com\r\nRCPT TO:<x@y.z>", InvalidCharacter("\r")},
        {"taro@exa\tmple.com", InvalidCharacter("\t")},
        {"taro@example.com\x7F", InvalidCharacter("\x7F")},
        {" taro@example.com", InvalidCharacter(" ")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count below holds only the dialogs of this one call.
        Dialogs().Clear();
        TMailEdit me;
        EXPECT_EQ(me.CheckMailAddress(c.address, LABEL), c.message.empty()) << c.address;
        if (c.message.empty()) {
            EXPECT_EQ(Dialogs().Count(), 0u) << c.address;
        } else {
            // ASSERT rather than EXPECT: if the count is wrong, the test stops here instead of
            // reading Last() from a list that may be empty.
            ASSERT_EQ(Dialogs().Count(), 1u) << c.address;
            EXPECT_EQ(Dialogs().Last().text, c.message.c_str());
            EXPECT_EQ(Dialogs().Last().caption, "");
            EXPECT_EQ(Dialogs().Last().flags, MB_ICONINFORMATION);
        }
    }
}

// With an empty label, even refused addresses ("no-at-sign", one with a blank) return false
// without a dialog. An empty address is refused silently even when a label is given.
TEST(CheckMailAddress, EmptyAddressOrLabelShowsNothing) {
    TMailEdit me;
    EXPECT_FALSE(me.CheckMailAddress("", LABEL));
    EXPECT_FALSE(me.CheckMailAddress("no-at-sign", ""));
    EXPECT_FALSE(me.CheckMailAddress("a b@example.com", ""));
    EXPECT_TRUE(me.CheckMailAddress("a@example.com", ""));
    EXPECT_EQ(Dialogs().Count(), 0u);
}

TEST(MailAddressCheck, ErrorTexts) {
    struct Case {
        std::string address;
        std::string error;  // "" when accepted
    } cases[] = {
        {"user@example.com", ""},
        {"first.last_name-1@sub.example.co.jp", ""},
        {"a..b@example.com", ""},  // ".." only counts in the domain
        {"", "NULL address（メールアドレスが空です）"},
        {"user.example.com", "Bad address syntax（メールアドレスに@の文字が含まれていません）"},
        {"a@b@example.com", "Bad address syntax（メールアドレスに@の文字が2つ以上含まれています）"},
        {"a,b@example.com", "Bad address syntax（メールアドレスに\",\"の文字を含めることはできません）"},
        // The first forbidden character in the order of the set, not of the address.
        {"a/b+c@example.com", "Bad address syntax（メールアドレスに\"+\"の文字を含めることはできません）"},
        {"<a@example.com>", "Bad address syntax（メールアドレスに\"<\"の文字を含めることはできません）"},
        {"a\\b@example.com", "Bad address syntax（メールアドレスに\"\\\"の文字を含めることはできません）"},
        {"user@example..com", "Bad address syntax（メールアドレスのドメインに\"..\"の文字を含めることはできません）"},
        {"user name@example.com", "Bad address syntax（メールアドレスに不正な文字が含まれています( )）"},
        {"user@例え.jp", "Bad address syntax（メールアドレスに不正な文字が含まれています(例)）"},
        {"ｱ@example.com", "Bad address syntax（メールアドレスに不正な文字が含まれています(ｱ)）"},
        {"a~b@example.com", "Bad address syntax（メールアドレスに不正な文字が含まれています(~)）"},
    };
    for (const Case& c : cases) {
        MailAddress check;
        // Starts as "untouched" so the test can tell that an accepted address leaves the error
        // text as it was, and that a refused one overwrites it.
        Str error("untouched");
        const bool ok = check.CheckAddress(Str(c.address.c_str()), error);
        EXPECT_EQ(ok, c.error.empty()) << c.address;
        EXPECT_EQ(std::string(error.c_str()), c.error.empty() ? "untouched" : c.error) << c.address;
    }
    // Neither the accepted nor the refused addresses may show a dialog: this check reports only
    // through its error text.
    EXPECT_EQ(Dialogs().Count(), 0u);
}

// GetDomain returns everything after the first '@' ("a@b@c" gives "b@c"). It returns "" when there
// is no '@' or nothing follows it. CountChar on "" gives 0.
TEST(MailAddressCheck, DomainAndCount) {
    MailAddress check;
    EXPECT_EQ(std::string(check.GetDomain("user@example.com").c_str()), "example.com");
    EXPECT_EQ(std::string(check.GetDomain("a@b@c").c_str()), "b@c");
    EXPECT_EQ(std::string(check.GetDomain("none").c_str()), "");
    EXPECT_EQ(std::string(check.GetDomain("user@").c_str()), "");
    EXPECT_EQ(check.CountChar("a@b@c", '@'), 2);
    EXPECT_EQ(check.CountChar("", '@'), 0);
}

// The presence rules alone (a member's address is picked with them): a
// blank or angle brackets pass, the other rules refuse as the check does.
TEST(CheckMailAddress, PresenceRulesAloneLetBlanksAndBracketsPass) {
    TMailEdit me;
    EXPECT_TRUE(me.PassesAddressRules("a b@example.com"));
    EXPECT_TRUE(me.PassesAddressRules("<a@example.com>"));
    EXPECT_TRUE(me.PassesAddressRules("a@example.com"));
    for (const char* bad : {"", "no-at-sign", "a@nodot", "a,b@c.d", "@a.b", "a.b@", "全角@a.b"})
        EXPECT_FALSE(me.PassesAddressRules(bad)) << bad;
    EXPECT_EQ(Dialogs().Count(), 0u);
}
