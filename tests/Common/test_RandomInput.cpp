// Random and mutated input, from a fixed seed, for the readers of what
// comes from outside: the MIME parser, the bounce analysis, the code
// converters, the record-table reader (corrupt tables), the text-store
// reader (corrupt index and data files) and the sectioned-file reader
// (whose saved form must read back as what it saved). Each case must end (a watchdog
// aborts with the case's number when one stops making progress), must
// not crash (run it under scripts/test-sanitize.sh to see memory
// faults), and may report a fault only as a box with a text or as an
// exception of the class library with a message.
//
// The inputs start from the mails, bounces and texts of tests/fixtures,
// mutated a few bytes or pieces at a time, plus purely random bytes.
// CORVANE_RANDOM_SEED replaces the seed (to look further); the failure
// messages name the seed and the case.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Charcode.h"
#include "DeadMail.h"
#include "EUCJIS.h"
#include "FileSystem.h"
#include "MailEdit.h"
#include "SetFile.h"
#include "Resources.h"
#include "StorageTestSupport.h"
#include "UnitQDB.h"
#include "UnitTextDB.h"

namespace {

// A small generator of our own, so that a seed gives the same cases with
// every standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ULL) {}
    std::uint64_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // 0 .. n-1 (n > 0).
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    bool OneIn(size_t n) { return Below(n) == 0; }
    char Byte() { return static_cast<char>(Next() & 0xFF); }
    std::string Bytes(size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = Byte();
        return s;
    }

private:
    std::uint64_t s_;
};

std::uint64_t Seed() {
    const char* s = std::getenv("CORVANE_RANDOM_SEED");
    return s && *s ? std::strtoull(s, nullptr, 0) : 20080115093012ULL;
}

// Pieces that steer the parsers into their branches.
const char* const kTokens[] = {
    "\r\n", "\r\n\r\n", "\r\n ", "\r\n\t", "--", "\r\n--", "--\r\n", "; ", ";", "=", "\"", "<", ">", "@", ".",
    "?=", "=?ISO-2022-JP?B?", "=?iso-2022-jp?b?GyRC", "\x1B$B", "\x1B(B", "\x1B(J", "\x1B$@", "\x1B(I", "\x1B",
    "\x8E", "\x8F", "\x8F\xB0\xA1", "\x81", "\xFC", "\xFA\x5C", "\x82\xA0", "\xA4\xA2", "\0", "Subject: ",
    "Content-Type: multipart/mixed; boundary=", "boundary=\"b\"", "Content-Transfer-Encoding: base64\r\n",
    "Content-Disposition: attachment; filename=", "filename=\"../../x\"", "failure notice",
    "--- Below this line is a copy of the message.", "------- Failure Reasons  --------",
};

// The input mutated by one to eight edits.
std::string Mutate(Random& r, std::string s) {
    const size_t edits = 1 + r.Below(8);
    for (size_t e = 0; e < edits; ++e) {
        const size_t at = s.empty() ? 0 : r.Below(s.size() + 1);
        switch (r.Below(7)) {
            case 0:  // flip a byte
                if (!s.empty()) s[r.Below(s.size())] = r.Byte();
                break;
            case 1:  // insert random bytes
                s.insert(at, r.Bytes(1 + r.Below(8)));
                break;
            case 2:  // insert a token
                s.insert(at, kTokens[r.Below(sizeof kTokens / sizeof *kTokens)]);
                break;
            case 3:  // delete a piece
                if (!s.empty()) s.erase(at < s.size() ? at : s.size() - 1, 1 + r.Below(64));
                break;
            case 4:  // repeat a piece
                if (at < s.size()) s.insert(at, s.substr(at, 1 + r.Below(200)));
                break;
            case 5:  // cut the end off
                s.resize(at);
                break;
            default:  // move a piece elsewhere
                if (at < s.size()) {
                    const std::string piece = s.substr(at, 1 + r.Below(100));
                    s.erase(at, piece.size());
                    s.insert(s.empty() ? 0 : r.Below(s.size() + 1), piece);
                }
                break;
        }
    }
    return s;
}

std::string FixtureBytes(const char* name) { return ReadNative(std::string(CORVANE_FIXTURES) + "/" + name); }

std::vector<std::string> Seeds(std::initializer_list<const char*> names) {
    std::vector<std::string> seeds;
    for (const char* n : names) {
        seeds.push_back(FixtureBytes(n));
        EXPECT_FALSE(seeds.back().empty()) << n;
    }
    return seeds;
}

