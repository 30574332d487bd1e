// The syntax check that every recipient address passes just before a mail
// is sent. It shows nothing: a refused address comes back with an error
// text in English and Japanese.
#pragma once
#include "Str.h"

class StrList;

class MailAddress {
public:
    MailAddress();
    ~MailAddress();
    MailAddress(const MailAddress&) = delete;
    MailAddress& operator=(const MailAddress&) = delete;

    // True for an acceptable address; otherwise false with the error text
    // of the first rule broken (error is left alone on true).
    bool CheckAddress(const Str& address, Str& error);
    // The text after the first "@"; "" when there is none.
    Str GetDomain(const Str& address);
    int CountChar(const Str& text, char c);

private:
    Str AllowedChars;
    Str ForbiddenChars;
    StrList* ForbiddenDomainPatterns;
};
