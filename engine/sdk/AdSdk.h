#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The mobile ad SDK with mediation adapters, as the ads library calls it. The real SDK answers on
// its own threads; so does this stand-in: initialisation, loads, preloading and the callbacks of a
// shown ad run on one SDK worker thread, and runOnMainThread hands work to the main thread, drained
// in posting order at the start of the next frame. Tests and the bot script fills, no-fills,
// display failures, rewards and paid values through script(); a device without the SDK is
// `script().installed = false`. Every call is recorded (calls()).
//   engine::AdSdk::initialize([](std::optional<engine::AdSdk::InitializationStatus> status) { ... });
//   engine::AdSdk::load(engine::AdSdk::Format::Rewarded, "unit-1", request, [](auto ad, auto error) { ... });
class AdSdk {
public:
    enum class Format { Rewarded, Interstitial, AppOpen };
    static const char* formatName(Format format);

    enum class AdapterState { NotReady, Ready };
    struct AdapterStatus {
        AdapterState state = AdapterState::Ready;
        std::string description;
        int latency = 0;
    };
    // Adapters by class name, in the SDK's enumeration order (by name).
    struct InitializationStatus {
        std::map<std::string, AdapterStatus> adapters;
    };
    // Runs on the SDK thread; the status is missing when the SDK could not tell it.
    using InitCompletion = std::function<void(std::optional<InitializationStatus>)>;

    struct AdRequest {
        std::map<std::string, std::string> customTargeting;
    };
    struct AdapterResponseInfo {
        std::string adapterClassName;
        std::string adSourceInstanceName;
        std::map<std::string, std::string> adUnitMapping;
    };
    struct ResponseInfo {
        std::string responseId;
        std::optional<AdapterResponseInfo> loadedAdapterResponseInfo;
        std::map<std::string, std::string> extras;
    };
    struct AdValue {
        enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
        Precision precision = Precision::Precise;
        std::int64_t valueMicros = 0;
        std::string currencyCode;
    };
    struct AdError {
        int code = 0;
        std::string message;
        // A load error carries the response of the failed load.
        bool isLoadError = false;
        std::optional<ResponseInfo> response;
    };

    // One loaded full-screen ad. Its callbacks run on the SDK thread; clearCallbacks() returns
    // only once no callback of the ad runs any more, so an owner may go after it.
    class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
    public:
        struct Callbacks {
            std::function<void(const AdValue&)> onPaid;
            std::function<void()> onClicked;
            std::function<void()> onImpression;
            std::function<void()> onOpened;
            std::function<void()> onClosed;
            // The error is missing when the SDK gives none.
            std::function<void(std::optional<AdError>)> onFailedToShow;
        };

        FullScreenAd(Format format, std::string adUnitId, ResponseInfo response, std::uint64_t id);

        Format format() const { return m_Format; }
        const std::string& adUnitId() const { return m_AdUnitId; }
        const ResponseInfo& responseInfo() const { return m_Response; }
        // Its number among the ads of this run: "ad#3" in the calls.
        std::uint64_t id() const { return m_Id; }
        // False once shown, destroyed or expired.
        bool canShowAd() const;
        bool isDestroyed() const;
        void setCallbacks(Callbacks callbacks);
        void clearCallbacks();
        // The reward callback is the rewarded ad's; the others pass none.
        void show(std::function<void()> onUserEarnedReward = {});
        void destroy();

        // ---- the stand-in's side: what the shown ad does, on the SDK thread, in call order ----
        void playOpened();
        void playImpression();
        void playPaid(AdValue value);
        void playClicked();
        void playReward();
        void playClosed();
        void playFailedToShow(std::optional<AdError> error);
        // The ad can no longer be shown (the SDK's expiry).
        void expire();

    private:
        template <class Pick>
        void invoke(Pick pick);

