// Playing a sound file: sndPlaySoundA plays a WAV file through the
// system's player ("aplay -q FILE", started directly with an argument
// vector, never through a shell) and returns at once. An empty path plays
// nothing; a machine without a player or a sound device stays quiet.
// Tests install a recorder, which gets every request instead.
#pragma once
#include <functional>
#include <string>

#include "WinDefs.h"

constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;

// TRUE when the player was started (or the recorder took the request);
// FALSE for an empty path or a player that could not be started.
BOOL sndPlaySoundA(const char* path, UINT flags);

// Gets each request (the Shift_JIS path, the flags) instead of playing;
// an empty recorder restores playing.
typedef std::function<void(const std::string& Path, UINT Flags)> SoundRecorder;
void SetSoundRecorder(SoundRecorder recorder);
