/*
 * Turns a text into printable characters and back: each byte becomes two hexadecimal digits
 * written low digit first, then the digits pass through the fixed substitution alphabets A to B to
 * C. Decode undoes these steps in reverse order.
 */
#include "Secret.h"

#include "MathEdit.h"
#include "SysUtils.h"

namespace {
constexpr char kAlphabetA[] = "7E1C04B9FA2D8356";
constexpr char kAlphabetB[] = "kqwzmhtpxrjgvnsy";
constexpr char kAlphabetC[] = "QWRTYUPLKJHGZXVN";
// Decoded texts are shorter than this.
constexpr int kDecodedLimit = 100000;
}  // namespace

TSecret::TSecret() : AlphabetA(kAlphabetA), AlphabetB(kAlphabetB), AlphabetC(kAlphabetC) {}

TSecret::~TSecret() = default;

AnsiString TSecret::Reverse(const AnsiString& Text) {
    std::string s = Text.std();
    // Reverses the bytes; on a two-digit hex pair it swaps the digits.
    return AnsiString(std::string(s.rbegin(), s.rend()));
}

bool TSecret::ReplaceFirst(AnsiString& Text, char Char, char Replacement) {
    std::string& s = Text.std();
    size_t p = s.find(Char);
    if (p == std::string::npos) return false;
    s[p] = Replacement;
    return true;
}

AnsiString TSecret::Translate(const AnsiString& Text, const AnsiString& From, const AnsiString& To) {
    AnsiString result = Text;
    // Each From character is replaced one occurrence at a time until none is left; characters past
    // the shorter of From and To stay unchanged.
    for (int i = 1; i <= From.Length() && i <= To.Length(); ++i)
        while (ReplaceFirst(result, From[i], To[i])) {
        }
    return result;
}

AnsiString TSecret::Scramble(const AnsiString& Text) {
    return Translate(Translate(Text, AlphabetA, AlphabetB), AlphabetB, AlphabetC);
}

AnsiString TSecret::Unscramble(const AnsiString& Text) {
    return Translate(Translate(Text, AlphabetC, AlphabetB), AlphabetB, AlphabetA);
}

AnsiString TSecret::Encode(const AnsiString& Text) {
    AnsiString work;
    for (int i = 1; i <= Text.Length(); ++i)
        work += Reverse(IntToHex(static_cast<unsigned char>(Text[i]), 2));
    return Scramble(work);
}

AnsiString TSecret::Decode(const AnsiString& Text) {
    if (Text.IsEmpty()) return AnsiString();
    AnsiString work = Unscramble(Text);
    TMathEdit math;
    std::string bytes;
    for (int i = 1; i <= work.Length() && static_cast<int>(bytes.size()) < kDecodedLimit - 1; i += 2) {
        int value = math.HexToInt(Reverse(work.SubString(i, 2)));
        // A zero byte ends the text, so nothing after a NUL is restored.
        if (static_cast<char>(value) == '\0') break;
        bytes.push_back(static_cast<char>(value));
    }
    return AnsiString(std::move(bytes));
}
