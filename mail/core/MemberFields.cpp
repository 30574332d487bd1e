/*
 * Describes a member record's fields in one fixed table. Each row gives the control name, width,
 * display label and kind, and a row's position is the field's index in every value list. The
 * getters turn the table into lists: IDs made as "CID_" plus the control name, widths, labels, and
 * "ID,width" definitions. Other getters fill combo lists from fixed choice arrays.
 * CompleteDispName and UnifyCharacters change the values of a record in place.
 */
#include "MemberFields.h"

#include <string>
#include <unordered_map>

#include "Cp932.h"
#include "SysUtils.h"

namespace {

// The order of the rows is the field order used by Field, FieldID, IndexOfID and the value lists
// given to CompleteDispName. Moving a row changes the index of every field after it.
const TMemberField FIELDS[TMemberFields::Count] = {
    {"EDSei", 50, "姓", mfEdit},
    {"EDMei", 50, "名", mfEdit},
    {"EDSeiRubi", 50, "フリガナ（姓）", mfReadingEdit},
    {"EDMeiRubi", 50, "フリガナ（名）", mfReadingEdit},
    {"EDDispName", 50, "表示上の名前", mfEdit},
    {"EDNickname", 50, "ニックネーム", mfEdit},
    {"CBGender", 10, "性別", mfCombo},
    {"CBLand", 30, "国籍", mfCombo},
    {"EDProfile", 100, "プロファイル", mfEdit},
    {"EDMail1", 100, "メールアドレス1", mfEdit},
    {"CBMailGroup1", 20, "メールアドレス区分1", mfCombo},
    {"EDMail2", 100, "メールアドレス2", mfEdit},
    {"CBMailGroup2", 20, "メールアドレス区分2", mfCombo},
    {"EDMail3", 100, "メールアドレス3", mfEdit},
    {"CBMailGroup3", 20, "メールアドレス区分3", mfCombo},
    {"EDMail4", 100, "メールアドレス4", mfEdit},
    {"CBMailGroup4", 20, "メールアドレス区分4", mfCombo},
    {"EDMail5", 100, "メールアドレス5", mfEdit},
    {"CBMailGroup5", 20, "メールアドレス区分5", mfCombo},
    {"EDURL1", 100, "Webページ1", mfEdit},
    {"CBURLGroup1", 20, "Webページ区分1", mfCombo},
    {"EDURL2", 100, "Webページ2", mfEdit},
    {"CBURLGroup2", 20, "Webページ区分2", mfCombo},
    {"EDURL3", 100, "Webページ3", mfEdit},
    {"CBURLGroup3", 20, "Webページ区分3", mfCombo},
    {"EDURL4", 100, "Webページ4", mfEdit},
    {"CBURLGroup4", 20, "Webページ区分4", mfCombo},
    {"EDURL5", 100, "Webページ5", mfEdit},
    {"CBURLGroup5", 20, "Webページ区分5", mfCombo},
    {"EDZip", 20, "郵便", mfEdit},
    {"CBState", 30, "都道府県", mfCombo},
    {"EDCity", 50, "市町村（区）", mfEdit},
    {"EDNumber", 50, "番地", mfEdit},
    {"EDBuilding", 30, "建物名", mfEdit},
    {"EDTel1", 30, "電話番号1", mfEdit},
    {"CBTelG1", 20, "電話区分1", mfCombo},
    {"EDTel2", 30, "電話番号2", mfEdit},
    {"CBTelG2", 20, "電話区分2", mfCombo},
    {"EDTel3", 30, "電話番号3", mfEdit},
    {"CBTelG3", 20, "電話区分3", mfCombo},
    {"EDTel4", 30, "電話番号4", mfEdit},
    {"CBTelG4", 20, "電話区分4", mfCombo},
    {"EDTel5", 30, "電話番号5", mfEdit},
    {"CBTelG5", 20, "電話区分5", mfCombo},
    {"Memo", 1024, "備考", mfMemo},
};

const char* const GENDERS[] = {"男", "女"};

// The entries are plain display strings, and this order is the order the combo shows.
const char* const COUNTRIES[] = {
    "インド(91)", "インドネシア(62)", "カンボジア(855)", "シンガポール(65)", "スリランカ(94)", "タイ(66)", "台湾(886)", "日本(81)",
    "大韓民国(82)", "中国(86)", "朝鮮民主主義人民共和国（北朝鮮）(850)", "ネパール(977)", "パキスタン(92)", "バングラデシュ(880)",
    "フィリピン(63)", "ブータン(975)", "ブルネイ(673)", "ベトナム(84)", "香港(852)", "マカオ(853)", "マレーシア(60)",
    "ミャンマー(95)", "モルディブ(960)", "モンゴル(976)", "ラオス(856)", "アメリカ(1)", "（ハワイ）(1)", "（グアム）(1)",
    "（サイパン）(1)", "アルゼンチン(54)", "ウルグアイ(598)", "エクアドル(593)", "エルサルバドル(503)", "ガイアナ(592)", "カナダ(1)",
    "キューバ(53)", "グアテマラ(502)", "グレナダ(1)", "コスタリカ(506)", "コロンビア(57)", "ジャマイカ(1)", "スリナム(597)",
    "チリ(56)", "ドミニカ共和国(1)", "トリニダード・トバゴ(1)", "ニカラグア(505)", "ハイチ(509)", "パナマ(507)", "バハマ(1)",
    "パラグアイ(595)", "ブラジル(55)", "ベネズエラ(58)", "ペルー(51)", "ボリビア(591)", "ホンジュラス(504)", "メキシコ(52)",
    "アイスランド(354)", "アイルランド(353)", "アルバニア(355)", "イギリス(44)", "イタリア(39)", "オーストリア(43)", "オランダ(31)",
    "ギリシャ(30)", "スイス(41)", "スウェーデン(46)", "スペイン(34)", "スロバキア(421)", "チェコ(420)", "デンマーク(45)",
    "ドイツ(49)", "ノルウェー(47)", "ハンガリー(36)", "フィンランド(358)", "フランス(33)", "ブルガリア(359)", "ベルギー(32)",
    "ポーランド(48)", "ポルトガル(351)", "モナコ(377)", "ルーマニア(40)", "ルクセンブルク(352)", "ロシア連邦(7)", "オーストラリア(61)",
    "キリバス(686)", "ソロモン諸島(677)", "ツバル(688)", "トンガ(676)", "ナウル(674)", "西サモア(685)", "ニュージーランド(64)",
    "バヌアツ(678)", "パプアニューギニア(675)", "フィジー(679)", "アフガニスタン(93)", "アラブ首長国連邦(971)", "イエメン(967)",
    "イスラエル(972)", "イラン(98)", "イラク(964)", "オマーン(968)", "カタール(974)", "キプロス(357)", "クウェート(965)",
    "サウジアラビア(966)", "シリア(963)", "トルコ(90)", "バーレーン(973)", "レバノン(961)", "ヨルダン(96)", "アルジェリア(213)",
    "アンゴラ(244)", "ウガンダ(256)", "エジプト(20)", "エチオピア(251)", "ガーナ(233)", "カボベルデ(238)", "ガボン(241)",
    "カメルーン(237)", "ギニア(224)", "ギニアビサウ(245)", "ケニア(254)", "コートジボワール(225)", "コモロ(269)",
    "コンゴ民主共和国(243)", "ザンビア(260)", "シエラレオネ(232)", "ジブチ(253)", "ジンバブエ(263)", "スーダン(249)",
    "セーシェル(248)", "赤道ギニア(240)", "セネガル(221)", "ソマリア(252)", "タンザニア(255)", "チャド(235)", "中央アフリカ(236)",
    "チュニジア(216)", "ナイジェリア(234)", "ニジェール(227)", "ボツワナ(267)", "マダガスカル(261)", "マラウイ(265)", "マリ(223)",
    "南アフリカ(27)", "モーリシャス(230)", "モーリタニア(222)", "モザンビーク(258)", "モロッコ(212)", "リベリア(231)", "リビア(218)",
};
// A missing comma would join two literals into one entry and drop the count to 150, so this check
// stops the build instead.
static_assert(sizeof(COUNTRIES) / sizeof(COUNTRIES[0]) == 151, "the country list holds 151 entries");

const char* const PREFECTURES[] = {
    "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県", "福島県", "茨城県", "栃木県", "群馬県",
    "埼玉県", "千葉県", "神奈川県", "山梨県", "東京都", "新潟県", "長野県", "富山県", "石川県", "福井県",
    "岐阜県", "静岡県", "愛知県", "三重県", "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県",
    "鳥取県", "島根県", "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県", "高知県", "福岡県",
    "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県",
};
static_assert(sizeof(PREFECTURES) / sizeof(PREFECTURES[0]) == 47, "47 prefectures");

const char* const MAIL_KINDS[] = {"自宅", "会社", "携帯", "転送"};
const char* const URL_KINDS[] = {"個人", "会社"};
const char* const TEL_KINDS[] = {"自宅電話", "会社電話", "自宅FAX", "会社FAX", "携帯電話", "PHS", "ポケベル"};

// N is deduced from the array reference, so every item is added. Clear replaces whatever the list
// held before, and BeginUpdate and EndUpdate batch the change.
template <size_t N>
void fill(TStrings* list, const char* const (&items)[N]) {
    list->BeginUpdate();
    list->Clear();
    for (const char* s : items) list->Add(s);
    list->EndUpdate();
}

}  // namespace

