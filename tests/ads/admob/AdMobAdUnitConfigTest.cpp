/*
 * Checks how an ad unit's settings are read from a JSON metadata text and how the preload buffer
 * size is worked out from them. Parsing cases hand texts to FromMetadata and compare fields and
 * maps. BufferSizeForMemory takes the memory as an argument, while PreloadBufferSize and
 * DeviceSegmentedBufferSize can read it from the running app, so the OnDevice fixture starts an
 * app with a chosen memory first.
 */
#include "ads/admob/AdMobAdUnitConfig.h"

#include "engine/testing/TestApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Larkspan::Ads {
namespace {

const char* kSegmented =
    R"({"PreloaderType":1,"BufferSize":7,"BufferSizes":[1,2,3],"DeviceSegments":[3000,6000,8000],"LoaderType":2})";

TEST(AdMobAdUnitConfig, AnEmptyOrUnreadableTextGivesTheInitialValues) {
    // The last text is valid JSON with an array at its root, so a wrong root type has to end like
    // a parse failure.
    for (const char* text : {"", "not json", "[1,2]"}) {
        SCOPED_TRACE(text);
        AdMobAdUnitConfig config = AdMobAdUnitConfig::FromMetadata(text);
        EXPECT_EQ(config.PreloaderType, PreloaderType::Fixed);
        EXPECT_EQ(config.BufferSize, 2u);
        EXPECT_EQ(config.LoaderType, LoaderType::None);
        EXPECT_TRUE(config.StaticKVsDictionaryDictionary().empty());
        EXPECT_EQ(config.PreloadBufferSize(), 2u);
    }
}

TEST(AdMobAdUnitConfig, TheDocumentFillsTheFieldsByNameAndLeavesMissingOnes) {
    AdMobAdUnitConfig config = AdMobAdUnitConfig::FromMetadata(
        R"({"LoaderType":1,"BufferSize":4,"AmazonSlotID":"slot","StaticKVs":[{"Key":"tier","Value":"gold"}]})");
    EXPECT_EQ(config.LoaderType, LoaderType::Single);
    EXPECT_EQ(config.BufferSize, 4u);
    EXPECT_EQ(config.PreloaderType, PreloaderType::Fixed);
    EXPECT_EQ(config.AmazonSlotID, "slot");
    EXPECT_EQ(config.StaticKVsDictionaryDictionary(), (std::map<std::string, std::string>{{"tier", "gold"}}));
    EXPECT_TRUE(config.ConditionalKVsDictionary().empty());
    EXPECT_EQ(AdMobAdUnitConfig::FromMetadata(R"({"BufferSize":3})").LoaderType, LoaderType::None)
        << "a document without LoaderType gets no loader";
}

// The second "a" replaces the first, so the map ends as a=2; a pair with no Key is treated like
// one with an empty Key. The condition's value is JSON inside a string: it stays text, with only
// the outer escaping removed.
TEST(AdMobAdUnitConfig, TheMapsKeepTheLaterPairOfAKeyAndDropEmptyKeys) {
    AdMobAdUnitConfig config = AdMobAdUnitConfig::FromMetadata(
        R"({"StaticKVs":[{"Key":"a","Value":"1"},{"Key":"","Value":"x"},{"Key":"a","Value":"2"},{"Value":"y"}],
            "ConditionalKVs":[{"Key":"FIRST_IMPRESSION","Value":"{\"_impressionCount\":1}"}]})");
    EXPECT_EQ(config.StaticKVsDictionaryDictionary(), (std::map<std::string, std::string>{{"a", "2"}}));
    EXPECT_EQ(config.ConditionalKVsDictionary(),
              (std::map<std::string, std::string>{{"FIRST_IMPRESSION", R"({"_impressionCount":1})"}}));
}

TEST(AdMobAdUnitConfig, TheDeviceClassBufferFollowsTheThresholds) {
    struct Case {
        const char* document;
        int64_t memory;
        uint32_t expected;
    };
    // The size is taken at the index of the first threshold above the memory. 2048 is below 3000
    // and gives index 0; 3000 is not above itself, so the search goes on to 6000 and index 1;
    // 12000 passes all three and takes the last size. In the unsorted rows 4000 stops at 8000,
    // index 0, and 2500 passes 2000 and stops at 3000, index 1.
    const Case cases[] = {
        {kSegmented, 2048, 1},
        {kSegmented, 3000, 2},
        {kSegmented, 5999, 2},
        {kSegmented, 6000, 3},
        {kSegmented, 12000, 3},
        {kSegmented, 0, 3},  // no memory reported: the last class
        {kSegmented, -5, 3},
        // lengths that differ, or an empty array, give BufferSize
        {R"({"BufferSize":7,"BufferSizes":[1,2,3],"DeviceSegments":[3000,6000]})", 2048, 7},
        {R"({"BufferSize":7,"BufferSizes":[],"DeviceSegments":[3000]})", 2048, 7},
        {R"({"BufferSize":7,"BufferSizes":[1],"DeviceSegments":[]})", 2048, 7},
        // unsorted thresholds: the first one above the memory decides
        {R"({"BufferSizes":[1,2,3],"DeviceSegments":[8000,3000,6000]})", 4000, 1},
        {R"({"BufferSizes":[1,2,3],"DeviceSegments":[2000,3000,1000]})", 2500, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " at " + std::to_string(c.memory) + " MB");
        EXPECT_EQ(AdMobAdUnitConfig::FromMetadata(c.document).BufferSizeForMemory(c.memory), c.expected);
    }
}