// A mutated fixture, or (one case in eight) random bytes.
std::string Input(Random& r, const std::vector<std::string>& seeds) {
    if (r.OneIn(8)) return r.Bytes(r.Below(600));
    return Mutate(r, seeds[r.Below(seeds.size())]);
}

// Aborts the run, naming the case, when a case takes longer than the
// limit (a loop that never ends).
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : what_(what), thread_([this] {
              std::unique_lock<std::mutex> lock(m_);
              long seen = -1;
              auto since = std::chrono::steady_clock::now();
              while (!done_) {
                  cv_.wait_for(lock, std::chrono::milliseconds(200));
                  const long now = case_.load();
                  if (now != seen) {
                      seen = now;
                      since = std::chrono::steady_clock::now();
                  } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(30)) {
                      std::fprintf(stderr, "%s: case %ld of seed %llu has run for 30 s\n", what_, now,
                                   static_cast<unsigned long long>(Seed()));
                      std::abort();
                  }
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void Case(long n) { case_.store(n); }

private:
    const char* what_;
    std::atomic<long> case_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Every box shown so far has a text; then forgets them.
void ExpectClearBoxes(const char* what, long n) {
    for (const ShownMessageBox& box : Dialogs().Shown())
        EXPECT_FALSE(box.text.IsEmpty()) << what << " case " << n << " seed " << Seed();
    Dialogs().Clear();
}

// Runs f; an exception of the class library must carry a message, any
// other exception fails the case.
template <class F>
void Guarded(const char* what, long n, F f) {
    try {
        f();
    } catch (const Exception& e) {
        EXPECT_FALSE(e.Message.IsEmpty()) << what << " case " << n << " seed " << Seed();
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << " case " << n << " seed " << Seed() << ": " << e.what();
    }
}

class RandomInput : public storage_test::ErrorLogFixture {};

}  // namespace

TEST_F(RandomInput, MIMEParser) {
    const std::vector<std::string> seeds =
        Seeds({"mail_multipart_iso2022jp.eml", "mail_quoted_printable.eml", "mail_subject_words.eml",
               "bounce_dsn.eml", "bounce_sendmail.eml"});
    Random r(Seed());
    Watchdog dog("MIMEParser");
    TempDir out;
    for (long n = 0; n < 1500; ++n) {
        dog.Case(n);
        const AnsiString mail = Input(r, seeds);
        Guarded("MIMEParser", n, [&] {
            TMailEdit edit;
            const AnsiString header = edit.GetHeader(mail);
            const AnsiString body = edit.GetBody(mail);
            EXPECT_LE(header.Length() + body.Length(), mail.Length());
            edit.DecodeHeaderWord(edit.GetHeaderField(header, "Subject"));
            edit.GetMailAddress(edit.DecodeHeaderWord(edit.GetHeaderField(header, "From")));
            const AnsiString type = edit.GetHeaderField(mail, "Content-Type");
            edit.GetParam(type, "");
            edit.GetParam(type, "charset");
            const AnsiString boundary = edit.GetBoundary(mail);
            edit.IsMultipart(mail);
            const int parts = edit.GetPartCount(mail);
            EXPECT_GE(parts, 0);
            for (int i = 0; i <= parts + 1 && i < 50; ++i) {
                const AnsiString part = edit.GetPart(mail, boundary, i);
                edit.GetHeaderField(part, "Content-Disposition");
                edit.ToSJIS(edit.GetBody(part));
            }
            edit.FindDelimiter(mail, boundary, 0);
            edit.ToSJIS(edit.GetTextBody(mail));
            edit.DecodeBase64(body.SubString(1, 400));
            if (n % 10 == 0) {
                // Saving a part: only ever into a folder below the one given.
                for (int i = 0; i <= parts && i < 4; ++i) {
                    const AnsiString path = edit.SaveAttachments(mail, AnsiString(out.path() + "/"), i);
                    if (!path.IsEmpty()) {
                        EXPECT_EQ(path.std().rfind(out.path() + "/", 0), 0u) << path.std();
                    }
                }
            }
            if (n % 5 == 0) edit.SetTextBody(mail, "本文の差し替え\r\n");
        });
        ExpectClearBoxes("MIMEParser", n);
    }
}

TEST_F(RandomInput, BounceAnalysis) {
    const std::vector<std::string> seeds = Seeds({"bounce_dsn.eml", "bounce_qmail.eml", "bounce_jp_isp.eml",
                                                  "bounce_sendmail.eml", "mail_multipart_iso2022jp.eml"});
    std::string_view resource;
    ASSERT_TRUE(winres::FindResourceData("TEXT", "DEADMAIL", resource));
    TStringList formats;
    formats.Text = AnsiString(resource);
    TDeadMail dead(&formats);
    Random r(Seed() + 1);
    Watchdog dog("BounceAnalysis");
    const std::string path = dir_.file("bounce.eml");
    for (long n = 0; n < 1200; ++n) {
        dog.Case(n);
        const std::string mail = Input(r, seeds);
        Guarded("BounceAnalysis", n, [&] {
            TStringList result;
            if (n % 4 == 0) {
                WriteFile(path, mail);
                dead.AnalyzeMailFile(path.c_str(), &result);
            } else {
                TMailEdit edit;
                TStringList body;
                body.Text = edit.ToSJIS(edit.GetBody(mail));
                dead.MatchFormats(edit.GetHeaderField(edit.GetHeader(mail), "Subject"), &body, &result);
            }
            for (int i = 0; i < result.Count; ++i) EXPECT_FALSE(result.Strings[i].IsEmpty());
        });
        // Random format texts as well.
        if (n % 20 == 0) {
            TStringList lines;
            lines.Text = AnsiString(Mutate(r, std::string(resource)));
            Guarded("BounceFormats", n, [&] { TDeadMail other(&lines); });
        }
        ExpectClearBoxes("BounceAnalysis", n);
    }
}

TEST_F(RandomInput, CodeConverters) {
    const std::vector<std::string> seeds =
        Seeds({"japanese_sjis.txt", "japanese_jis.txt", "japanese_euc.txt", "bounce_jp_isp.eml"});
    Random r(Seed() + 2);
    Watchdog dog("CodeConverters");
    TCharcode code;
    for (long n = 0; n < 3000; ++n) {
        dog.Case(n);
        const std::string text = Input(r, seeds);
        Guarded("CodeConverters", n, [&] {
            const AnsiString a = text;
            code.DetectCode(a);
            code.ToSJIS(a);
            code.JISToSJIS(a);
            code.EUCToSJIS(a);
            code.IsSingleByteText(a);
            code.SJISToJIS(a);
            const Str s(text.c_str());  // up to the first NUL, as a C string
            _ToSJIS(s);
            _JISToSJIS(s);
            _EUCToSJIS(s);
            // The buffer form within its size, whatever the size.
            const int need = _EUCToSJISBuffer(nullptr, text.c_str(), 0);
            ASSERT_GE(need, 0);
            const int size = static_cast<int>(r.Below(static_cast<size_t>(need) + 3));
            std::vector<char> buffer(static_cast<size_t>(size) + 16, '\x7F');
            const int got = _EUCToSJISBuffer(size > 0 ? buffer.data() : nullptr, text.c_str(), size);
            if (size > 0) {
                EXPECT_TRUE(got == -1 || got == need) << "case " << n;
                for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
                    ASSERT_EQ(buffer[i], '\x7F') << "written past the buffer, case " << n << " seed " << Seed();
            }
        });
    }
}

namespace {

// The declaration of the member table the tests use: three fields, so
// records of 4 + 21 + 41 + 9 bytes.
void MemberFields(TStrings* decl) { Fill(decl, {"Name,20", "Mail,40", "Memo,8"}); }
constexpr int kMemberRecordSize = 75;

// Bytes of a table: whole records with random IDs and field bytes, a
// mutated copy, or random bytes.
std::string TableBytes(Random& r, int recordSize) {
    std::string s;
    const size_t records = r.Below(12);
    for (size_t i = 0; i < records; ++i) {
        std::string rec = r.Bytes(static_cast<size_t>(recordSize));
        if (!r.OneIn(4)) {  // a plausible ID most of the time
            const std::uint32_t id = r.OneIn(3) ? static_cast<std::uint32_t>(r.Below(5)) : static_cast<std::uint32_t>(r.Next());
            std::memcpy(&rec[0], &id, 4);
        }
        s += rec;
    }
    if (r.OneIn(3)) s = Mutate(r, s);
    if (r.OneIn(6)) s = r.Bytes(r.Below(400));
    return s;
}

}  // namespace

TEST_F(RandomInput, RecordTableReader) {
    Random r(Seed() + 3);
    Watchdog dog("RecordTableReader");
    TStringList decl;
    MemberFields(&decl);
    const std::string path = dir_.file("members.gml");
    for (long n = 0; n < 400; ++n) {
        dog.Case(n);
        Guarded("RecordTableReader", n, [&] {
            WriteFile(path, TableBytes(r, kMemberRecordSize));
            TQuickDB db(AnsiString(path), &decl);
            db.GetRecordCount();
            TStringList ids, values;
            db.GetIDList(&ids);
            for (int i = 0; i < ids.Count && i < 20; ++i) {
                const int id = StrToIntDef(ids.Strings[i], -1);
                db.IsExistID(id);
                db.GetRecordIndex(id);
                db.GetRecord(id, &values);
                db.GetFieldData(id, "Mail");
            }
            db.GetRecord(static_cast<int>(r.Below(10)) - 2, &values);
            db.GetFieldList("Name", &values);
            db.GetRecordID("Mail", "a@example.jp");
            db.FindRecord("Name", "x", &values);
            EXPECT_EQ(db.GetRecordSize(), kMemberRecordSize);
            std::string all;
            db.ReadAllRecords(all);
            EXPECT_EQ(all.size() % static_cast<size_t>(db.GetRecordSize()), 0u);
            if (n % 4 == 0) {
                TStringList v;
                Fill(&v, {"山田", "yamada@example.jp", "memo"});
                const int id = db.AddRecord(&v);
                if (id >= 0) {
                    EXPECT_TRUE(db.IsExistID(id));
                    EXPECT_EQ(db.GetFieldData(id, "Mail"), "yamada@example.jp");
                }
            }
            if (n % 4 == 1 && ids.Count > 0) db.DeleteRecord(StrToIntDef(ids.Strings[0], -1));
        });
        ExpectClearBoxes("RecordTableReader", n);
    }
}

namespace {

// A field of the text store's index: the text cut or NUL-padded to width
// bytes, then its NUL.
std::string Field(const std::string& text, size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width + 1, '\0');
    return f;
}

// A number for StartPos or Size: mostly near the data file's size, some
// negative, huge or not a number at all.
std::string NumberText(Random& r, size_t dataSize) {
    switch (r.Below(6)) {
        case 0:
            return "-" + std::to_string(r.Below(100));
        case 1:
            return std::to_string(r.Next() % 10000000000ULL);
        case 2:
            return r.Bytes(r.Below(10));
        default:
            return std::to_string(r.Below(dataSize + 40));
    }
}

}  // namespace

