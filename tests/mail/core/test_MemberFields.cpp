/*
 * Checks the member field table and everything derived from it: 45 fields whose widths total 3094
 * bytes, the parallel declaration, identifier, width and label lists, the fixed choice lists of
 * the combo boxes, and CompleteDispName. The derived lists must agree index by index, so that
 * field i means the same in each.
 */
#include <gtest/gtest.h>

#include "MemberFields.h"
#include "MemberTestSupport.h"
#include "TestSupport.h"

TEST(MemberFields, FortyFiveFieldsOfThreeThousandAndNinetyFourBytes) {
    ASSERT_EQ(TMemberFields::Count, 45);
    int bytes = 0;
    // Each field's Width is its byte width, not counting the terminator that is added separately
    // below.
    for (int i = 0; i < TMemberFields::Count; ++i) bytes += TMemberFields::Field(i).Width;
    EXPECT_EQ(bytes, 3094);
    // The record a member table holds: the identifier, each field and its terminator.
    EXPECT_EQ(4 + bytes + TMemberFields::Count, 3143);
}

TEST(MemberFields, DeclarationsIdentifiersWidthsAndNamesInFieldOrder) {
    TStringList defs, ids, widths, names;
    TMemberFields::GetFieldDefs(&defs);
    // The identifier list carries the given prefix, so each entry equals the declaration's text
    // before the comma.
    TMemberFields::GetFieldIDList(&ids, "CID_");
    TMemberFields::GetFieldWidthList(&widths);
    TMemberFields::GetParamStrList(&names);
    ASSERT_EQ(defs.Count, 45);
    EXPECT_EQ(defs.Strings[0], "CID_EDSei,50");
    struct Row {
        int index;
        const char* def;
        const char* name;
    };
    // A sample of indices, not all 45; the gaps hold the numbered runs (mail, URL, phone) between
    // their first and last entries.
    const Row rows[] = {
        {0, "CID_EDSei,50", "姓"},
        {2, "CID_EDSeiRubi,50", "フリガナ（姓）"},
        {4, "CID_EDDispName,50", "表示上の名前"},
        {6, "CID_CBGender,10", "性別"},
        {7, "CID_CBLand,30", "国籍"},
        {8, "CID_EDProfile,100", "プロファイル"},
        {9, "CID_EDMail1,100", "メールアドレス1"},
        {10, "CID_CBMailGroup1,20", "メールアドレス区分1"},
        {11, "CID_EDMail2,100", "メールアドレス2"},
        {18, "CID_CBMailGroup5,20", "メールアドレス区分5"},
        {19, "CID_EDURL1,100", "Webページ1"},
        {28, "CID_CBURLGroup5,20", "Webページ区分5"},
        {29, "CID_EDZip,20", "郵便"},
        {30, "CID_CBState,30", "都道府県"},
        {31, "CID_EDCity,50", "市町村（区）"},
        {33, "CID_EDBuilding,30", "建物名"},
        {34, "CID_EDTel1,30", "電話番号1"},
        {35, "CID_CBTelG1,20", "電話区分1"},
        {43, "CID_CBTelG5,20", "電話区分5"},
        {44, "CID_Memo,1024", "備考"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(defs.Strings[r.index], r.def) << r.index;
        EXPECT_EQ(names.Strings[r.index], r.name) << r.index;
        AnsiString def = r.def;
        // For "CID_EDSei,50" the comma is at position 10 (1-based), so SubString(1, 9) gives
        // "CID_EDSei" and SubString(11, 10) gives "50", the count running past the end.
        EXPECT_EQ(ids.Strings[r.index], def.SubString(1, def.Pos(",") - 1));
        EXPECT_EQ(widths.Strings[r.index], def.SubString(def.Pos(",") + 1, 10));
        EXPECT_EQ(TMemberFields::IndexOfID(ids.Strings[r.index]), r.index);
    }
    // Lookup is case-sensitive: the lowercase form of an existing identifier is not found.
    EXPECT_EQ(TMemberFields::IndexOfID("cid_edsei"), -1);
    EXPECT_EQ(TMemberFields::IndexOfID("CID_Nothing"), -1);
}

TEST(MemberFields, TheChoicesOfTheComboBoxes) {
    TStringList list;
    TMemberFields::GetCountries(&list);
    EXPECT_EQ(list.Count, 151);
    EXPECT_EQ(list.Strings[0], "インド(91)");
    EXPECT_EQ(list.Strings[7], "日本(81)");
    EXPECT_EQ(list.Strings[150], "リビア(218)");
    // A count of 47 after 151 shows that each getter replaces the list's contents rather than
    // appending to them.
    TMemberFields::GetPrefectures(&list);
    EXPECT_EQ(list.Count, 47);
    EXPECT_EQ(list.Strings[12], "神奈川県");
    EXPECT_EQ(list.Strings[14], "東京都");
    EXPECT_EQ(list.Strings[46], "沖縄県");
    TMemberFields::GetTelKinds(&list);
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"自宅電話", "会社電話", "自宅FAX", "会社FAX", "携帯電話",
                                                         "PHS", "ポケベル"}));
    TMemberFields::GetMailKinds(&list);
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"自宅", "会社", "携帯", "転送"}));
    TMemberFields::GetURLKinds(&list);
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"個人", "会社"}));
    TMemberFields::GetGenders(&list);
    EXPECT_EQ(LinesOf(&list), (std::vector<std::string>{"男", "女"}));
}

TEST(MemberFields, CompleteDispNameFillsOnlyAnEmptyDisplayName) {
    struct Case {
        const char* sei;
        const char* mei;
        const char* disp;
        const char* expected;
    };
    // Both names are joined by one space, one empty name yields the other without a space, and an
    // existing display name is kept.
    const Case cases[] = {
        {"山田", "太郎", "", "山田 太郎"},
        {"", "太郎", "", "太郎"},
        {"山田", "", "", "山田"},
        {"", "", "", ""},
        {"山田", "太郎", "たろう", "たろう"},
    };
    for (const Case& c : cases) {
        TStringList values;
        MemberValues(&values, {{TMemberFields::Sei, c.sei}, {TMemberFields::Mei, c.mei},
                               {TMemberFields::DispName, c.disp}});
        TMemberFields::CompleteDispName(&values);
        EXPECT_EQ(values.Strings[TMemberFields::DispName], c.expected) << c.sei << "/" << c.mei;
        // MemberValues fills all 45 fields, and CompleteDispName neither adds nor drops any.
        EXPECT_EQ(values.Count, 45);
    }
}
