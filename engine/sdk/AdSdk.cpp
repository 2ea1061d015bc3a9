/*
 * Imitates an ad SDK by answering each request from a script. The scripted answer is taken on the
 * calling thread, and only its delivery is posted to the SDK worker, so answers and ad numbers
 * follow call order whatever the delay. Ads and banners keep two locks, one for their flags and
 * one held while a callback runs; a separate lock guards the shared state. Callbacks run with
 * neither the state lock nor a flag lock held, so they can call back into the SDK. The state's
 * lists keep ads and banners alive until a test reset clears them.
 */
#include "engine/sdk/AdSdk.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/sdk/SdkWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace engine {

namespace {

// Owned by the state's map; queued fetches hold it only weakly. Its fields, apart from the buffer
// and the destroyed flag, are filled before it enters the map and are not changed afterwards.
struct Preloader {
    AdSdk::Format format;
    std::string preloadId;
    AdSdk::PreloadConfiguration configuration;
    AdSdk::PreloadCallbacks callbacks;
    // Guarded by the state's lock: the SDK thread fills it.
    std::deque<AdSdk::Ad> buffer;
    // Set under the state's lock by destroyPreloader. It stops a fetch that had already turned its
    // weak pointer into a strong one when the map entry went away.
    bool destroyed = false;
};

// The mutex guards the lists, the preloader map and the preloaders' buffers. The script is read
// without it, which is why the script may change only between calls, and ad numbers are drawn
// without it, which is why the counter is atomic.
struct State {
    AdSdk::Script script;
    std::mutex mutex;
    std::vector<std::string> calls;
    // Holds every ad show() was called on, refused shows included, so an ad shown twice appears
    // twice.
    std::vector<AdSdk::Ad> shown;
    std::vector<AdSdk::Ad> loaded;
    std::vector<AdSdk::Banner> banners;
    // Keyed by format and id together, so the same preload id can be active for two formats at
    // once.
    std::map<std::pair<AdSdk::Format, std::string>, std::shared_ptr<Preloader>> preloaders;
    std::atomic<std::uint64_t> nextAdId{1};
};

// Built on first use, so other statics can reach it whatever order they are initialised in.
State& state() {
    static State s;
    return s;
}

SdkWorker& sdkThread() {
    static SdkWorker thread;
    return thread;
}

// Main-thread work posted before a test reset is dropped, not run into the next test.
std::atomic<int> s_Generation{0};

// The worker is stopped before the state is cleared and outside the state's lock, because its
// tasks take that lock themselves. Setting the counter back to 1 makes the first ad of the next
// test "ad#1" again.
ResetOnTestReset s_Reset{"AdSdk", [] {
                             sdkThread().stop();
                             ++s_Generation;
                             State& s = state();
                             s.script = AdSdk::Script();
                             std::lock_guard<std::mutex> lock(s.mutex);
                             s.calls.clear();
                             s.shown.clear();
                             s.loaded.clear();
                             s.banners.clear();
                             s.preloaders.clear();
                             s.nextAdId = 1;
                         }};

// Takes the state's lock, which is not recursive, so callers must record before they lock the
// state themselves.
void record(std::string call) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().calls.push_back(std::move(call));
}

// Keys come out in map order, so the text is the same however the request was filled: b=2 and a=1
// give "{a=1,b=2}", an empty request "{}".
std::string targetingText(const AdSdk::AdRequest& request) {
    std::string text = "{";
    for (const auto& [key, value] : request.customTargeting) {
        // The text is just "{" before the first entry, so a length above 1 means an entry is
        // already there and needs a comma after it.
        if (text.size() > 1) text += ",";
        text += key + "=" + value;
    }
    return text + "}";
}

const AdSdk::AdError& notInstalled() {
    static const AdSdk::AdError error{0, "The ad SDK is not installed.", true, std::nullopt};
    return error;
}

