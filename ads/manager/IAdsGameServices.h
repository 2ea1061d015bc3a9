#pragma once

namespace Larkspan {

// What the ads manager needs of the game around a full-screen ad: the game's audio, and whether a
// game is being played. The game implements it and the app installs it (Installed<...>); with
// nothing installed the ads manager leaves sound alone and takes no game as running.
class IAdsGameServices {
public:
    virtual ~IAdsGameServices() = default;
    virtual void PauseAudio(bool paused) = 0;
    virtual void TmpCloseSoundEffect() = 0;
    virtual void TmpOpenSoundEffect() = 0;
    virtual void PlayRandomMusic() = 0;
    virtual bool IsGameStarted() = 0;
};

}  // namespace Larkspan
