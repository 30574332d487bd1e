// The bounce formats that the program carries as its text resource
// "DEADMAIL" (type "TEXT"): a comment block, then one section per format
// with its subject, from, to and mailexp values. Shift_JIS text with CR LF
// lines (the text is plain ASCII).
#include <string_view>

std::string_view DeadMailResourceText() {
    static const char text[] =
        "//Dead Mail Formats\r\n"
        "\r\n"
        "//[ID]\r\n"
        "//subject=\"\"\r\n"
        "//from=\"\"\r\n"
        "//to=\"\"\r\n"
        "//mailexp=\"\"\r\n"
        "[0]\r\n"
        "subject=\"failure notice\"\r\n"
        "from=\"\"\r\n"
        "to=\"--- Below this line is a copy of the message.\"\r\n"
        "mailexp=\"<@>\"\r\n"
        "[1]\r\n"
        "subject=\"Nondeliverable mail\"\r\n"
        "from=\"------Transcript of session follows -------\"\r\n"
        "to=\"--- Below this line is a copy of the message.\"\r\n"
        "mailexp=\"@\"\r\n"
        "[2]\r\n"
        "subject=\"Returned mail: see transcript for details\"\r\n"
        "from=\"   ----- The following addresses had permanent fatal errors -----\"\r\n"
        "to=\"   ----- Transcript of session follows -----\"\r\n"
        "mailexp=\"<@>\"\r\n"
        "[3]\r\n"
        "subject=\"Returned mail: Unknown user\"\r\n"
        "from=\"----- Unsent reason follows -----\"\r\n"
        "to=\"----- Unsent message follows -----\"\r\n"
        "mailexp=\"@... Unknown user\"\r\n"
        "[4]\r\n"
        "subject=\"Returned mail: User unknown\"\r\n"
        "from=\"   ----- The following addresses had permanent fatal errors -----\"\r\n"
        "to=\"   ----- Transcript of session follows -----\"\r\n"
        "mailexp=\"<@>\"\r\n"
        "[5]\r\n"
        "subject=\"Returned mail: User unknown\"\r\n"
        "from=\"   ----- The following addresses had delivery problems -----\"\r\n"
        "to=\"   ----- Non-delivered information -----\"\r\n"
        "mailexp=\"@\"\r\n"
        "[6]\r\n"
        "subject=\"Undeliverable message\"\r\n"
        "from=\"------- Failure Reasons  --------\"\r\n"
        "to=\"------- Returned Message --------\"\r\n"
        "mailexp=\"@\"\r\n";
    return std::string_view(text, sizeof text - 1);
}