// One queue serves full-screen loads, banner loads and preload fetches alike. With a single
// no-fill queued, a preloader of buffer 2 fails its first fetch and fills its second. A missing
// SDK answers with its own error and leaves the queue untouched.
AdSdk::LoadAnswer nextLoadAnswer() {
    AdSdk::Script& script = state().script;
    if (!script.installed) return AdSdk::LoadAnswer{false, notInstalled(), std::nullopt};
    if (script.loads.empty()) return AdSdk::LoadAnswer{};
    AdSdk::LoadAnswer answer = std::move(script.loads.front());
    script.loads.pop_front();
    return answer;
}

// Called for fills only, so a no-fill uses up no ad number. The ad must be made as a shared
// pointer, since show() and the play operations call shared_from_this().
AdSdk::Ad makeAd(AdSdk::Format format, const std::string& adUnitId, const AdSdk::LoadAnswer& answer) {
    return std::make_shared<AdSdk::FullScreenAd>(format, adUnitId,
                                                 answer.response ? *answer.response : state().script.fillResponse,
                                                 state().nextAdId++);
}

// Works on a copy, so an error scripted without the load mark still arrives marked and its source
// is unchanged.
AdSdk::AdError asLoadError(AdSdk::AdError error) {
    error.isLoadError = true;
    return error;
}

// One fetch into a preloader's buffer, answered on the SDK thread.
void fetchInto(const std::shared_ptr<Preloader>& preloader) {
    AdSdk::LoadAnswer answer = nextLoadAnswer();
    AdSdk::Ad ad = answer.fills ? makeAd(preloader->format, preloader->configuration.adUnitId, answer) : nullptr;
    // A weak pointer keeps a queued fetch from prolonging the life of a destroyed preloader; its
    // ad is then dropped with the task.
    std::weak_ptr<Preloader> weak = preloader;
    sdkThread().post(
        [weak, ad, error = asLoadError(answer.error)] {
            auto held = weak.lock();
            if (!held) return;
            {
                // The lock ends before the callbacks below, because a callback may ask for
                // availability or poll, which takes the same lock. The ad is buffered first, so
                // onAdPreloaded already finds it counted.
                std::lock_guard<std::mutex> lock(state().mutex);
                if (held->destroyed) return;
                if (ad) held->buffer.push_back(ad);
            }
            if (ad && held->callbacks.onAdPreloaded) held->callbacks.onAdPreloaded(held->preloadId, ad->responseInfo());
            if (!ad && held->callbacks.onAdFailedToPreload) held->callbacks.onAdFailedToPreload(held->preloadId, error);
        },
        state().script.loadMilliseconds);
}

// The returned pointer keeps the preloader alive even if it is destroyed meanwhile. The lock is
// released on return, so callers lock again before touching the buffer, and must not hold it when
// calling.
std::shared_ptr<Preloader> findPreloader(AdSdk::Format format, const std::string& preloadId) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().preloaders.find({format, preloadId});
    return it == state().preloaders.end() ? nullptr : it->second;
}

}  // namespace

const char* AdSdk::formatName(Format format) {
    switch (format) {
        case Format::Rewarded: return "Rewarded";
        case Format::Interstitial: return "Interstitial";
        case Format::AppOpen: return "AppOpen";
    }
    return "Unknown";
}

// ---- the ad ----

AdSdk::FullScreenAd::FullScreenAd(Format format, std::string adUnitId, ResponseInfo response, std::uint64_t id)
    : m_Format(format), m_AdUnitId(std::move(adUnitId)), m_Response(std::move(response)), m_Id(id) {}

// None of the three flags is ever set back, so an ad that turns false here stays false. Only the
// flag lock is taken, so asking does not wait for a callback that is running.
bool AdSdk::FullScreenAd::canShowAd() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Shown && !m_Destroyed && !m_Expired;
}

bool AdSdk::FullScreenAd::isDestroyed() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Destroyed;
}

void AdSdk::FullScreenAd::setCallbacks(Callbacks callbacks) {
    std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
    m_Callbacks = std::move(callbacks);
}

// Also drops the reward, which show() stores apart from the set. Plays already queued still run
// afterwards, but find empty functions and do nothing.
void AdSdk::FullScreenAd::clearCallbacks() {
    std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
    m_Callbacks = Callbacks();
    m_Reward = nullptr;
}

