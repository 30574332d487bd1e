/*
 * Shows the text and caption in an information message box with only an OK button, through
 * Application.
 */
#include "InfoBox.h"

#include "Forms.h"

void InfoBox(const AnsiString& text, const AnsiString& caption) {
    Application->MessageBox(text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}