// There is no bounds check, so index must lie in 0 .. Count-1.
const TMemberField& TMemberFields::Field(int index) { return FIELDS[index]; }

// For example, index 0 gives "CID_EDSei".
AnsiString TMemberFields::FieldID(int index) { return AnsiString("CID_") + FIELDS[index].Control; }

int TMemberFields::IndexOfID(const AnsiString& fieldID) {
    // The map is built once, on the first call. Only full IDs are keys: "CID_EDMail1" gives 9,
    // while "EDMail1" or an unknown name gives -1.
    static const std::unordered_map<std::string, int> byID = [] {
        std::unordered_map<std::string, int> m;
        // emplace keeps the first index for a repeated key. The control names in the table are all
        // distinct, so each index is reachable.
        for (int i = 0; i < Count; ++i) m.emplace(FieldID(i).std(), i);
        return m;
    }();
    auto it = byID.find(fieldID.std());
    return it == byID.end() ? -1 : it->second;
}

void TMemberFields::GetFieldIDList(TStrings* list, const AnsiString& prefix) {
    list->BeginUpdate();
    list->Clear();
    // With the prefix "CID_", each line equals FieldID for the same index.
    for (const TMemberField& f : FIELDS) list->Add(prefix + f.Control);
    list->EndUpdate();
}

