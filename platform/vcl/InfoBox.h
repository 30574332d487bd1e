// The information box of the libraries: the text with an information
// icon and an OK button, through the application's message box (so the
// dialog host of a test sees it).
#pragma once
#include "AnsiString.h"

// Caption "" unless given.
void InfoBox(const AnsiString& text, const AnsiString& caption = AnsiString());
