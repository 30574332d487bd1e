// URL utilities: TURLEdit turns a local path into a file URL and takes the
// scheme and the file name out of a URL; _IsURL is the syntax test that
// finds web addresses in text.
#pragma once
#include "AnsiString.h"
#include "Classes.h"
#include "Str.h"

class TURLEdit : public TObject {
public:
    AnsiString ClassName() const override { return "TURLEdit"; }

    // A text holding "http" (any case) unchanged; otherwise "file:///" +
    // the path with every backslash turned into "/" (an absolute path,
    // which already begins with "/", gets "file://").
    AnsiString PathToURL(const AnsiString& path) const;
    // The part after the last "/"; "index.htm" when the URL ends in "/".
    AnsiString GetFileName(const AnsiString& url) const;
    // The part before the first ":"; "" without a colon.
    AnsiString GetScheme(const AnsiString& url) const;
};

// Whether the text is a web address: at least 4 URL characters with a ".",
// and either "http:", "https:" or "ftp:" before the first "//", or no "//"
// and a start of "www.".
bool _IsURL(const Str& text);
// An ASCII letter or digit, or one of ":.,/-?%&=]*".
bool _IsURLChar(char c);
// An ASCII letter or digit.
bool _IsAlnum(char c);