void TMemberFields::GetFieldWidthList(TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    for (const TMemberField& f : FIELDS) list->Add(IntToStr(f.Width));
    list->EndUpdate();
}

void TMemberFields::GetParamStrList(TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    for (const TMemberField& f : FIELDS) list->Add(f.Display);
    list->EndUpdate();
}

void TMemberFields::GetFieldDefs(TStrings* list) {
    list->BeginUpdate();
    list->Clear();
    // Each line is an ID and a width in decimal, for example "CID_Memo,1024".
    for (int i = 0; i < Count; ++i) list->Add(FieldID(i) + "," + IntToStr(FIELDS[i].Width));
    list->EndUpdate();
}

void TMemberFields::CompleteDispName(TStrings* values) {
    // Nothing happens when the list is too short to hold the display name or when that name is
    // already set, so a name the user typed is kept.
    if (values->Count <= DispName || !values->Strings[DispName].IsEmpty()) return;
    AnsiString sei = values->Strings[Sei];
    AnsiString mei = values->Strings[Mei];
    AnsiString name = sei;
    // A space goes in only when both parts are non-empty: Sei "A" and Mei "B" give "A B", one part
    // alone gives just that part, and two empty parts leave "".
    if (!sei.IsEmpty() && !mei.IsEmpty()) name += " ";
    name += mei;
    values->Strings[DispName] = name;
}

void TMemberFields::UnifyCharacters(TStrings* values) {
    for (int i = 0; i < values->Count; ++i) {
        const AnsiString value = values->Strings[i];
        AnsiString unified = UnifyCharacters(value);
        // Only entries that actually change are assigned again.
        if (unified != value) values->Strings[i] = unified;
    }
}

AnsiString TMemberFields::UnifyCharacters(const AnsiString& text) {
    // What counts as a variant, and what it becomes, is decided by cp932::unifyVariants working on
    // the raw bytes.
    return AnsiString(cp932::unifyVariants(text.std()));
}

// Each getter replaces the list's contents with its fixed array, in array order.
void TMemberFields::GetGenders(TStrings* list) { fill(list, GENDERS); }
void TMemberFields::GetCountries(TStrings* list) { fill(list, COUNTRIES); }
void TMemberFields::GetPrefectures(TStrings* list) { fill(list, PREFECTURES); }
void TMemberFields::GetMailKinds(TStrings* list) { fill(list, MAIL_KINDS); }
void TMemberFields::GetURLKinds(TStrings* list) { fill(list, URL_KINDS); }
void TMemberFields::GetTelKinds(TStrings* list) { fill(list, TEL_KINDS); }
