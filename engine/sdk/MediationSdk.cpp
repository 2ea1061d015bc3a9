/*
 * Answers ad requests from scripted queues and reports the results through signals. A call to
 * init, load or show is recorded and takes its scripted answer at once, but its notification goes
 * through the main thread queue, so the caller learns the result only later. The script, the
 * recorded calls, the ads and the init listeners live in one process-wide state, which a test
 * reset rebuilds. Except for banners, showing an ad uses up its readiness, so it has to be loaded
 * again before the next show.
 */
#include "engine/sdk/MediationSdk.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/MainThreadQueue.h"

#include <utility>

namespace engine {

namespace {

struct State {
    MediationSdk::Script script;
    std::vector<std::string> calls;
    std::vector<MediationSdk::AdHandle> ads;
    Signal<const MediationSdk::Configuration&> initSuccess;
    Signal<const MediationSdk::Error&> initFailed;
    // Goes up by one with each test reset, so deliver() can tell a notification posted before the
    // reset from a current one.
    int generation = 0;
};

State& state() {
    static State s;
    return s;
}

ResetOnTestReset s_Reset{"MediationSdk", [] {
                             // Read before the destructor runs and put back one higher afterwards.
                             // If it restarted at 0, a notification posted at generation 0 would
                             // still pass the check in deliver() after the reset.
                             const int generation = state().generation + 1;
                             state().~State();
                             new (&state()) State();
                             state().generation = generation;
                         }};

// The SDK's client hands each notification to the main thread; one posted before a test reset is
// dropped.
void deliver(std::function<void()> notification) {
    MainThreadQueue::post([generation = state().generation, notification = std::move(notification)] {
        if (generation == state().generation) notification();
    });
}

std::string name(const MediationSdk::Ad& ad) { return std::string(MediationSdk::kindName(ad.kind())) + "," + ad.adUnitId(); }

}  // namespace

const char* MediationSdk::kindName(Kind kind) {
    switch (kind) {
        case Kind::Rewarded: return "Rewarded";
        case Kind::Interstitial: return "Interstitial";
        case Kind::Banner: return "Banner";
    }
    return "Unknown";
}

void MediationSdk::init(const std::string& appKey) {
    State& s = state();
    s.calls.push_back("init(" + appKey + ")");
    // Empty means success, and a queued entry may itself be empty: a queue of {error, empty} fails
    // the first init and lets the second succeed. When the SDK is not installed, the queue is left
    // as it was.
    std::optional<Error> failure;
    if (!s.script.installed) failure = Error{0, "The mediation SDK is not installed."};
    else if (!s.script.inits.empty()) {
        failure = s.script.inits.front();
        s.script.inits.pop_front();
    }
    deliver([failure] {
        if (failure)
            state().initFailed.emit(*failure);
        else
            state().initSuccess.emit(Configuration{});
    });
}

Sink<const MediationSdk::Configuration&> MediationSdk::onInitSuccess() { return state().initSuccess; }
Sink<const MediationSdk::Error&> MediationSdk::onInitFailed() { return state().initFailed; }
std::size_t MediationSdk::initListenerCount() { return state().initSuccess.size() + state().initFailed.size(); }

void MediationSdk::setConsent(bool consent) { state().calls.push_back(std::string("setConsent(") + (consent ? "true" : "false") + ")"); }

void MediationSdk::setMetaData(const std::string& key, const std::string& value) {
    state().calls.push_back("setMetaData(" + key + "=" + value + ")");
}

MediationSdk::AdHandle MediationSdk::createAd(Kind kind, const std::string& adUnitId) {
    auto ad = std::make_shared<Ad>(kind, adUnitId);
    state().calls.push_back("create(" + name(*ad) + ")");
    // This strong reference keeps the ad alive until a test reset, even if the caller drops its
    // handle.
    state().ads.push_back(ad);
    return ad;
}

std::size_t MediationSdk::Ad::listenerCount() const {
    return loaded.size() + loadFailed.size() + displayed.size() + displayFailed.size() + rewarded.size() +
           clicked.size() + closed.size() + infoChanged.size() + expanded.size() + collapsed.size() +
           leftApplication.size();
}

// The answer is taken here and not at delivery, so scripted loads are handed out in the order of
// the load() calls. A destroyed ad takes none.
void MediationSdk::Ad::load() {
    State& s = state();
    s.calls.push_back("load(" + name(*this) + ")");
    if (m_Destroyed) return;
    LoadAnswer answer;
    // Fails with the default error, 509, and leaves the queued answers for later loads.
    if (!s.script.installed) answer.fills = false;
    else if (!s.script.loads.empty()) {
        answer = s.script.loads.front();
        s.script.loads.pop_front();
    }
    AdInfo info = answer.info ? *answer.info : AdInfo{};
    if (!answer.info) {
        info.adUnitId = m_AdUnitId;
        info.adFormat = m_Kind == Kind::Banner ? "banner" : m_Kind == Kind::Rewarded ? "rewarded_video" : "interstitial";
        info.adNetwork = "ironsource";
        info.revenue = 0.01;
    }
    std::weak_ptr<Ad> weak = weak_from_this();
    deliver([weak, answer, info] {
        auto ad = weak.lock();
        // destroy() may have run between the request and its delivery; such an ad gets no
        // notification.
        if (!ad || ad->m_Destroyed) return;
        if (!answer.fills) return ad->loadFailed.emit(answer.error);
        // Set before the signal goes out, so that a handler of loaded finds isReady() true and can
        // call show() straight away.
        ad->m_Ready = true;
        ad->m_Info = info;
        ad->loaded.emit(info);
    });
}

void MediationSdk::Ad::show() {
    State& s = state();
    s.calls.push_back("show(" + name(*this) + ")");
    if (m_Destroyed) return;
    ShowAnswer answer;
    if (!s.script.shows.empty()) {
        answer = s.script.shows.front();
        s.script.shows.pop_front();
    }
    // With two show() calls after one load, the first clears m_Ready, so the second fails here
    // with the error of its own answer, 1038 unless scripted otherwise.
    if (m_Kind != Kind::Banner && !m_Ready) answer.fails = true;
    m_Shown = true;
    if (m_Kind != Kind::Banner) m_Ready = false;
    const bool autoPlay = s.script.autoPlay;
    std::weak_ptr<Ad> weak = weak_from_this();
    deliver([weak, answer, autoPlay] {
        auto ad = weak.lock();
        if (!ad || ad->m_Destroyed) return;
        AdInfo info = ad->m_Info;
        if (answer.fails) return ad->displayFailed.emit(info, answer.error);
        ad->displayed.emit(info);
        // A banner stays on display. With autoPlay off, the reward and the close are left for the
        // test to emit through the ad's public signals.
        if (!autoPlay || ad->m_Kind == Kind::Banner) return;
        if (ad->m_Kind == Kind::Rewarded) ad->rewarded.emit(info, Reward{"coins", 1});
        ad->closed.emit(info);
    });
}

void MediationSdk::Ad::hide() {
    state().calls.push_back("hide(" + name(*this) + ")");
    m_Shown = false;
}

// Sends no notification. Later load() and show() calls are still recorded but have no other
// effect, and notifications already queued are dropped at delivery.
void MediationSdk::Ad::destroy() {
    state().calls.push_back("destroy(" + name(*this) + ")");
    m_Destroyed = true;
    m_Ready = false;
}

MediationSdk::Script& MediationSdk::script() { return state().script; }
const std::vector<std::string>& MediationSdk::calls() { return state().calls; }
std::vector<MediationSdk::AdHandle> MediationSdk::ads() { return state().ads; }

}  // namespace engine