TEST_F(RandomInput, TextStoreReader) {
    Random r(Seed() + 4);
    Watchdog dog("TextStoreReader");
    const std::string base = dir_.file("Mail");
    const std::vector<std::string> texts = Seeds({"japanese_sjis.txt", "mail_quoted_printable.eml"});
    for (long n = 0; n < 400; ++n) {
        dog.Case(n);
        // A data file of entries, some of them damaged, and an index that
        // points into it more or less rightly.
        std::string data;
        std::vector<std::string> ids;
        std::string index;
        const size_t entries = r.Below(6);
        for (size_t i = 0; i < entries; ++i) {
            const std::string id = "F1," + std::to_string(i);
            std::string entry = "<TDBID:" + id + ">" + texts[r.Below(texts.size())].substr(0, r.Below(300)) + '\0';
            if (r.OneIn(3)) entry = Mutate(r, entry);
            const size_t start = data.size();
            data += entry;
            std::string startText = std::to_string(start), sizeText = std::to_string(entry.size());
            if (r.OneIn(3)) startText = NumberText(r, data.size());
            if (r.OneIn(3)) sizeText = NumberText(r, data.size());
            std::string rec(4, '\0');
            // Now and then a record number an earlier record holds (an
            // index damaged outside the program).
            const std::uint32_t recID = static_cast<std::uint32_t>(r.OneIn(4) ? r.Below(i + 1) : i);
            std::memcpy(&rec[0], &recID, 4);
            rec += Field(r.OneIn(8) ? r.Bytes(r.Below(60)) : id, 50) + Field(startText, 10) + Field(sizeText, 10);
            index += rec;
            ids.push_back(id);
        }
        if (r.OneIn(5)) index = Mutate(r, index);
        if (r.OneIn(5)) data = Mutate(r, data);
        ::unlink((base + ".qdb").c_str());
        ::unlink((base + ".tdb").c_str());
        WriteFile(base + ".qdb", index);
        WriteFile(base + ".tdb", data);
        Guarded("TextStoreReader", n, [&] {
            TTextDB store{AnsiString(base)};
            ids.push_back("F1,none");
            for (const std::string& id : ids) {
                long long start = 0, size = 0;
                store.GetTextInfo(id.c_str(), start, size);
                store.GetText(id.c_str());
            }
            if (n % 5 == 0) {
                // Writing over a damaged store reads back what was written.
                if (store.SetText("F9,9", "新しい本文")) {
                    EXPECT_EQ(store.GetText("F9,9"), "新しい本文");
                }
            }
            if (n % 5 == 1 && entries > 0) {
                // Writing or deleting one text leaves every other text as
                // it read before, and the written one reads back.
                std::vector<AnsiString> before;
                for (const std::string& id : ids) before.push_back(store.GetText(id.c_str()));
                const size_t k = r.Below(entries);
                const bool remove = r.OneIn(3);
                const bool done = remove ? store.DeleteText(ids[k].c_str()) : store.SetText(ids[k].c_str(), "別の本文");
                for (size_t j = 0; j < ids.size(); ++j) {
                    const AnsiString now = store.GetText(ids[j].c_str());
                    if (j != k && ids[j] != ids[k]) {
                        EXPECT_EQ(now, before[j]) << "case " << n << " seed " << Seed() << " text " << ids[j];
                    } else if (done) {
                        EXPECT_EQ(now, remove ? AnsiString() : AnsiString("別の本文")) << "case " << n << " seed " << Seed();
                    }
                }
            }
            if (n % 10 == 3) store.Optimize(nullptr, nullptr, 1, 0);
        });
        ExpectClearBoxes("TextStoreReader", n);
    }
}

