// Internet mail text: building the header and the multipart/mixed body of
// a new mail, reading and editing existing mail text, base64 in its string,
// stream and file forms, and the check of an address typed by the user.
//
// A mail text is one string of CR LF lines; the first CR LF CR LF ends the
// header. Text inside the system is Shift_JIS; mail text leaves and is kept
// as ISO-2022-JP.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Charcode.h"

class TStrEdit;

class TMailEdit : public TCharcode {
public:
    // Codes of the transfer encodings: their positions in TransferEncodings.
    enum { ENC_7BIT = 0, ENC_QUOTED_PRINTABLE = 1, ENC_BASE64 = 2 };

    // Seeds the process's random generator (rand) with the current time in
    // seconds, so objects created within the same second draw the same
    // boundaries and folder names.
    TMailEdit();
    ~TMailEdit() override;
    AnsiString ClassName() const override { return "TMailEdit"; }

    // ---- Building ----
    // Fills header (cleared first) with Date, From, To, Subject, X-Mailer,
    // MIME-Version and Content-Type, values as given. With multipart, the
    // Content-Type is multipart/mixed with a boundary that does not occur
    // in the body's text.
    void CreateHeader(AnsiString date, AnsiString from, AnsiString to, AnsiString subject, AnsiString mailer,
                      bool multipart, TStrings* body, TStrings* header);
    // The multipart body: the text part, one part per attachment path, the
    // closing delimiter. The boundary comes from header's Content-Type.
    void CreateMultipartBody(TStrings* header, TStrings* body, TStrings* output, TStrings* attachments);
    // The text part: its header lines and the body in ISO-2022-JP, which
    // always ends in ASCII mode.
    AnsiString CreateTextPart(const AnsiString& body);
    // The part of one attached file: 7bit lines or base64 lines of 76
    // characters. A file that cannot be read throws EFOpenError.
    AnsiString CreateAttachmentPart(AnsiString path);
    // ENC_7BIT for a file of printable ASCII, CR and LF whose lines are at
    // most 998 bytes long (and for a file that cannot be read); ENC_BASE64
    // for anything else.
    int GetTransferEncoding(AnsiString path);
    AnsiString GetCharset(AnsiString text);
    // "yyyy/mm/dd hh:nn:ss" (local time) -> "Sat, 05 Dec 2026 07:22:02 +0900",
    // the zone being the local time's offset from UTC at that moment. A text
    // that is no valid date and time in that form gives the current time.
    AnsiString GetRFC822Date(const AnsiString& date);
    // "==============_PART_" followed by 14 random characters that do not
    // occur in text.
    AnsiString MakeBoundary(const AnsiString& text);
    // CR LF "--" boundary CR LF; closing: CR LF "--" boundary "--" CR LF.
    AnsiString MakeDelimiter(const AnsiString& boundary, bool closing);
    // A header value: control bytes (CR and LF included) are removed; a text
    // of printable ASCII then comes back as it is, any other text as one
    // "=?iso-2022-jp?B?...?=" word (half-width kana made full-width, as
    // ISO-2022-JP has none).
    AnsiString EncodeHeaderWord(const AnsiString& text);
    AnsiString EncodeDisplayName(const AnsiString& text);

