#include "CSVEditEx.h"

#include <chrono>
#include <cstring>
#include <string>

#include "Forms.h"

TCSVEditEx::TCSVEditEx(bool CreateSuspended, const AnsiString& AText, const AnsiString& ALineBreak,
                       TRecordEvent AOnRecord, TEndEvent AOnEnd)
    : TThread(true), Text(AText), LineBreak(ALineBreak), OnRecord(std::move(AOnRecord)), OnEnd(std::move(AOnEnd)) {
    // Created suspended above so that no member is read before it is set.
    if (!CreateSuspended) Resume();
}

TCSVEditEx::~TCSVEditEx() {
    // A scan still running is ended before the text goes.
    Terminate();
    if (!GetSuspended()) WaitFor();
}

void TCSVEditEx::Execute() {
    Synchronize([this] { ReadAll(); });
}

bool TCSVEditEx::IsLineBreakAt(int Pos) const {
    const std::string& t = Text.std();
    if (LineBreakLength == 0 || Pos < 1 || Pos > TextLength) return false;
    if (t[Pos - 1] != LineBreak.std()[0]) return false;
    return LineBreakLength < 2 || (Pos < TextLength && t[Pos] == LineBreak.std()[1]);
}

void TCSVEditEx::ReadAll() {
    Position = 1;
    TextLength = Text.Length();
    LineBreakLength = LineBreak.Length();
    int index = 0;
    TStringList* fields = new TStringList;
    auto lastPump = std::chrono::steady_clock::now();
    unsigned sinceCheck = 0;
    while (Position <= TextLength && !Terminated) {
        AnsiString field;
        int flags = ReadField(field);
        fields->Add(field);
        if (flags & EndOfRecord) {
            if (OnRecord) OnRecord(index, fields);
            ++index;
            fields->Clear();
        }
        if (flags & EndOfText) break;
        // The windows stay alive: the queue runs every few milliseconds
        // (after every field it would cost many times the scan itself).
        // The clock is read after each record and every 32 fields.
        if ((++sinceCheck & 31) == 0 || (flags & EndOfRecord)) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPump >= PumpInterval) {
                Application->ProcessMessages();
                lastPump = std::chrono::steady_clock::now();
            }
        }
    }
    // A text that ends just after a "," ends the record with an empty field.
    if (!Terminated && fields->Count > 0) {
        fields->Add("");
        if (OnRecord) OnRecord(index, fields);
    }
    delete fields;
    if (OnEnd) OnEnd();
}

int TCSVEditEx::ReadField(AnsiString& Field) {
    int flags = 0;
    if (Text.std()[Position - 1] == '"') {
        int end = ScanQuoted(flags, Field);
        if (end >= TextLength) flags |= EndOfText;
        return flags;
    }
    int start = Position;
    int end = ScanUnquoted(flags);
    if (end >= TextLength) flags |= EndOfText;
    Field = end < start ? AnsiString() : AnsiString(Text.std().substr(start - 1, end - start + 1));
    return flags;
}

int TCSVEditEx::ScanUnquoted(int& Flags) {
    const char* t = Text.std().data();
    const char first = LineBreakLength > 0 ? LineBreak.std()[0] : ',';
    for (int i = Position; i <= TextLength; ++i) {
        const char c = t[i - 1];
        if (c != ',' && c != first) continue;
        if (c == ',') {
            Position = i + 1;
            return i - 1;
        }
        if (IsLineBreakAt(i)) {
            Position = i + LineBreakLength;
            Flags |= EndOfRecord;
            return i - 1;
        }
    }
    // The text ends the field and the record.
    Position = TextLength + 1;
    Flags |= EndOfRecord | EndOfText;
    return TextLength;
}

int TCSVEditEx::ScanQuoted(int& Flags, AnsiString& Field) {
    const std::string& t = Text.std();
    std::string field;
    int i = Position + 1;
    while (i <= TextLength) {
        const char* p = t.data() + (i - 1);
        const char* quote = static_cast<const char*>(std::memchr(p, '"', TextLength - i + 1));
        if (!quote) break;
        field.append(p, quote - p);
        i += static_cast<int>(quote - p);
        // A run of k quotes: each pair stands for one quote of the field;
        // an odd one out directly before a ",", the line break or the end
        // of the text closes the field.
        int k = 0;
        while (i + k <= TextLength && t[i + k - 1] == '"') ++k;
        const int after = i + k;
        const bool atComma = after <= TextLength && t[after - 1] == ',';
        const bool atBreak = IsLineBreakAt(after);
        if (k % 2 == 1 && (atComma || atBreak || after > TextLength)) {
            field.append(k / 2, '"');
            Field = AnsiString(field);
            if (atComma) {
                Position = after + 1;
            } else if (atBreak) {
                Position = after + LineBreakLength;
                Flags |= EndOfRecord;
            } else {
                Position = TextLength + 1;
                Flags |= EndOfRecord | EndOfText;
            }
            return after - 2;
        }
        // Inside the field; a quote without its pair is kept as it is.
        field.append((k + 1) / 2, '"');
        i = after;
    }
    // Never closed: the rest of the text is the field.
    if (i <= TextLength) field.append(t, i - 1, std::string::npos);
    Field = AnsiString(field);
    Position = TextLength + 1;
    Flags |= EndOfRecord | EndOfText;
    return TextLength;
}