namespace {

// Pieces of a sectioned file's lines: brackets, separators, quotes, blanks,
// control characters, double-byte characters and lone lead bytes (the
// trail byte of "\x81]" is the "]").
const char* const kSetFilePieces[] = {
    "[", "]", "=", "\"", " ", "\t", "\x01", "\x1F", "\x7F", "k", "v", "Name", "漢", "\x81", "\x81]", "\x81=",
    "\xFC", "\r", "\n", "\r\n", "[S]", "[k=v]", "\"\"",
};

std::string SetFileText(Random& r) {
    std::string text;
    const size_t lines = r.Below(12);
    for (size_t i = 0; i < lines; ++i) {
        const size_t pieces = r.Below(8);
        for (size_t j = 0; j < pieces; ++j) text += kSetFilePieces[r.Below(sizeof kSetFilePieces / sizeof *kSetFilePieces)];
        if (r.OneIn(10)) text += r.Bytes(1 + r.Below(4));
        text += "\r\n";
    }
    return text;
}

// All that a sectioned file holds: each section's name, its pair lines and
// the value of each name as the list gives it.
std::string Contents(TSetFile& file) {
    std::string d;
    TStringList names;
    file.GetSectionNames(&names);
    for (int i = 0; i < names.Count; ++i) {
        TNameValueList* list = file.GetSection(names.Strings[i])->List;
        d += "[" + names.Strings[i].std() + "]\n";
        TStringList pairs;
        list->GetLines(&pairs);
        for (int j = 0; j < pairs.Count; ++j) {
            const AnsiString name = pairs.Names[j];
            d += pairs.Strings[j].std() + "\n";
            if (!name.IsEmpty()) d += "  " + name.std() + " -> " + list->GetValue(name).std() + "\n";
        }
    }
    return d;
}

}  // namespace

