// TKXSound: the three event sounds of sending (start, pause, end), each
// played only when its option is on, from the path the options give.
#pragma once
#include "Classes.h"

class TKXSound : public TObject {
public:
    enum { SoundStart = 0, SoundPause = 1, SoundEnd = 2 };
    AnsiString ClassName() const override { return "TKXSound"; }

    // The file of a sound: the option's path (a bare file name lies in the
    // program's Sound folder) when the sound's option is on; "" otherwise
    // and for any other index.
    static AnsiString SoundPath(int Index);
    // Plays the sound asynchronously (returns at once); an empty path
    // plays nothing.
    void Play(int Index);
};
