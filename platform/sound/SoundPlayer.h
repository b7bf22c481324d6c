// The system sound player: one PCM WAV file at a time, played once or looping, always
// asynchronously; a new sound replaces the one playing, and no file stops every sound.
// Without an audio device it stays silent and says so by its answer.
#pragma once

#include <cstdint>

namespace platform::sound {

enum : uint32_t { PLAYSOUND_ASYNC = 0x1, PLAYSOUND_LOOP = 0x8, PLAYSOUND_FILENAME = 0x20000 };

// True when the file is playing; false for a file that cannot be read or played, or with
// no device. A null path stops what plays and answers true.
bool PlaySoundFile(const char* path, uint32_t flags);
// Releases the device the player opened (at the program's end).
void SoundPlayer_Shutdown();

}  // namespace platform::sound
