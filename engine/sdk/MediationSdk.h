#pragma once

#include "engine/event/Signal.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The second ad mediation SDK, as the ads library calls it. It delivers every notification on the
// main thread, at the start of a later frame, as its client does. Tests script its answers through
// script(): init failures, fills and no-fills, display failures; a device without the SDK is
// `script().installed = false` (initialisation fails, nothing fills). Every call is recorded.
class MediationSdk {
public:
    struct AdInfo {
        std::string adUnitId, adFormat, placementName, adUnitName, auctionId, creativeId, country, ab, segmentName,
            adNetwork, instanceName, instanceId, precision, encryptedCpm;
        std::optional<std::string> adSize;
        std::optional<double> revenue;
    };
    struct Error {
        int code = 0;
        std::string message;
    };
    struct Configuration {};
    struct Reward {
        std::string name;
        int amount = 0;
    };
    enum class Kind { Rewarded, Interstitial, Banner };
    static const char* kindName(Kind kind);

    // One ad object of the SDK. Its notification lists are the SDK's: the library connects, the
    // SDK (this stand-in) emits, on the main thread.
    class Ad : public std::enable_shared_from_this<Ad> {
    public:
        Ad(Kind kind, std::string adUnitId) : m_Kind(kind), m_AdUnitId(std::move(adUnitId)) {}
        Kind kind() const { return m_Kind; }
        const std::string& adUnitId() const { return m_AdUnitId; }

        void load();
        void show();
        void hide();
        bool isReady() const { return m_Ready && !m_Destroyed; }
        void destroy();
        bool isDestroyed() const { return m_Destroyed; }
        bool isShown() const { return m_Shown; }
        // How many handlers listen, over all notifications.
        std::size_t listenerCount() const;

        Signal<const AdInfo&> loaded;
        Signal<const Error&> loadFailed;
        Signal<const AdInfo&> displayed;
        Signal<const AdInfo&, const Error&> displayFailed;
        Signal<const AdInfo&, const Reward&> rewarded;
        Signal<const AdInfo&> clicked;
        Signal<const AdInfo&> closed;
        Signal<const AdInfo&> infoChanged;
        Signal<const AdInfo&> expanded;
        Signal<const AdInfo&> collapsed;
        Signal<const AdInfo&> leftApplication;

    private:
        friend class MediationSdk;
        const Kind m_Kind;
        const std::string m_AdUnitId;
        bool m_Ready = false;
        bool m_Destroyed = false;
        bool m_Shown = false;
        AdInfo m_Info;
    };
    using AdHandle = std::shared_ptr<Ad>;

    static void init(const std::string& appKey);
    static Sink<const Configuration&> onInitSuccess();
    static Sink<const Error&> onInitFailed();
    static std::size_t initListenerCount();
    static void setConsent(bool consent);
    static void setMetaData(const std::string& key, const std::string& value);
    static AdHandle createAd(Kind kind, const std::string& adUnitId);

    // ---- the stand-in's side ----

    struct LoadAnswer {
        bool fills = true;
        Error error{509, "No fill"};
        // For a fill; empty takes a record of the ad's unit and kind.
        std::optional<AdInfo> info;
    };
    struct ShowAnswer {
        bool fails = false;
        Error error{1038, "Show failed"};
    };
    struct Script {
        bool installed = true;
        // Answers to the next initialisations; when none is left, a success.
        std::deque<std::optional<Error>> inits;
        std::deque<LoadAnswer> loads;
        std::deque<ShowAnswer> shows;
        // A shown ad displays, rewards (rewarded ads) and closes by itself.
        bool autoPlay = true;
    };
    static Script& script();
    // "init(key)", "setConsent(true)", "setMetaData(do_not_sell=true)", "create(Rewarded,unit)",
    // "load(Rewarded,unit)", "show(Rewarded,unit)", "hide(Banner,unit)", "destroy(Rewarded,unit)".
    static const std::vector<std::string>& calls();
    static std::vector<AdHandle> ads();
};

}  // namespace engine
