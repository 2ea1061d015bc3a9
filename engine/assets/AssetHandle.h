#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

template <class R>
class AssetHandle;

namespace detail {

// The state of one asset operation, shared by the copies of its handle.
class AssetOperation {
public:
    enum class Status { Running, Succeeded, Failed };

    virtual ~AssetOperation() = default;

    Status status() const { return m_Status; }
    const std::string& error() const { return m_Error; }
    bool released() const { return m_Released; }

    // Marks the operation done and runs its completion callbacks in the order they came, each
    // cleared before it runs. Nothing runs once released.
    void finish(bool succeeded, std::string error = {});
    // Drops the operation's hold (what `onRelease` does) and its callbacks; false when it was
    // released already.
    bool release();
    // Released by itself right after its callbacks have run.
    void setAutoRelease(bool on) { m_AutoRelease = on; }

    std::vector<std::function<void()>> callbacks;
    // What releasing gives back: a reference of a loaded asset, a loaded scene.
    std::function<void()> onRelease;

private:
    Status m_Status = Status::Running;
    std::string m_Error;
    bool m_Released = false;
    bool m_AutoRelease = false;
};

template <class R>
class TypedAssetOperation final : public AssetOperation {
public:
    R value{};
};

}  // namespace detail

// The handle of an asset operation (an initialisation, a download, a load by key): valid until
// released, then done with success or failure and a result. Copies name the same operation, so a
// release through any of them releases it; releasing again is an error line, never a double
// free. Routines can wait on it: `co_await handle;`.
//   auto handle = Assets::loadAsset<TextAsset>("Localization");
//   handle.onCompleted([](AssetHandle<std::shared_ptr<const TextAsset>> h) { ... h.result() ... });
//   ...
//   handle.release();   // once for every load
template <class R>
class AssetHandle {
public:
    AssetHandle() = default;

    bool valid() const { return m_Op && !m_Op->released(); }
    bool isDone() const { return valid() && m_Op->status() != detail::AssetOperation::Status::Running; }
    bool succeeded() const { return valid() && m_Op->status() == detail::AssetOperation::Status::Succeeded; }
    bool failed() const { return valid() && m_Op->status() == detail::AssetOperation::Status::Failed; }
    // Why it failed; empty otherwise.
    const std::string& error() const {
        static const std::string none;
        return valid() ? m_Op->error() : none;
    }
    // The result of a succeeded operation; an empty value otherwise (also once released).
    R result() const { return succeeded() ? m_Op->value : R{}; }
    bool keepWaiting() const { return valid() && !isDone(); }

    // Runs once the operation is done, at once when it already is; never after a release.
    void onCompleted(std::function<void(AssetHandle)> callback) {
        if (!valid() || !callback) return;
        std::weak_ptr<detail::TypedAssetOperation<R>> weak = m_Op;
        auto run = [weak, callback = std::move(callback)] {
            if (auto op = weak.lock()) callback(AssetHandle(op));
        };
        if (isDone())
            run();
        else
            m_Op->callbacks.push_back(std::move(run));
    }

    // Gives the operation's hold back: for a load, one reference of the key's asset (the asset
    // goes with the last one; a load still running frees it when it completes).
    void release();

    // For the asset system.
    explicit AssetHandle(std::shared_ptr<detail::TypedAssetOperation<R>> op) : m_Op(std::move(op)) {}
    detail::TypedAssetOperation<R>* operation() const { return m_Op.get(); }

private:
    std::shared_ptr<detail::TypedAssetOperation<R>> m_Op;
};

namespace detail {
void reportSecondRelease();
}

template <class R>
void AssetHandle<R>::release() {
    if (!m_Op || !m_Op->release()) detail::reportSecondRelease();
}

}  // namespace engine
