// The member layout: the 45 fields of a member record in their fixed
// order, each with the name of its control on the member form, its width
// in Shift_JIS bytes and its display name. The member form builds its
// controls from this table, and everything else that needs the layout
// (the member tables, the tags, the migration, import and export, the
// send engine) reads it here without creating a window.
//
// A field's identifier is "CID_" + its control name; a member table
// declares each field as identifier + "," + width.
#pragma once
#include "Classes.h"

enum TMemberFieldKind { mfEdit, mfReadingEdit, mfCombo, mfMemo };

struct TMemberField {
    const char* Control;  // the control's name, "EDSei"
    int Width;            // the control's maximum length in bytes
    const char* Display;  // the display name, "姓"
    TMemberFieldKind Kind;
};

class TMemberFields {
public:
    static constexpr int Count = 45;

    // Field indexes (0-based) that other units name.
    enum {
        Sei = 0,
        Mei = 1,
        SeiRubi = 2,
        MeiRubi = 3,
        DispName = 4,
        Nickname = 5,
        Gender = 6,
        Land = 7,
        Profile = 8,
        Mail1 = 9,       // Mail1 + 2 * (n - 1) for address n, its kind right after it
        URL1 = 19,       // likewise for the Web pages
        Zip = 29,
        State = 30,
        City = 31,
        Number = 32,
        Building = 33,
        Tel1 = 34,       // Tel1 + 2 * (n - 1): the number, its kind right after it
        Memo = 44
    };

    static const TMemberField& Field(int index);
    // "CID_" + the control name.
    static AnsiString FieldID(int index);
    // The index of a field identifier ("CID_EDSei"), exact comparison; -1.
    static int IndexOfID(const AnsiString& fieldID);

    // Clears the list and adds prefix + control name of every field.
    static void GetFieldIDList(TStrings* list, const AnsiString& prefix);
    // Clears the list and adds every field's width in decimal.
    static void GetFieldWidthList(TStrings* list);
    // Clears the list and adds the 45 display names.
    static void GetParamStrList(TStrings* list);
    // Clears the list and adds the table declaration of every field,
    // "CID_EDSei,50" and so on.
    static void GetFieldDefs(TStrings* list);
    // In 45 values: an empty display name becomes family name + " " +
    // given name, the blank left out when either part is empty.
    static void CompleteDispName(TStrings* values);
    // Every value with each character that Shift_JIS codes twice (the
    // IBM extended kanji, some signs) in the one form typing gives it, so
    // that a member reads the same whichever way it came in.
    static void UnifyCharacters(TStrings* values);
    // The same for one text.
    static AnsiString UnifyCharacters(const AnsiString& text);

    // The choices the form's combo boxes offer.
    static void GetGenders(TStrings* list);
    static void GetCountries(TStrings* list);
    static void GetPrefectures(TStrings* list);
    static void GetMailKinds(TStrings* list);
    static void GetURLKinds(TStrings* list);
    static void GetTelKinds(TStrings* list);
};
