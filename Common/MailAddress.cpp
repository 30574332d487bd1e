/*
 * Checks one address against fixed rules in order: not empty, exactly one "@", none of the
 * forbidden characters, no forbidden pattern in the domain, then only allowed characters. The
 * first rule broken writes its message into error and stops the check. The constructor fills the
 * two character sets and the one domain pattern, and the destructor frees the pattern list that
 * the object owns.
 */
#include "MailAddress.h"

#include <string>

#include "StrList.h"

MailAddress::MailAddress()
    : AllowedChars("@.-_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
      ForbiddenChars(",;:*^<>()+!\"#$%&'=?/\\"),
      ForbiddenDomainPatterns(new StrList) {
    // The only domain pattern is two dots in a row, so "a@b..jp" is refused.
    ForbiddenDomainPatterns->Add("..");
}

MailAddress::~MailAddress() { delete ForbiddenDomainPatterns; }

int MailAddress::CountChar(const Str& text, char c) {
    int n = 0;
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == c) ++n;
    return n;
}

Str MailAddress::GetDomain(const Str& address) {
    const int at = address.FindChar('@');
    if (at < 0) return Str("");
    return Str(std::string(address.GetData() + at + 1, address.Length() - at - 1).c_str());
}

bool MailAddress::CheckAddress(const Str& address, Str& error) {
    // A copy of the bytes, with null data taken as empty, so the final loop can quote the
    // offending bytes.
    const std::string text(address.GetData() ? address.GetData() : "", address.Length());
    if (text.empty()) {
        error = "NULL address（メールアドレスが空です）";
        return false;
    }
    const int ats = CountChar(address, '@');
    if (ats == 0) {
        error = "Bad address syntax（メールアドレスに@の文字が含まれていません）";
        return false;
    }
    if (ats > 1) {
        error = "Bad address syntax（メールアドレスに@の文字が2つ以上含まれています）";
        return false;
    }
    // The forbidden set is checked before the allowed set, so these characters get a message that
    // names them.
    for (int i = 0; i < ForbiddenChars.Length(); ++i) {
        const char c = ForbiddenChars[i];
        if (address.FindChar(c) >= 0) {
            std::string e = "Bad address syntax（メールアドレスに\"";
            e += c;
            e += "\"の文字を含めることはできません）";
            error = e.c_str();
            return false;
        }
    }
    const Str domain = GetDomain(address);
    for (StrNode* n = ForbiddenDomainPatterns->Begin(); n != ForbiddenDomainPatterns->End(); n = n->Next) {
        if (domain.Search(0, 0, n->Data) >= 0) {
            std::string e = "Bad address syntax（メールアドレスのドメインに\"";
            e.append(n->Data.GetData(), n->Data.Length());
            e += "\"の文字を含めることはできません）";
            error = e.c_str();
            return false;
        }
    }
    for (int i = 0; i < address.Length(); ++i) {
        if (AllowedChars.FindChar(address[i]) >= 0) continue;
        // The character named: both bytes of a double-byte character.
        const int n = address.IsLeadByte(i) == 1 && i + 1 < address.Length() ? 2 : 1;
        std::string e = "Bad address syntax（メールアドレスに不正な文字が含まれています(";
        e.append(text, i, n);
        e += ")）";
        error = e.c_str();
        return false;
    }
    return true;
}
