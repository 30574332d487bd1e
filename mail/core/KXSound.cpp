/*
 * Maps a sound index to a file through DM's on/off flag and path for that sound, then plays it
 * asynchronously. No DM, a flag that is off, or an unknown index all give an empty path.
 */
#include "KXSound.h"

#include "MMSystem.h"
#include "UnitDM.h"

AnsiString TKXSound::SoundPath(int Index) {
    if (!DM) return AnsiString();
    switch (Index) {
    case SoundStart:
        return DM->StartSoundFlag ? DM->GetSoundPath(DM->StartSoundPath) : AnsiString();
    case SoundPause:
        return DM->PauseSoundFlag ? DM->GetSoundPath(DM->PauseSoundPath) : AnsiString();
    case SoundEnd:
        return DM->EndSoundFlag ? DM->GetSoundPath(DM->EndSoundPath) : AnsiString();
    default:
        return AnsiString();
    }
}

void TKXSound::Play(int Index) {
    const AnsiString path = SoundPath(Index);
    sndPlaySoundA(path.c_str(), SND_ASYNC);
}