TEST_F(RandomInput, SectionedFileRoundTrip) {
    Random r(Seed() + 5);
    Watchdog dog("SectionedFileRoundTrip");
    const std::string seed = "[20080115093012]\r\nName=本社\r\nFromName=\" 山田 太郎 \"\r\nSMTP=smtp.example.jp\r\n"
                             "Password=pa ss\r\n[k=v] \r\nPOPPort=110\r\n[20080115093013]\r\nName=支社\r\n";
    const std::string in = dir_.file("in.dat"), once = dir_.file("once.dat"), twice = dir_.file("twice.dat");
    for (long n = 0; n < 1000; ++n) {
        dog.Case(n);
        WriteFile(in, n % 2 ? SetFileText(r) : Mutate(r, seed));
        Guarded("SectionedFileRoundTrip", n, [&] {
            TSetFile loaded;
            loaded.LoadFromFile(in.c_str());
            loaded.SaveToFile(once.c_str());
            TSetFile again;
            again.LoadFromFile(once.c_str());
            ASSERT_EQ(Contents(again), Contents(loaded)) << "case " << n << " seed " << Seed();
            again.SaveToFile(twice.c_str());
            ASSERT_EQ(ReadFile(twice), ReadFile(once)) << "case " << n << " seed " << Seed();
        });
        ExpectClearBoxes("SectionedFileRoundTrip", n);
    }
}
