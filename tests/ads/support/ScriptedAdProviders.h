/*
 * Test doubles that keep the framework's callbacks in the base class's own delegate fields until
 * the test releases them. A load stays pending until it is answered, while a show reports its
 * attempt at once and leaves its outcome to the test. Callbacks pass the provider as a shared
 * pointer, so it must be owned by one, as MakeProvider arranges.
 */
#pragma once

#include "ads/larkads/AdProvider.h"

#include <string>
#include <vector>

namespace Larkspan::Larkads::testing {

// A provider of the in-house ad framework whose answers the test gives: ready or not, and each
// load answered later by Succeed() or Fail(), so a waterfall can be driven step by step.
template <class Base>
class ScriptedProvider : public Base {
public:
    bool ready = false;
    bool showing = false;
    int setups = 0, loads = 0, shows = 0, destroys = 0, pauses = 0, resumes = 0;
    std::vector<bool> hides;

    bool IsReady() const override { return ready; }
    void Setup() override { ++setups; }
    // A second load before an answer replaces the first pair, which is then never called.
    void Load(AdEventDelegate success, AdEventDelegate fail) override {
        ++loads;
        this->_RequestSuccessDelegate = std::move(success);
        this->_RequestFailDelegate = std::move(fail);
    }
    void Show(AdEventDelegate attempt, AdEventDelegate success, AdEventDelegate fail,
              AdImpressionDelegate impression) override {
        ++shows;
        showing = true;
        this->CurrentSuccessDelegate = std::move(success);
        this->CurrentFailDelegate = std::move(fail);
        this->CurrentImpressionDelegate = std::move(impression);
        // Comes last, so code run by the attempt already sees the ad showing and its delegates
        // stored.
        if (attempt) attempt(AdEventResult(this->shared_from_this(), "attempt"));
    }
    // A pending load survives this, so a later Succeed() still reports and makes the provider
    // ready again.
    void DestroyAd() override {
        ++destroys;
        showing = false;
        ready = false;
    }
    void Hide(bool shouldHide) override { hides.push_back(shouldHide); }
    void Pause() override { ++pauses; }
    void Resume() override { ++resumes; }

    bool LoadPending() const { return static_cast<bool>(this->_RequestSuccessDelegate); }
    void Succeed() {
        ready = true;
        // Both delegates are cleared before the call, so a new Load() made inside the callback
        // stays pending.
        AdEventDelegate success = std::move(this->_RequestSuccessDelegate);
        this->_RequestSuccessDelegate = nullptr;
        this->_RequestFailDelegate = nullptr;
        if (success) success(AdEventResult(this->shared_from_this(), "loaded"));
    }
    void Fail() {
        AdEventDelegate fail = std::move(this->_RequestFailDelegate);
        this->_RequestSuccessDelegate = nullptr;
        this->_RequestFailDelegate = nullptr;
        if (fail) fail(AdEventResult(this->shared_from_this(), "no fill"));
    }
    // The delegate is kept, so repeated calls report repeatedly.
    void Impression(const std::string& network, double value) {
        if (this->CurrentImpressionDelegate) this->CurrentImpressionDelegate(network, value, this->shared_from_this());
    }
};

class ScriptedBanner : public ScriptedProvider<BannerAdProvider> {
public:
    bool IsShowing() const override { return showing; }
};
using ScriptedRewardedVideo = ScriptedProvider<RewardedVideoAdProvider>;
using ScriptedInterstitial = ScriptedProvider<InterstitialAdProvider>;

template <class T>
std::shared_ptr<T> MakeProvider(const std::string& identifier, int priority = 0) {
    auto provider = std::make_shared<T>();
    provider->Identifier = identifier;
    provider->Priority = priority;
    return provider;
}

}  // namespace Larkspan::Larkads::testing
