// A personal mail of the kind the send engine sends each recipient: a
// stored Japanese mail (ISO-2022-JP) whose text body is replaced by the
// recipient's own body (Shift_JIS with half-width kana, made full width
// first), with the From display name, the date and the subject as encoded
// words. It stands for the MIME work of such a mail only: it is not the
// engine's own composition (no tag expansion, no FormatBody, no
// BuildBody); bench_engine times that. Shared by the benchmarks.
#pragma once
#include <string>

#include "MailEdit.h"
#include "SysDateTime.h"
#include "SysUtils.h"
#include "TextConv.h"

namespace bench {

// A Shift_JIS body of about bytes bytes (before the conversion to
// ISO-2022-JP), in lines of Japanese with ASCII, half-width kana and a URL;
// "%NAME%" stands for the recipient's name in its first line.
inline AnsiString JapaneseBody(size_t bytes) {
    static const char* const kLines[] = {
        "いつもお世話になっております。株式会社コルヴェーン営業部の山田です。",
        "ﾒｰﾙﾏｶﾞｼﾞﾝ第128号をお届けします。今月のﾃｰﾏは｢ﾃﾞｰﾀﾍﾞｰｽの整理｣です。",
        "詳しくは https://www.example.co.jp/news/2026/12/index.html をご覧ください。",
        "■ 今月のお知らせ：年末年始の営業日は12月28日（月）までとなります。",
        "ご不明な点がございましたら、お気軽にお問い合わせください。Tel: 03-1234-5678",
        "",
    };
    std::string body = "%NAME%様\r\n\r\n";
    for (size_t i = 0; body.size() < bytes; ++i) {
        body += kLines[i % (sizeof(kLines) / sizeof(kLines[0]))];
        body += "\r\n";
    }
    return AnsiString(std::move(body));
}

// attachmentBytes bytes of a file, the same for every run.
inline std::string AttachmentData(size_t attachmentBytes) {
    std::string data(attachmentBytes, '\0');
    unsigned x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return data;
}

// Base64 in lines of 76 characters, each ended by CR LF.
inline std::string Base64Lines(const std::string& data) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out, line;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t i = 0; i < data.size(); i += 3) {
        const unsigned b0 = in[i], b1 = i + 1 < data.size() ? in[i + 1] : 0, b2 = i + 2 < data.size() ? in[i + 2] : 0;
        line += kAlphabet[b0 >> 2];
        line += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        line += i + 1 < data.size() ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        line += i + 2 < data.size() ? kAlphabet[b2 & 63] : '=';
        if (line.size() == 76) {
            out += line + "\r\n";
            line.clear();
        }
    }
    if (!line.empty()) out += line + "\r\n";
    return out;
}

class Composition {
public:
    // A stored mail holding a body of about bodyBytes bytes: single-part,
    // or with attachmentBytes > 0 multipart with one attachment of that
    // many bytes (base64).
    explicit Composition(size_t bodyBytes, size_t attachmentBytes = 0) : template_(JapaneseBody(bodyBytes)) {
        TStringList header, body;
        body.Text = template_;
        edit_.CreateHeader("2026/12/05 07:22:02", "sender@example.com", "", edit_.EncodeHeaderWord("ご案内"),
                           "Corvane", false, &body, &header);
        mailText_ = header.Text + "\r\n" + edit_.SJISToJIS(body.Text) + edit_.GetKanjiOut();
        if (attachmentBytes == 0) return;
        const std::string b = "==============_PART_BenchBoundary01";
        std::string mail = "Date: Sat, 05 Dec 2026 07:22:02 +0900\r\nFrom: sender@example.com\r\nTo: \r\nSubject: " +
                           edit_.EncodeHeaderWord("ご案内").std() +
                           "\r\nX-Mailer: Corvane\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
        mail += "\r\n--" + b + "\r\n" + edit_.CreateTextPart(template_).std();
        mail += "\r\n--" + b + "\r\nContent-Type: application/octet-stream;\r\n\tname=\"file.bin\"\r\n"
                "Content-Disposition: attachment;\r\n\tfilename=\"file.bin\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n";
        mail += Base64Lines(AttachmentData(attachmentBytes));
        mail += "\r\n--" + b + "--\r\n";
        mailText_ = AnsiString(std::move(mail));
    }

    const AnsiString& MailText() const { return mailText_; }
    // The stored body with its kana made full width (what a peer that has
    // no half-width kana in ISO-2022-JP starts from).
    AnsiString FullWidthTemplate() { return kana_.ToFullWidthKana(template_); }

    // The mail of recipient i: envelope, header lines and body as the
    // session's next-mail hook fills them.
    void Fill(int i, char* sender, char* recipient, TStringList* header, TStringList* body) {
        const std::string n = std::to_string(i);
        const AnsiString address = AnsiString("rcpt" + n + "@example.com");
        const AnsiString name = AnsiString("山田 ﾀﾛｳ" + n);
        std::snprintf(sender, 256, "sender@example.com");
        std::snprintf(recipient, 256, "%s", address.c_str());
        const AnsiString text = kana_.ToFullWidthKana(StringReplace(template_, "%NAME%", name, rfReplaceAll));
        const AnsiString subject = "【ｺﾙｳﾞｪｰﾝ通信】" + name + "様へ今月のご案内";
        header->Add("From: " + edit_.EncodeDisplayName("コルヴェーン事務局") + " <sender@example.com>");
        header->Add("To: <" + address + ">");
        header->Add("Date: " + edit_.GetRFC822Date(FormatDateTime("yyyy/mm/dd hh:nn:ss", Now())));
        header->Add("Subject: " + edit_.EncodeHeaderWord(subject));
        header->Add("MIME-Version: 1.0");
        header->Add("Content-Type: " + edit_.GetHeaderField(mailText_, "Content-Type"));
        header->Add("Reply-To: sender@example.com");
        header->Add("X-Mailer: " + edit_.GetHeaderField(mailText_, "X-Mailer"));
        // The body as one item: the session sends each line of an item on
        // its own (a leading dot doubled), as it would the lines of the
        // body split into items; a last line break is not a line of its own.
        AnsiString mailBody = edit_.GetBody(edit_.SetTextBody(mailText_, text));
        std::string& b = mailBody.std();
        if (b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0) b.resize(b.size() - 2);
        body->Add(mailBody);
    }

private:
    TMailEdit edit_;
    TTextConvert kana_;
    AnsiString template_;
    AnsiString mailText_;
};

}  // namespace bench