        const Format m_Format;
        const std::string m_AdUnitId;
        const ResponseInfo m_Response;
        const std::uint64_t m_Id;
        mutable std::mutex m_Mutex;
        bool m_Shown = false;
        bool m_Destroyed = false;
        bool m_Expired = false;
        // Held while a callback runs, so that clearing waits for it.
        std::recursive_mutex m_CallbackLock;
        Callbacks m_Callbacks;
        std::function<void()> m_Reward;
    };
    using Ad = std::shared_ptr<FullScreenAd>;
    // Runs on the SDK thread with the ad, or with none and the error.
    using LoadCompletion = std::function<void(Ad, std::optional<AdError>)>;

    // ---- banners ----

    struct AdSize {
        int width = 0;
        int height = 0;
        friend bool operator==(const AdSize&, const AdSize&) = default;
    };
    enum class AdPosition { Top, Bottom };
    // The anchored adaptive banner for a portrait screen of the width (in density-independent
    // pixels): the width itself, 15% of it high, within 50 and 90.
    static AdSize portraitAnchoredAdaptiveBannerAdSize(int width);

    // A banner view on the screen: the plain one shows one banner per load, the refreshing one
    // keeps a buffer of banners and swaps them itself. Its callbacks run on the SDK thread;
    // clearCallbacks() returns only once none runs any more.
    class BannerView : public std::enable_shared_from_this<BannerView> {
    public:
        struct Callbacks {
            std::function<void()> onLoaded;
            std::function<void(const AdError&)> onLoadFailed;
            std::function<void(const AdValue&)> onPaid;
            std::function<void()> onClicked;
            std::function<void()> onImpression;
            std::function<void()> onOpened;
            std::function<void()> onClosed;
        };
        BannerView(std::string adUnitId, AdSize size, AdPosition position, bool refreshing, std::uint32_t bufferSize,
                   std::map<std::string, int> refreshRates);

        const std::string& adUnitId() const { return m_AdUnitId; }
        AdSize size() const { return m_Size; }
        AdPosition position() const { return m_Position; }
        bool refreshing() const { return m_Refreshing; }
        // The refreshing view's buffer, clamped into 1 to 10; 0 for the plain view.
        std::uint32_t bufferSize() const { return m_BufferSize; }
        const std::map<std::string, int>& refreshRates() const { return m_RefreshRates; }
        bool isVisible() const;
        bool isDestroyed() const;
        // The response of the banner showing now; none before the first fill.
        std::optional<ResponseInfo> responseInfo() const;

        void setCallbacks(Callbacks callbacks);
        void clearCallbacks();
        void show();
        void hide();
        void loadAd(const AdRequest& request);
        void destroy();

        // ---- the stand-in's side, on the SDK thread ----
        void playLoaded(std::optional<ResponseInfo> response);
        void playPaid(AdValue value);
        void playClicked();
        void playImpression();
        void playOpened();
        void playClosed();

    private:
        template <class Pick>
        void invoke(Pick pick);
        void playLoadedNow(const std::optional<ResponseInfo>& response);

        const std::string m_AdUnitId;
        const AdSize m_Size;
        const AdPosition m_Position;
        const bool m_Refreshing;
        const std::uint32_t m_BufferSize;
        const std::map<std::string, int> m_RefreshRates;
        mutable std::mutex m_Mutex;
        bool m_Visible = true;
        bool m_Destroyed = false;
        std::optional<ResponseInfo> m_Response;
        std::recursive_mutex m_CallbackLock;
        Callbacks m_Callbacks;
    };
    using Banner = std::shared_ptr<BannerView>;
    static Banner createBannerView(const std::string& adUnitId, AdSize size, AdPosition position);
    static Banner createRefreshingBannerView(const std::string& adUnitId, AdSize size, AdPosition position,
                                             std::uint32_t bufferSize, std::map<std::string, int> refreshRates);
    // The banner views made so far, oldest first.
    static std::vector<Banner> bannerViews();

    struct PreloadConfiguration {
        std::string adUnitId;
        AdRequest request;
        std::uint32_t bufferSize = 0;
    };
    // Run on the SDK thread.
    struct PreloadCallbacks {
        std::function<void(const std::string& preloadId, const ResponseInfo&)> onAdPreloaded;
        std::function<void(const std::string& preloadId, const AdError&)> onAdFailedToPreload;
        std::function<void(const std::string& preloadId)> onAdsExhausted;
    };

    static void initialize(InitCompletion completion);
    // One ad fetched for the unit; every call is a request of its own.
    static void load(Format format, const std::string& adUnitId, const AdRequest& request, LoadCompletion completion);

    // The SDK's own preloading: it keeps a buffer of ready ads filled for the preload id. False
    // when no preloading started (the SDK missing, or the id already preloading).
    static bool startPreload(Format format, const std::string& preloadId, PreloadConfiguration configuration,
                             PreloadCallbacks callbacks);
    static bool isAdAvailable(Format format, const std::string& preloadId);
    static int numAdsAvailable(Format format, const std::string& preloadId);
    // Takes the next buffered ad (none when the buffer is empty) and fetches a replacement.
    static Ad pollAd(Format format, const std::string& preloadId);
    static void destroyPreloader(Format format, const std::string& preloadId);

    // Runs the action on the main thread at the start of the next frame; from any thread, in order.
    static void runOnMainThread(std::function<void()> action);

    // The mediation adapters' privacy settings: one call per setter, recorded as
    // "privacy(<adapter>.<setting>=<value>)".
    static void setAdapterPrivacy(const std::string& adapter, const std::string& setting, const std::string& value);

    // ---- the stand-in's side: scripting and inspection ----

    struct LoadAnswer {
        bool fills = true;
        // For a no-fill; the SDK makes it a load error.
        AdError error{3, "No fill.", true, std::nullopt};
        // For a fill; empty takes the script's fillResponse.
        std::optional<ResponseInfo> response;
    };
    struct ShowAnswer {
        bool fails = false;
        // For a failure; none gives the callback no error.
        std::optional<AdError> error = AdError{1, "The ad could not be shown.", false, std::nullopt};
        // The paid callback's value when the ad plays; none plays no paid callback.
        std::optional<AdValue> paid = AdValue{AdValue::Precision::Precise, 12'000, "USD"};
        bool clicks = false;
    };
    struct Script {
        bool installed = true;
        // The initialisation reports no status.
        bool missingStatus = false;
        std::map<std::string, AdapterStatus> adapters;
        // Answers to the next loads and preload fetches, in order; when none is left, a fill.
        std::deque<LoadAnswer> loads;
        ResponseInfo fillResponse{"response", AdapterResponseInfo{"ads.mediation.standin.StandInAdapter", "stand-in", {}}, {}};
        // Answers to the next shows, in order; when none is left, the default answer.
        std::deque<ShowAnswer> shows;
        // A shown ad plays by itself: opened, impression, paid, clicked, reward, closed. Off, the
        // test plays it through the ad's play operations.
        bool autoPlay = true;
        // Real time on the SDK thread before a load is answered and before an ad that plays closes.
        int loadMilliseconds = 0;
        int playMilliseconds = 0;
    };
    // Changed on the main thread between calls; a test reset restores the defaults.
    static Script& script();
    // Every call in order: "initialize", "load(Rewarded,unit-1,targeting={k=v})", "show(ad#1)", ...
    static std::vector<std::string> calls();
    // The ads shown so far, oldest first.
    static std::vector<Ad> shownAds();
    // The ads load() handed out so far, oldest first, and a preloader's buffer as it stands.
    static std::vector<Ad> loadedAds();
    static std::vector<Ad> bufferedAds(Format format, const std::string& preloadId);
    // Whether the calling thread is the SDK's thread.
    static bool onSdkThread();
    // Runs the task on the SDK thread after what is queued there (for the play operations).
    static void runOnSdkThread(std::function<void()> task, int delayMilliseconds = 0);
};

}  // namespace engine
