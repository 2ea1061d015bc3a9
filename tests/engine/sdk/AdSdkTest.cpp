/*
 * Checks a scriptable ad SDK that answers on a thread of its own. A test first queues the answers
 * it wants through script(), then calls load, show or startPreload and steps the application until
 * the callbacks have arrived. Results cross from the SDK thread to the test under a mutex or
 * behind an atomic that is written last. The SDK also keeps a list of the calls it received, which
 * the tests compare as text.
 */
#include "engine/sdk/AdSdk.h"

#include "engine/testing/TestApp.h"
#include "tests/support/StepUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

using Format = AdSdk::Format;

// What the SDK thread reported, read by the main thread once the test's condition holds.
struct Notes {
    std::mutex mutex;
    std::vector<std::string> lines;
    // Goes from false to true and is never reset, so one call on a wrong thread is remembered
    // whatever follows.
    std::atomic<bool> offSdkThread{false};

    void add(std::string line) {
        // Set before the line is added: a reader that has seen the line through the mutex is sure
        // to see the flag as well.
        if (!AdSdk::onSdkThread()) offSdkThread = true;
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
    // Returns a copy, so that the caller can compare it without holding the lock while more lines
    // arrive.
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    size_t size() { return get().size(); }
};

struct AdSdkTest : ::testing::Test {
    testing::TestApp app;

    // Steps the application between checks, so work queued for the main thread moves on as well. A
    // condition that reads data shared with the SDK thread has to do its own locking.
    bool waitFor(const std::function<bool()>& condition) { return test_support::stepUntil(app, condition, 100'000); }

    // Loads one ad and blocks until the answer is there, giving null when there is no ad.
    AdSdk::Ad loadOne(Format format, const std::string& unit) {
        std::mutex mutex;
        // An empty optional means no answer yet, while one holding null means answered without an
        // ad. A bare pointer couldn't tell these apart and the wait wouldn't end on a failed load.
        std::optional<AdSdk::Ad> result;
        AdSdk::load(format, unit, {}, [&](AdSdk::Ad ad, std::optional<AdSdk::AdError>) {
            std::lock_guard<std::mutex> lock(mutex);
            result = ad;
        });
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that has a result.
        EXPECT_TRUE(waitFor([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return result.has_value();
        }));
        std::lock_guard<std::mutex> lock(mutex);
        return result.value_or(nullptr);
    }
};

TEST_F(AdSdkTest, InitialisationReportsTheScriptedAdaptersOnTheSdkThread) {
    AdSdk::script().adapters = {{"a.One", {AdSdk::AdapterState::Ready, "fine", 12}},
                                {"b.Two", {AdSdk::AdapterState::NotReady, "timeout", 0}}};
    std::atomic<bool> done{false};
    std::atomic<bool> onSdk{false};
    // Not guarded by a lock: the callback writes it before it sets done, and the test reads it
    // only after seeing done.
    std::optional<AdSdk::InitializationStatus> status;
    AdSdk::initialize([&](std::optional<AdSdk::InitializationStatus> s) {
        onSdk = AdSdk::onSdkThread();
        status = std::move(s);
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_TRUE(onSdk);
    ASSERT_TRUE(status);
    ASSERT_EQ(status->adapters.size(), 2u);
    EXPECT_EQ(status->adapters.at("a.One").latency, 12);
    EXPECT_EQ(status->adapters.at("b.Two").state, AdSdk::AdapterState::NotReady);
    EXPECT_EQ(AdSdk::calls(), std::vector<std::string>{"initialize"});
}

TEST_F(AdSdkTest, ADeviceWithoutTheSdkReportsNoStatusAndFillsNothing) {
    AdSdk::script().installed = false;
    std::atomic<int> answers{0};
    // Starts out filled, as ad does below, so that finding both empty afterwards proves the
    // callbacks cleared them. Empty from the start, they would pass even if nothing had been
    // reported.
    std::optional<AdSdk::InitializationStatus> status{AdSdk::InitializationStatus{}};
    AdSdk::initialize([&](std::optional<AdSdk::InitializationStatus> s) {
        status = s;
        // Counted last, so that once the wait sees 2 all the results have been written.
        ++answers;
    });
    std::optional<AdSdk::AdError> error;
    AdSdk::Ad ad = std::make_shared<AdSdk::FullScreenAd>(Format::Rewarded, "x", AdSdk::ResponseInfo{}, 0);
    AdSdk::load(Format::Rewarded, "u", {}, [&](AdSdk::Ad a, std::optional<AdSdk::AdError> e) {
        ad = a;
        error = e;
        ++answers;
    });
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    EXPECT_FALSE(status);
    EXPECT_FALSE(ad);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isLoadError);
    EXPECT_FALSE(AdSdk::startPreload(Format::Rewarded, "u", {"u", {}, 2}, {}));
}

TEST_F(AdSdkTest, LoadsPlayTheScriptedAnswersInOrderAndRecordTheTargeting) {
    // A single answer is queued for two loads. The first takes the no-fill error; the second finds
    // the queue empty and gets an ad, the default.
    AdSdk::script().loads.push_back({false, {3, "No fill.", true, std::nullopt}, std::nullopt});
    std::mutex mutex;
    std::vector<std::string> answers;
    auto note = [&](AdSdk::Ad ad, std::optional<AdSdk::AdError> error) {
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back(ad ? "ad " + ad->adUnitId() : "error " + std::to_string(error ? error->code : -1));
    };
    AdSdk::AdRequest request;
    request.customTargeting = {{"tier", "gold"}, {"ab", "b"}};
    AdSdk::load(Format::Interstitial, "i-1", request, note);
    AdSdk::load(Format::Interstitial, "i-1", {}, note);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return answers.size() == 2;
    }));
    // The recorded calls list the targeting in key order, "ab" before "tier", although the request
    // names tier first. The comparison doesn't depend on insertion order.
    EXPECT_EQ(answers, (std::vector<std::string>{"error 3", "ad i-1"}));
    EXPECT_EQ(AdSdk::calls(), (std::vector<std::string>{"load(Interstitial,i-1,targeting={ab=b,tier=gold})",
                                                        "load(Interstitial,i-1,targeting={})"}));
}

TEST_F(AdSdkTest, AShownAdPlaysItsCallbacksInOrderOnTheSdkThread) {
    AdSdk::Ad ad = loadOne(Format::Rewarded, "r-1");
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->canShowAd());
    Notes notes;
    // The callbacks are given by position: paid, clicked, impression, opened, closed, failed to
    // show. That is not the order in which they are played, so the expected list below can't be
    // copied from here.
    ad->setCallbacks({[&](const AdSdk::AdValue& v) { notes.add("paid " + std::to_string(v.valueMicros)); },
                      [&] { notes.add("clicked"); }, [&] { notes.add("impression"); }, [&] { notes.add("opened"); },
                      [&] { notes.add("closed"); }, [&](std::optional<AdSdk::AdError>) { notes.add("failed"); }});
    AdSdk::script().shows.push_back({false, std::nullopt, AdSdk::AdValue{AdSdk::AdValue::Precision::Estimated, 500, "EUR"}, true});
    ad->show([&] { notes.add("reward"); });
    // True as soon as show() returns, without waiting for the SDK thread to play the ad.
    EXPECT_FALSE(ad->canShowAd()) << "an ad shows once";
    // Six entries: five callbacks and the reward. The failure callback isn't among them and would
    // show up as a wrong line.
    ASSERT_TRUE(waitFor([&] { return notes.size() == 6; }));
    EXPECT_EQ(notes.get(), (std::vector<std::string>{"opened", "impression", "paid 500", "clicked", "reward", "closed"}));
    EXPECT_FALSE(notes.offSdkThread);
    ASSERT_EQ(AdSdk::shownAds().size(), 1u);
}

