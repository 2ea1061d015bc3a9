/*
 * Plays a video by clock alone: the file gives a length, and updates add frame time until it is
 * reached. prepare only marks the state and notes the frame, and onUpdate reads the file on a
 * later one. stop drops both state and length, so a play after it has to prepare again.
 */
#include "engine/media/VideoPlayer.h"

#include <cmath>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/loop/Time.h"
#include "engine/media/VideoFile.h"

namespace engine {

VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Component(other), m_Source(other.m_Source), m_Looping(other.m_Looping) {}

void VideoPlayer::setSource(std::string path) {
    if (path == m_Source) return;
    stop();
    m_Source = std::move(path);
}

void VideoPlayer::prepare() {
    // Failed is let through, so another prepare or play tries the file again.
    if (m_Source.empty() || m_State == State::Preparing || m_State == State::Prepared) return;
    m_State = State::Preparing;
    m_PrepareFrame = Time::frameCount();
}

void VideoPlayer::play() {
    m_Playing = true;
    prepare();
}

void VideoPlayer::stop() {
    m_Playing = false;
    m_State = State::Idle;
    m_Time = 0;
    m_Length = 0;
}

void VideoPlayer::clear() {
    stop();
    m_Source.clear();
}

void VideoPlayer::onUpdate() {
    if (m_State == State::Preparing && Time::frameCount() > m_PrepareFrame) {
        finishPreparing();
        return;  // the first frame shows now; time runs from the next one
    }
    if (m_Playing && m_State == State::Prepared) advance(Time::unscaledDeltaTime());
}

void VideoPlayer::finishPreparing() {
    auto bytes = Files::readBytes(m_Source);
    auto length = bytes ? VideoFile::declaredLength(std::string_view(reinterpret_cast<const char*>(bytes.value.data()),
                                                                     bytes.value.size()))
                        : Outcome<double>::failure(bytes.message);
    if (!length) {
        m_State = State::Failed;
        m_Playing = false;
        Log::error("Video " + m_Source + " cannot play: " + length.error(), this);
        return;
    }
    m_State = State::Prepared;
    m_Length = *length;
    // Emitted last, so listeners already see the Prepared state and the length.
    m_Prepared.emit(*this);
}

void VideoPlayer::advance(double seconds) {
    m_Time += seconds;
    if (m_Time < m_Length) return;
    if (m_Looping) {
        // Keeps the overshoot: with a length of 2, a time of 2.5 goes on from 0.5. A frame
        // spanning several laps still signals the end once.
        m_Time = std::fmod(m_Time, m_Length);
    } else {
        m_Time = m_Length;
        m_Playing = false;
    }
    m_Finished.emit(*this);
}

}  // namespace engine