// The lock is held for the whole callback, which is what makes clearCallbacks() on another thread
// wait. It is recursive so that a callback may use this ad again on the same thread. The function
// is looked up when the task runs, so callbacks set after queuing still count.
template <class Pick>
void AdSdk::FullScreenAd::invoke(Pick pick) {
    std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
    pick(m_Callbacks);
}

// Queues the ad's whole life from one scripted answer. With the default script that is opened,
// impression, paid 12,000 micros, reward, closed; a failing answer queues onFailedToShow alone.
void AdSdk::FullScreenAd::show(std::function<void()> onUserEarnedReward) {
    record("show(ad#" + std::to_string(m_Id) + ")");
    bool showable;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Test and set happen under one lock, so of two competing shows only one finds the ad
        // showable.
        showable = !m_Shown && !m_Destroyed && !m_Expired;
        m_Shown = true;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
        m_Reward = std::move(onUserEarnedReward);
    }
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().shown.push_back(shared_from_this());
    }
    Script& script = state().script;
    ShowAnswer answer;
    // An answer is used up even when the ad turns out not to be showable: with A and B queued,
    // showing a destroyed ad takes A and the next show gets B.
    if (!script.shows.empty()) {
        answer = std::move(script.shows.front());
        script.shows.pop_front();
    }
    // Overrides whatever the script answered, so a spent ad fails even against a scripted success.
    if (!showable) {
        answer.fails = true;
        answer.error = AdError{1, "The ad has already been shown or is no longer available.", false, std::nullopt};
    }
    if (answer.fails) return playFailedToShow(answer.error);
    // Failures are reported before this check, so they reach the callback even with autoPlay off.
    if (!script.autoPlay) return;
    playOpened();
    playImpression();
    if (answer.paid) playPaid(*answer.paid);
    if (answer.clicks) playClicked();
    playReward();
    // The delayed task calls playClosed(), which posts once more, so onClosed runs behind whatever
    // was queued by the end of the delay.
    runOnSdkThread([this, self = shared_from_this()] { playClosed(); }, script.playMilliseconds);
}

// Only marks the ad. Its callbacks stay set and queued plays still reach them, so an owner that is
// going away needs clearCallbacks() too.
void AdSdk::FullScreenAd::destroy() {
    record("destroy(ad#" + std::to_string(m_Id) + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Destroyed = true;
}

void AdSdk::FullScreenAd::expire() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Expired = true;
}

// The play operations queue on the SDK thread behind what is already there; a queued play keeps
// its ad.
void AdSdk::FullScreenAd::playOpened() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onOpened) c.onOpened(); }); });
}
void AdSdk::FullScreenAd::playImpression() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onImpression) c.onImpression(); }); });
}
void AdSdk::FullScreenAd::playPaid(AdValue value) {
    runOnSdkThread([this, self = shared_from_this(), value] { invoke([&](Callbacks& c) { if (c.onPaid) c.onPaid(value); }); });
}
void AdSdk::FullScreenAd::playClicked() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onClicked) c.onClicked(); }); });
}
// The reward is not part of Callbacks, so this takes the callback lock itself instead of going
// through invoke(). An ad shown without a reward function does nothing here.
void AdSdk::FullScreenAd::playReward() {
    runOnSdkThread([this, self = shared_from_this()] {
        std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
        if (m_Reward) m_Reward();
    });
}
void AdSdk::FullScreenAd::playClosed() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onClosed) c.onClosed(); }); });
}
void AdSdk::FullScreenAd::playFailedToShow(std::optional<AdError> error) {
    runOnSdkThread([this, self = shared_from_this(), error] { invoke([&](Callbacks& c) { if (c.onFailedToShow) c.onFailedToShow(error); }); });
}

// ---- banners ----

AdSdk::AdSize AdSdk::portraitAnchoredAdaptiveBannerAdSize(int width) {
    // Whole-number arithmetic: width 320 gives 48, raised to 50; 400 gives 60; 700 gives 105, cut
    // to 90.
    const int height = std::clamp(width * 15 / 100, 50, 90);
    return AdSize{width, height};
}

