/*
 * Keeps one unowned sound-system pointer for the program and plays a named sound once through it.
 */
#include "sound/ProgramSound.h"

#include "sound/SoundSystem.h"

namespace {
CSoundSystem* programSound = nullptr;
}

CSoundSystem* ProgramSound() { return programSound; }

void SetProgramSound(CSoundSystem* system) { programSound = system; }

bool PlayProgramSound(const wchar_t* name)
{
    if (programSound == nullptr || name == nullptr)
        return false;
    const uint32_t id = programSound->CreateSound(name);
    // An id of zero means the sound could not be opened.
    if (id == 0)
        return false;
    return programSound->PlaySound(id, false);
}
