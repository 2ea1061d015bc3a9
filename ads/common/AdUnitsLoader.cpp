/*
 * Starts the loads of a list of units, either together or one per call. The parallel loader walks
 * the list on every Start, while the sequential one keeps a queue between calls and takes one unit
 * from it per Start or Refresh.
 */
#include "ads/common/AdUnitsLoader.h"

namespace Larkspan::Ads {

const std::shared_ptr<AdUnitsLoader>& AdUnitsLoader::Empty() {
    static const std::shared_ptr<AdUnitsLoader> empty = std::make_shared<EmptyAdUnitsLoader>();
    return empty;
}

std::shared_ptr<AdUnitsLoader> AdUnitsLoader::For(AdUnitsLoaderType loaderType, const Loadables& loadables) {
    switch (loaderType) {
        case AdUnitsLoaderType::Sequential: return std::make_shared<SequentialAdUnitsLoader>(loadables);
        case AdUnitsLoaderType::Parallel: return std::make_shared<ParallelAdUnitsLoader>(loadables);
        default: return Empty();
    }
}

void ParallelAdUnitsLoader::Start() {
    // A copy: a unit's load may dispose units, but never changes the list itself.
    Loadables loadables = _loadables;
    for (const auto& loadable : loadables)
        if (loadable) loadable->LoadAd();
}

void SequentialAdUnitsLoader::Start() {
    // With three units, the first Start queues three and loads one, leaving two; a second Start
    // leaves four.
    for (const auto& loadable : _loadables) _loadablesQueue.push_back(loadable);
    LoadNext();
}

void SequentialAdUnitsLoader::LoadNext() {
    if (_loadablesQueue.empty()) return;
    // Taken off the queue before loading, so a Refresh from within LoadAd moves on to the
    // following unit. A null entry still uses up its turn.
    std::shared_ptr<ILoadable> next = std::move(_loadablesQueue.front());
    _loadablesQueue.pop_front();
    if (next) next->LoadAd();
}

}  // namespace Larkspan::Ads
