#pragma once

#include "ads/library/AdsConfiguration.h"

#include <deque>
#include <memory>
#include <vector>

namespace Larkspan::Ads {

class ILoadable {
public:
    virtual ~ILoadable() = default;
    virtual void LoadAd() = 0;
};

// How the units of one format are asked to load: all at once, one at a time in priority order,
// or not at all. It only starts loads; the units retry and gate by country themselves.
class AdUnitsLoader {
public:
    using Loadables = std::vector<std::shared_ptr<ILoadable>>;

    virtual ~AdUnitsLoader() = default;
    virtual void Start() = 0;
    virtual void Refresh() = 0;

    static const std::shared_ptr<AdUnitsLoader>& Empty();
    // Over the manager's own list, which must outlive the loader.
    static std::shared_ptr<AdUnitsLoader> For(AdUnitsLoaderType loaderType, const Loadables& loadables);
};

class EmptyAdUnitsLoader final : public AdUnitsLoader {
public:
    void Start() override {}
    void Refresh() override {}
};

class ParallelAdUnitsLoader final : public AdUnitsLoader {
public:
    explicit ParallelAdUnitsLoader(const Loadables& loadables) : _loadables(loadables) {}
    void Start() override;
    void Refresh() override {}

private:
    const Loadables& _loadables;
};

class SequentialAdUnitsLoader final : public AdUnitsLoader {
public:
    explicit SequentialAdUnitsLoader(const Loadables& loadables) : _loadables(loadables) {}
    // Queues the whole list again behind what is left and loads the next.
    void Start() override;
    void Refresh() override { LoadNext(); }
    std::size_t QueuedCount() const { return _loadablesQueue.size(); }

private:
    void LoadNext();
    const Loadables& _loadables;
    std::deque<std::shared_ptr<ILoadable>> _loadablesQueue;
};

}  // namespace Larkspan::Ads