struct OnDevice : ::testing::Test {
    std::unique_ptr<engine::testing::TestApp> app;
    void Device(int memoryMegabytes) {
        engine::testing::TestAppOptions options;
        options.identity.systemMemoryMegabytes = memoryMegabytes;
        // The old app goes first: make_unique would otherwise build the new one while the old one
        // still lives.
        app.reset();
        app = std::make_unique<engine::testing::TestApp>(options);
    }
};

TEST_F(OnDevice, DynamicReadsTheDevicesMemoryAndFixedIgnoresIt) {
    Device(2048);
    AdMobAdUnitConfig dynamic = AdMobAdUnitConfig::FromMetadata(kSegmented);
    EXPECT_EQ(dynamic.PreloadBufferSize(), 1u);
    AdMobAdUnitConfig fixed = AdMobAdUnitConfig::FromMetadata(
        R"({"PreloaderType":0,"BufferSize":7,"BufferSizes":[1,2,3],"DeviceSegments":[3000,6000,8000]})");
    EXPECT_EQ(fixed.PreloadBufferSize(), 7u);
    Device(12000);
    // A fresh config is parsed here because the earlier one has already settled on the class for
    // 2048 MB.
    EXPECT_EQ(AdMobAdUnitConfig::FromMetadata(kSegmented).PreloadBufferSize(), 3u);
    EXPECT_EQ(fixed.PreloadBufferSize(), 7u);
}

// The chosen size is stored in the config, and 0 doubles as not chosen yet. At 1000 MB both
// configs take index 0; at 8000 MB both thresholds are passed and a new choice gives 4, which just
// the config holding 0 makes.
TEST_F(OnDevice, ANonZeroClassIsChosenOnceAndAZeroIsChosenAgain) {
    Device(1000);
    AdMobAdUnitConfig zero =
        AdMobAdUnitConfig::FromMetadata(R"({"PreloaderType":1,"BufferSizes":[0,4],"DeviceSegments":[3000,6000]})");
    AdMobAdUnitConfig two =
        AdMobAdUnitConfig::FromMetadata(R"({"PreloaderType":1,"BufferSizes":[2,4],"DeviceSegments":[3000,6000]})");
    EXPECT_EQ(zero.DeviceSegmentedBufferSize(), 0u);
    EXPECT_EQ(two.DeviceSegmentedBufferSize(), 2u);
    Device(8000);
    EXPECT_EQ(zero.DeviceSegmentedBufferSize(), 4u) << "a 0 is chosen again";
    EXPECT_EQ(two.DeviceSegmentedBufferSize(), 2u) << "any other size stays";
}

// 4294967295 still fits an unsigned 32-bit field, yet PreloadBufferSize gives 2 for it; -3 does
// not fit, so the field keeps its initial 2. 20 passes unchanged.
TEST(AdMobAdUnitConfig, AnOutOfRangeBufferTakesTheDefault) {
    engine::testing::TestApp app;
    EXPECT_EQ(AdMobAdUnitConfig::FromMetadata(R"({"BufferSize":4294967295})").PreloadBufferSize(), 2u);
    EXPECT_EQ(AdMobAdUnitConfig::FromMetadata(R"({"BufferSize":20})").PreloadBufferSize(), 20u);
    EXPECT_EQ(AdMobAdUnitConfig::FromMetadata(R"({"BufferSize":-3})").PreloadBufferSize(), 2u)
        << "a value that does not fit is left out";
}

TEST(AdMobAdLoaderConfig, TheDefaultHoldsNoUnitAndNoBuffer) {
    AdMobAdLoaderConfig config = AdMobAdLoaderConfig::Default();
    EXPECT_EQ(config.AdUnitId, "");
    EXPECT_EQ(config.BufferSize, 0u);
    AdMobAdLoaderConfig made("unit", 3);
    EXPECT_EQ(made.AdUnitId, "unit");
    EXPECT_EQ(made.BufferSize, 3u);
}

}  // namespace
}  // namespace Larkspan::Ads
