#pragma once

namespace Larkspan {

// What the ads manager needs of the game around a full-screen ad: the game's audio, whether a
// game is being played, and whether the app leaves for the game's support chat. The game
// implements it and the app installs it (Installed<...>); with nothing installed the ads manager
// leaves sound alone, takes no game as running and no chat as open.
class IAdsGameServices {
public:
    virtual ~IAdsGameServices() = default;
    virtual void PauseAudio(bool paused) = 0;
    virtual void TmpCloseSoundEffect() = 0;
    virtual void TmpOpenSoundEffect() = 0;
    virtual void PlayRandomMusic() = 0;
    virtual bool IsGameStarted() = 0;
    // From the moment the settings screen opens the support chat until shortly after it closes.
    virtual bool IsOpeningSupportChat() = 0;
};

}  // namespace Larkspan
