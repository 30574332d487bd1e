/*
 * Keeps the one help callback in a function-local static, so it exists before any caller uses it.
 * ShowMainHelp forwards to it only when one is set.
 */
#include "MainHelp.h"

namespace {

std::function<void(const AnsiString&)>& installed() {
    static std::function<void(const AnsiString&)> show;
    return show;
}

}  // namespace

void ShowMainHelp(const AnsiString& Topic) {
    if (installed()) installed()(Topic);
}

void SetMainHelp(std::function<void(const AnsiString& Topic)> show) { installed() = std::move(show); }