// A refreshing view asked for a buffer of 0 gets 1, and one asked for 25 gets 10.
AdSdk::BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position, bool refreshing,
                              std::uint32_t bufferSize, std::map<std::string, int> refreshRates)
    : m_AdUnitId(std::move(adUnitId)),
      m_Size(size),
      m_Position(position),
      m_Refreshing(refreshing),
      m_BufferSize(refreshing ? std::clamp<std::uint32_t>(bufferSize, 1, 10) : 0),
      m_RefreshRates(std::move(refreshRates)) {}

// A new view counts as visible before show() is called or any banner has loaded.
bool AdSdk::BannerView::isVisible() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Visible && !m_Destroyed;
}

bool AdSdk::BannerView::isDestroyed() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Destroyed;
}

// Returns a copy, since the SDK thread may replace the response at any time. A failed load leaves
// the previous response in place.
std::optional<AdSdk::ResponseInfo> AdSdk::BannerView::responseInfo() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Response;
}

void AdSdk::BannerView::setCallbacks(Callbacks callbacks) {
    std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
    m_Callbacks = std::move(callbacks);
}

void AdSdk::BannerView::clearCallbacks() {
    std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
    m_Callbacks = Callbacks();
}

// Works as the full-screen ad's invoke(): the lock is held through the callback so that clearing
// waits for it.
template <class Pick>
void AdSdk::BannerView::invoke(Pick pick) {
    std::lock_guard<std::recursive_mutex> lock(m_CallbackLock);
    pick(m_Callbacks);
}

void AdSdk::BannerView::show() {
    record("showBanner(" + m_AdUnitId + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Visible = true;
}

void AdSdk::BannerView::hide() {
    record("hideBanner(" + m_AdUnitId + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Visible = false;
}

void AdSdk::BannerView::destroy() {
    record("destroyBanner(" + m_AdUnitId + ")");
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Destroyed = true;
}

void AdSdk::BannerView::loadAd(const AdRequest& request) {
    record("loadBanner(" + m_AdUnitId + ",targeting=" + targetingText(request) + ")");
    // A destroyed view's load is recorded but leaves here, before a scripted answer is taken, so
    // the next load still gets that answer.
    if (isDestroyed()) return;
    LoadAnswer answer = nextLoadAnswer();
    if (!answer.fills) {
        runOnSdkThread([this, self = shared_from_this(), error = asLoadError(answer.error)] {
            invoke([&](Callbacks& c) { if (c.onLoadFailed) c.onLoadFailed(error); });
        }, state().script.loadMilliseconds);
        return;
    }
    ResponseInfo response = answer.response ? *answer.response : state().script.fillResponse;
    // Already on the SDK thread when it runs, so it calls playLoadedNow() directly; playLoaded()
    // would queue a second task.
    runOnSdkThread([this, self = shared_from_this(), response] { playLoadedNow(response); }, state().script.loadMilliseconds);
}

void AdSdk::BannerView::playLoaded(std::optional<ResponseInfo> response) {
    runOnSdkThread([this, self = shared_from_this(), response] { playLoadedNow(response); });
}

// Must run on the SDK thread. Destruction is checked again because the view may have been
// destroyed while the answer waited. The response is stored and the flag lock released before
// onLoaded, so that callback can read responseInfo().
void AdSdk::BannerView::playLoadedNow(const std::optional<ResponseInfo>& response) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Destroyed) return;
        m_Response = response;
    }
    invoke([](Callbacks& c) { if (c.onLoaded) c.onLoaded(); });
}

// This and the play operations below look at neither visibility nor destruction; clearing the
// callbacks is what silences them.
void AdSdk::BannerView::playPaid(AdValue value) {
    runOnSdkThread([this, self = shared_from_this(), value] { invoke([&](Callbacks& c) { if (c.onPaid) c.onPaid(value); }); });
}
void AdSdk::BannerView::playClicked() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onClicked) c.onClicked(); }); });
}
void AdSdk::BannerView::playImpression() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onImpression) c.onImpression(); }); });
}
void AdSdk::BannerView::playOpened() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onOpened) c.onOpened(); }); });
}
void AdSdk::BannerView::playClosed() {
    runOnSdkThread([this, self = shared_from_this()] { invoke([](Callbacks& c) { if (c.onClosed) c.onClosed(); }); });
}