TEST_F(AdSdkTest, AScriptedShowFailureAndAShowOfAnUsedAdFailWithoutPlaying) {
    AdSdk::Ad ad = loadOne(Format::Interstitial, "i-1");
    ASSERT_TRUE(ad);
    Notes notes;
    AdSdk::FullScreenAd::Callbacks callbacks;
    callbacks.onOpened = [&] { notes.add("opened"); };
    callbacks.onFailedToShow = [&](std::optional<AdSdk::AdError> e) { notes.add(e ? "failed " + std::to_string(e->code) : "failed none"); };
    ad->setCallbacks(callbacks);
    // A failure without error details, so the callback receives an empty optional and notes
    // "failed none".
    AdSdk::script().shows.push_back({true, std::nullopt, std::nullopt, false});
    ad->show();
    // The failed attempt above used the ad up all the same. This show takes no scripted answer and
    // is refused with an error of its own, code 1.
    ad->show();
    ASSERT_TRUE(waitFor([&] { return notes.size() == 2; }));
    EXPECT_EQ(notes.get(), (std::vector<std::string>{"failed none", "failed 1"}));
}

TEST_F(AdSdkTest, ClearedCallbacksAreNotCalledAndTheTestPlaysAnAdThatDoesNotPlayItself) {
    // The ad now plays only the steps the test asks for, which makes it possible to clear the
    // callbacks between opening and closing.
    AdSdk::script().autoPlay = false;
    AdSdk::Ad ad = loadOne(Format::AppOpen, "a-1");
    ASSERT_TRUE(ad);
    Notes notes;
    AdSdk::FullScreenAd::Callbacks callbacks;
    callbacks.onOpened = [&] { notes.add("opened"); };
    callbacks.onClosed = [&] { notes.add("closed"); };
    ad->setCallbacks(callbacks);
    ad->show();
    ad->playOpened();
    // The opening has to be delivered before the callbacks are cleared, or it might be dropped
    // together with the closing.
    ASSERT_TRUE(waitFor([&] { return notes.size() == 1; }));
    ad->clearCallbacks();
    ad->playClosed();
    // A callback that must not come can't be waited for. The marker is posted to the SDK thread
    // after the closing instead, and once it has run the closing has had its turn.
    std::atomic<bool> marker{false};
    AdSdk::runOnSdkThread([&] { marker = true; });
    ASSERT_TRUE(waitFor([&] { return marker.load(); }));
    EXPECT_EQ(notes.get(), std::vector<std::string>{"opened"});
    ad->destroy();
    EXPECT_TRUE(ad->isDestroyed());
    EXPECT_EQ(AdSdk::calls().back(), "destroy(ad#1)");
}