    // ---- Reading and editing ----
    // 1-based position of the first CR LF CR LF; 0 when there is none.
    int GetHeaderEnd(const AnsiString& mail);
    AnsiString GetHeader(const AnsiString& mail);
    AnsiString GetBody(const AnsiString& mail);
    // The same, the mail's own string cut to its body (no copy of it made).
    AnsiString GetBody(AnsiString&& mail);
    // The value of the first line beginning with name + ":" (the text's
    // first line included), with its continuation lines (CR LF and a tab or
    // blank) joined by one blank; "" when absent. Case-sensitive.
    AnsiString GetHeaderField(const AnsiString& mail, const AnsiString& name);
    // A parameter of a field value split at "; "; "" names the main value.
    AnsiString GetParam(const AnsiString& value, const AnsiString& name);
    AnsiString GetBoundary(const AnsiString& mail);
    bool IsMultipart(const AnsiString& mail);
    // 1-based position of occurrence n (from 0) of CR LF "--" boundary.
    int FindDelimiter(const AnsiString& mail, const AnsiString& boundary, int n);
    int GetPartCount(const AnsiString& mail);
    // Part index (from 0): its header, empty line and body; "" when absent.
    AnsiString GetPart(const AnsiString& mail, const AnsiString& boundary, int index);
    // The body of the text part (part 0) or of the mail, still ISO-2022-JP.
    AnsiString GetTextBody(const AnsiString& mail);
    // Saves the file of part index into a new subfolder of folder and
    // returns its path; "" when the part names no usable file name. Only the
    // last component of the name is used, without control bytes. A file
    // that cannot be written throws EFCreateError (whatever the encoding).
    AnsiString SaveAttachments(AnsiString mail, AnsiString folder, int index);
    // The file name SaveAttachments gives part index ("" when none).
    AnsiString GetAttachmentName(const AnsiString& mail, int index);
    // folder + 8 random capital letters + "/" + file name, that subfolder
    // created (the folder too, one level).
    AnsiString MakeUniquePath(AnsiString folder, AnsiString fileName);
    // Every "=?iso-2022-jp?B?...?=" word (marker in any case) replaced by
    // its Shift_JIS text; blanks between two such words are dropped; a word
    // without its closing "?=" stays as it is.
    AnsiString DecodeHeaderWord(const AnsiString& text);
    // The text between "<" and ">", else the trimmed text.
    AnsiString GetMailAddress(AnsiString text);
    // The mail with its text body replaced (converted to ISO-2022-JP).
    AnsiString SetTextBody(const AnsiString& mail, const AnsiString& body);
    // A Shift_JIS text as a text body: ISO-2022-JP, back in ASCII at the end.
    AnsiString EncodeTextBody(const AnsiString& body) const;
    AnsiString RebuildMultipart(const AnsiString& mail, const AnsiString& boundary, const AnsiString& textPart,
                                int index);
    void DeleteFolder(AnsiString path);

    // ---- Base64 ----
    // The bytes up to the first NUL, in one line with "=" padding.
    AnsiString EncodeBase64(const AnsiString& text);
    // Decoded bytes converted with ToSJIS. Characters outside the alphabet
    // are skipped; the first group holding "=" is the last one decoded.
    AnsiString DecodeBase64(const AnsiString& text);
    // 0-63 for the alphabet, -1 for "=", -2 for anything else.
    int Base64Value(char c);
    // File to file, lines of 76 characters ended by CR LF. The target is
    // written aside and renamed in; false when it could not be written.
    bool EncodeBase64File(AnsiString source, AnsiString target);
    // The file's base64 in lines of 76 characters, each ended by CR LF.
    AnsiString EncodeFileBase64(AnsiString path);
    bool DecodeBase64File(AnsiString source, AnsiString target);
    // Writes the decoded bytes of text to target (created or replaced as a
    // whole); false when it could not be written.
    bool DecodeBase64ToFile(AnsiString text, AnsiString target);

    // ---- Addresses ----
    // Checks an address typed by the user; on the first rule broken shows a
    // message naming the label (nothing when label is "") and returns false.
    // Beyond the presence rules it refuses blanks, control bytes and angle
    // brackets, which would break the SMTP command or the header that a
    // typed address (an account's sender, say) goes into.
    bool CheckMailAddress(AnsiString address, AnsiString label);
    // The presence rules alone, without a message: not empty, an "@"
    // neither first nor last, a ".", no comma, no double-byte character.
    // A member's address is picked with them; the send engine's own check
    // then refuses (and logs) one that holds a blank or other bad character.
    bool PassesAddressRules(AnsiString address);
    // Information box with an empty caption.
    void ShowMessage(AnsiString text);

protected:
    TStrEdit* StrEdit;
    AnsiString BoundaryChars;
    AnsiString DelimiterDashes;
    TStringList* TransferEncodings;
    int DecodeQuadCount;
    unsigned char DecodeQuad[4];

private:
    // Closes ISO-2022-JP text that ends in double-byte mode with ESC ( B.
    AnsiString CloseJIS(const AnsiString& jis) const;
    AnsiString EncodeWord(const AnsiString& text);
    // Positions of CR LF "--" boundary in mail, as FindDelimiter numbers
    // them (at most count of them; all when count is negative).
    std::vector<int> FindDelimiters(const AnsiString& mail, const AnsiString& boundary, int count = -1) const;
    // GetPartCount from the delimiters of boundary found in mail.
    int CountParts(const AnsiString& mail, const AnsiString& boundary, const std::vector<int>& delimiters) const;
    // RebuildMultipart with count parts from the delimiters found in mail.
    // The text part is textPart, followed by what appendBody (when given)
    // appends: at most bodySize bytes, written straight into the mail.
    AnsiString Rebuild(const AnsiString& mail, const AnsiString& boundary, const std::vector<int>& delimiters,
                       int count, const AnsiString& textPart, int index,
                       const std::function<void(std::string&)>& appendBody = nullptr, size_t bodySize = 0);
    // The header lines of a text part and the empty line after them.
    std::string TextPartHead() const;
};
