#pragma once

#include "ads/library/AdsConfiguration.h"
#include "engine/core/ProcessRegistry.h"

#include <functional>
#include <map>
#include <memory>

namespace Larkspan::Ads {

// The unit classes of each mediation SDK, by mediation: an SDK's module installs its makers at
// start-up, and a unit factory (`RewardedVideoAdUnit::For`, ...) builds from them. A mediation
// without one (None and MAX always) gets the format's empty unit.
template <class Product, class... Args>
class MediationFactory {
public:
    using Maker = std::function<std::shared_ptr<Product>(Args...)>;

    // A maker for None or MAX is refused: they have no implementation.
    static void Install(Mediation mediation, Maker maker) {
        if (mediation == Mediation::None || mediation == Mediation::MAX) return;
        makers()[mediation] = std::move(maker);
    }
    static void Uninstall(Mediation mediation) { makers().erase(mediation); }

    // Null when the mediation has no maker.
    static std::shared_ptr<Product> Make(Mediation mediation, Args... args) {
        auto& all = makers();
        auto it = all.find(mediation);
        if (it == all.end() || !it->second) return nullptr;
        return it->second(args...);
    }

private:
    static std::map<Mediation, Maker>& makers() {
        static std::map<Mediation, Maker> all;
        static engine::ResetOnTestReset reset{"Ads mediation factory", [] { all.clear(); }};
        return all;
    }
};

}  // namespace Larkspan::Ads