TEST_F(AdSdkTest, APreloaderFillsItsBufferRefillsWhatIsTakenAndReportsExhaustion) {
    // Two answers for a buffer of two: one ad, then a no-fill. The buffer stays half full, with
    // one ad available.
    AdSdk::script().loads.push_back({});
    AdSdk::script().loads.push_back({false, {3, "No fill.", true, std::nullopt}, std::nullopt});
    Notes notes;
    AdSdk::PreloadCallbacks callbacks{[&](const std::string& id, const AdSdk::ResponseInfo&) { notes.add("preloaded " + id); },
                                      [&](const std::string& id, const AdSdk::AdError& e) {
                                          notes.add("failed " + id + " " + std::to_string(e.code));
                                      },
                                      [&](const std::string& id) { notes.add("exhausted " + id); }};
    ASSERT_TRUE(AdSdk::startPreload(Format::Rewarded, "p", {"p", {}, 2}, callbacks));
    EXPECT_FALSE(AdSdk::startPreload(Format::Rewarded, "p", {"p", {}, 2}, callbacks)) << "one preloader per id";
    ASSERT_TRUE(waitFor([&] { return notes.size() == 2; }));
    EXPECT_EQ(notes.get(), (std::vector<std::string>{"preloaded p", "failed p 3"}));
    EXPECT_EQ(AdSdk::numAdsAvailable(Format::Rewarded, "p"), 1);
    EXPECT_FALSE(AdSdk::isAdAvailable(Format::Interstitial, "p")) << "each format preloads on its own";

    // Queued before the poll, because taking an ad starts the refill, which might otherwise get
    // the default answer and succeed.
    AdSdk::script().loads.push_back({false, {2, "Network error.", true, std::nullopt}, std::nullopt});
    AdSdk::Ad ad = AdSdk::pollAd(Format::Rewarded, "p");
    ASSERT_TRUE(ad);
    EXPECT_FALSE(AdSdk::isAdAvailable(Format::Rewarded, "p"));
    ASSERT_TRUE(waitFor([&] { return notes.size() == 4; }));
    // The poll took the only ad, so the buffer is reported empty first and the failed refill
    // follows.
    EXPECT_EQ(notes.get()[2], "exhausted p");
    EXPECT_EQ(notes.get()[3], "failed p 2");
    EXPECT_FALSE(AdSdk::pollAd(Format::Rewarded, "p"));

    AdSdk::destroyPreloader(Format::Rewarded, "p");
    EXPECT_TRUE(AdSdk::startPreload(Format::Rewarded, "p", {"p", {}, 1}, callbacks)) << "a destroyed id preloads again";
    // The scripted answers are used up by now, so the new preloader is filled by the default. The
    // fifth note follows the four from before.
    ASSERT_TRUE(waitFor([&] { return notes.size() == 5; }));
    EXPECT_EQ(notes.get()[4], "preloaded p");
}

TEST_F(AdSdkTest, MainThreadWorkRunsInPostingOrderAtTheNextFrame) {
    // Needs no lock, although one item is posted from the SDK thread: both lambdas run on the main
    // thread, during the steps made by waitFor.
    std::vector<int> ran;
    AdSdk::runOnMainThread([&] { ran.push_back(1); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the next frame";
    std::atomic<bool> posted{false};
    AdSdk::runOnSdkThread([&] {
        AdSdk::runOnMainThread([&] { ran.push_back(2); });
        posted = true;
    });
    // This wait steps frames too, so the first item may run before the second is even posted. The
    // order is 1, 2 either way.
    ASSERT_TRUE(waitFor([&] { return posted.load(); }));
    ASSERT_TRUE(waitFor([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(AdSdkTest, PrivacySettersAreRecordedInCallOrder) {
    AdSdk::setAdapterPrivacy("One", "consent", "true");
    AdSdk::setAdapterPrivacy("Two", "usPrivacy", "1YNN");
    // Read straight after the setters, with no wait, so the calls have to be recorded before the
    // setters return.
    EXPECT_EQ(AdSdk::calls(), (std::vector<std::string>{"privacy(One.consent=true)", "privacy(Two.usPrivacy=1YNN)"}));
}

}  // namespace
}  // namespace engine
