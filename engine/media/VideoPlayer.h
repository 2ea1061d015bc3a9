#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/event/Signal.h"

namespace engine {

// Plays a video file on the object it sits on. Headless nothing is decoded: preparing reads the
// file's declared length, and playing advances the playback time by the real (unscaled) frame
// time, so a video keeps running while a full-screen ad holds the game at time scale 0.
//   player->setSource(path);
//   player->prepared().connect([](VideoPlayer&) { ... });   // the first frame can be shown
//   player->setLooping(true);
//   player->play();
// A file that is missing or no video writes an error line; `prepared` never comes then.
class VideoPlayer : public Component {
public:
    VideoPlayer() = default;
    // Copies carry the source and the looping flag; playback and listeners start fresh.
    VideoPlayer(const VideoPlayer& other);

    const std::string& source() const { return m_Source; }
    // A new source stops playback and needs preparing again.
    void setSource(std::string path);
    bool isLooping() const { return m_Looping; }
    void setLooping(bool looping) { m_Looping = looping; }

    // Reads the file on a later frame, then announces `prepared`. Nothing when already prepared
    // or preparing, or without a source.
    void prepare();
    bool isPrepared() const { return m_State == State::Prepared; }
    // Plays from the current time, preparing first when needed.
    void play();
    // Stops and goes back to the start; a later play prepares again.
    void stop();
    // Stops and forgets the source.
    void clear();
    bool isPlaying() const { return m_Playing; }

    // Seconds into the video, and its length (0 until prepared).
    double time() const { return m_Time; }
    double length() const { return m_Length; }

    Sink<VideoPlayer&> prepared() { return m_Prepared; }
    // The end was reached: a looping video goes on from the start, another one stops there.
    Sink<VideoPlayer&> finished() { return m_Finished; }

protected:
    void onUpdate() override;

private:
    enum class State { Idle, Preparing, Prepared, Failed };
    void finishPreparing();
    void advance(double seconds);

    std::string m_Source;
    bool m_Looping = false;
    State m_State = State::Idle;
    int64_t m_PrepareFrame = 0;
    bool m_Playing = false;
    double m_Time = 0;
    double m_Length = 0;
    Signal<VideoPlayer&> m_Prepared;
    Signal<VideoPlayer&> m_Finished;
};

}  // namespace engine