// Records for example "createBanner(unit-1,360x54,bottom)". The state keeps the view as well, so
// it outlives a caller that lets go of it.
AdSdk::Banner AdSdk::createBannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
    record("createBanner(" + adUnitId + "," + std::to_string(size.width) + "x" + std::to_string(size.height) +
           (position == AdPosition::Bottom ? ",bottom)" : ",top)"));
    auto view = std::make_shared<BannerView>(adUnitId, size, position, false, 0, std::map<std::string, int>{});
    std::lock_guard<std::mutex> lock(state().mutex);
    state().banners.push_back(view);
    return view;
}

AdSdk::Banner AdSdk::createRefreshingBannerView(const std::string& adUnitId, AdSize size, AdPosition position,
                                                std::uint32_t bufferSize, std::map<std::string, int> refreshRates) {
    // Made before the call is recorded, so the record shows the clamped buffer: a request for 25
    // reads "buffer=10". The refresh rates are stored but not recorded.
    auto view = std::make_shared<BannerView>(adUnitId, size, position, true, bufferSize, std::move(refreshRates));
    record("createRefreshingBanner(" + adUnitId + "," + std::to_string(size.width) + "x" + std::to_string(size.height) +
           (position == AdPosition::Bottom ? ",bottom" : ",top") + ",buffer=" + std::to_string(view->bufferSize()) + ")");
    std::lock_guard<std::mutex> lock(state().mutex);
    state().banners.push_back(view);
    return view;
}

std::vector<AdSdk::Banner> AdSdk::bannerViews() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().banners;
}

// ---- the SDK ----

void AdSdk::initialize(InitCompletion completion) {
    record("initialize");
    const Script& script = state().script;
    std::optional<InitializationStatus> status;
    // The adapters are copied at the time of the call, so later script changes do not alter a
    // queued answer. A missing SDK and a missing status look the same to the completion: no
    // status.
    if (script.installed && !script.missingStatus) status = InitializationStatus{script.adapters};
    runOnSdkThread([completion = std::move(completion), status] {
        if (completion) completion(status);
    });
}

// The completion receives either an ad or an error, not both and not neither, and runs on the SDK
// thread even when the SDK is missing.
void AdSdk::load(Format format, const std::string& adUnitId, const AdRequest& request, LoadCompletion completion) {
    record(std::string("load(") + formatName(format) + "," + adUnitId + ",targeting=" + targetingText(request) + ")");
    LoadAnswer answer = nextLoadAnswer();
    Ad ad = answer.fills ? makeAd(format, adUnitId, answer) : nullptr;
    std::optional<AdError> error;
    if (!ad) error = asLoadError(answer.error);
    if (ad) {
        // Listed at once, so loadedAds() shows the ad before its completion has run.
        std::lock_guard<std::mutex> lock(state().mutex);
        state().loaded.push_back(ad);
    }
    runOnSdkThread(
        [completion = std::move(completion), ad, error] {
            if (completion) completion(ad, error);
        },
        state().script.loadMilliseconds);
}

bool AdSdk::startPreload(Format format, const std::string& preloadId, PreloadConfiguration configuration,
                         PreloadCallbacks callbacks) {
    record(std::string("startPreload(") + formatName(format) + "," + preloadId + ",buffer=" +
           std::to_string(configuration.bufferSize) + ",targeting=" + targetingText(configuration.request) + ")");
    if (!state().script.installed) return false;
    auto preloader = std::make_shared<Preloader>();
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Indexing creates an empty slot for a new key. Checking and filling it under one lock
        // means two starts for the same id cannot both succeed, and a lookup never sees a
        // half-filled preloader.
        auto& slot = state().preloaders[{format, preloadId}];
        if (slot) return false;
        preloader->format = format;
        preloader->preloadId = preloadId;
        preloader->configuration = std::move(configuration);
        preloader->callbacks = std::move(callbacks);
        slot = preloader;
    }
    // Posts one fetch per buffer place, so a size of 3 takes three scripted answers now; a size of
    // 0 registers the id without fetching.
    for (std::uint32_t i = 0; i < preloader->configuration.bufferSize; ++i) fetchInto(preloader);
    return true;
}

