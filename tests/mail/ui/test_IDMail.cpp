/*
 * Checks two TIDMail helpers. IsGroupID gives false for a text that holds an "@" outside two-byte
 * characters, and true otherwise, including the empty text. GetAddressList splits a text at commas
 * into a list, replacing the list's old lines. GetAddressText joins that list back into the same
 * text.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UnitIDMail.h"

TEST(IDMail, ATextWithAnAtSignIsAnAddressList) {
    TIDMail idmail;
    struct Case {
        const char* text;
        bool group;
    };
    const Case cases[] = {
        {"", true},
        {"N_20240101120000", true},
        {"S_KX", true},
        {"a@example.jp", false},
        {"a@example.jp,b@example.jp", false},
        {"@", false},
        {"\x81\x40" "x", true},  // a full-width blank: its trail byte is no "@"
    };
    for (const Case& c : cases) EXPECT_EQ(idmail.IsGroupID(c.text), c.group) << c.text;
}

TEST(IDMail, AddressListsSplitAndJoinAtCommas) {
    TIDMail idmail;
    struct Case {
        const char* text;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"a@example.jp,b@example.jp", {"a@example.jp", "b@example.jp"}},
        {"a@example.jp", {"a@example.jp"}},
        {"a@example.jp,,c@example.jp", {"a@example.jp", "", "c@example.jp"}},
        {"a@example.jp,", {"a@example.jp", ""}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.Add("stale");
        idmail.GetAddressList(c.text, &list);
        EXPECT_EQ(LinesOf(&list), c.list) << c.text;
        EXPECT_EQ(idmail.GetAddressText(&list), c.text);
    }
    TStringList none;
    EXPECT_EQ(idmail.GetAddressText(&none), "");
    // An empty text gives zero lines, not one empty line, unlike a trailing comma, which does give
    // an empty last line.
    idmail.GetAddressList("", &none);
    EXPECT_EQ(none.Count, 0);
}
