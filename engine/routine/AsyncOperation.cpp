/*
 * Holds completion callbacks until the work is done, then runs them in the order added; one added
 * during that run is called at once, because m_Done is already set.
 */
#include "engine/routine/AsyncOperation.h"

namespace engine {

void AsyncOperation::onCompleted(Callback callback) {
    if (!callback) return;
    if (m_Done) {
        callback(*this);
        return;
    }
    m_Callbacks.push_back(std::move(callback));
}

void AsyncOperation::complete(bool failed) {
    if (m_Done) return;
    m_Done = true;
    m_Failed = failed;
    m_Progress = 1;
    std::vector<Callback> callbacks;
    callbacks.swap(m_Callbacks);
    for (auto& c : callbacks) {
        auto run = std::move(c);
        c = nullptr;
        run(*this);
    }
}

}  // namespace engine
