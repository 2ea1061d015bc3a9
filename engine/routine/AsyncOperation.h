#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

// Progress of work that finishes on a later frame (scene loads, asset loads, downloads).
// A routine can wait on it: `co_await op;` with op a std::shared_ptr<AsyncOperation>.
class AsyncOperation {
public:
    using Callback = std::function<void(AsyncOperation&)>;

    bool isDone() const { return m_Done; }
    // True when the work finished without doing what was asked (the reason went to the log).
    bool failed() const { return m_Failed; }
    float progress() const { return m_Done ? 1.0f : m_Progress; }
    // So a routine can also wait on the operation itself: `co_await *op;`.
    bool keepWaiting() const { return !m_Done; }

    // Runs once when the work finishes; at once when it already has.
    void onCompleted(Callback callback);

    // For the producer.
    void setProgress(float progress) { m_Progress = progress; }
    // Marks the operation done and runs the completion callbacks, each cleared before it runs.
    void complete(bool failed = false);

    static std::shared_ptr<AsyncOperation> make() { return std::make_shared<AsyncOperation>(); }

private:
    bool m_Done = false;
    bool m_Failed = false;
    float m_Progress = 0;
    std::vector<Callback> m_Callbacks;
};

}  // namespace engine