bool AdSdk::isAdAvailable(Format format, const std::string& preloadId) { return numAdsAvailable(format, preloadId) > 0; }

// An unknown id gives 0, just as an empty buffer does. Fetches still on their way are not counted.
int AdSdk::numAdsAvailable(Format format, const std::string& preloadId) {
    auto preloader = findPreloader(format, preloadId);
    if (!preloader) return 0;
    std::lock_guard<std::mutex> lock(state().mutex);
    return static_cast<int>(preloader->buffer.size());
}

// The ad passes to the caller and joins neither loadedAds() nor, until it is shown, shownAds().
AdSdk::Ad AdSdk::pollAd(Format format, const std::string& preloadId) {
    record(std::string("pollAd(") + formatName(format) + "," + preloadId + ")");
    auto preloader = findPreloader(format, preloadId);
    if (!preloader) return nullptr;
    Ad ad;
    bool exhausted = false;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Leaves before any fetch, so replacements are requested only by polls that hand out an
        // ad.
        if (preloader->buffer.empty()) return nullptr;
        ad = preloader->buffer.front();
        preloader->buffer.pop_front();
        exhausted = preloader->buffer.empty();
    }
    // Posted ahead of the replacement fetch, so the owner hears of the empty buffer before the ad
    // that refills it. With a buffer of 1, every successful poll comes through here.
    if (exhausted) {
        std::weak_ptr<Preloader> weak = preloader;
        runOnSdkThread([weak] {
            auto held = weak.lock();
            if (held && held->callbacks.onAdsExhausted) held->callbacks.onAdsExhausted(held->preloadId);
        });
    }
    fetchInto(preloader);
    return ad;
}

// Ads already polled are unaffected. The id can be started again at once: older fetches point at
// the old preloader, so their ads cannot land in the new one's buffer. An unknown id is only
// recorded.
void AdSdk::destroyPreloader(Format format, const std::string& preloadId) {
    record(std::string("destroyPreloader(") + formatName(format) + "," + preloadId + ")");
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().preloaders.find({format, preloadId});
    if (it == state().preloaders.end()) return;
    it->second->destroyed = true;
    it->second->buffer.clear();
    state().preloaders.erase(it);
}

void AdSdk::runOnMainThread(std::function<void()> action) {
    // The generation is captured when posting and compared when running: an action posted at 3 is
    // dropped once a reset has made it 4.
    MainThreadQueue::post([generation = s_Generation.load(), action = std::move(action)] {
        if (generation == s_Generation.load() && action) action();
    });
}

void AdSdk::setAdapterPrivacy(const std::string& adapter, const std::string& setting, const std::string& value) {
    record("privacy(" + adapter + "." + setting + "=" + value + ")");
}

AdSdk::Script& AdSdk::script() { return state().script; }

// Returns a copy taken under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> AdSdk::calls() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().calls;
}

std::vector<AdSdk::Ad> AdSdk::shownAds() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().shown;
}

std::vector<AdSdk::Ad> AdSdk::loadedAds() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().loaded;
}

// A snapshot that shares the ads with the buffer: nothing is taken out and no replacement is
// fetched, unlike pollAd().
std::vector<AdSdk::Ad> AdSdk::bufferedAds(Format format, const std::string& preloadId) {
    auto preloader = findPreloader(format, preloadId);
    if (!preloader) return {};
    std::lock_guard<std::mutex> lock(state().mutex);
    return {preloader->buffer.begin(), preloader->buffer.end()};
}

bool AdSdk::onSdkThread() { return sdkThread().isCurrent(); }

void AdSdk::runOnSdkThread(std::function<void()> task, int delayMilliseconds) {
    sdkThread().post(std::move(task), delayMilliseconds);
}

}  // namespace engine
