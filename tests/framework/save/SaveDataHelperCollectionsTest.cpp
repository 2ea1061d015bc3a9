/*
 * Covers the typed collection, record and enum accessors of SaveDataHelper: the text they store,
 * what comes back after a restart, which type arguments are refused and what damaged data reads
 * as. No global context is created, so a write reaches its file inside the call and can be read
 * back straight away. Failed reads hand back the caller's default and often log a line, so the
 * tests clear the log capture before the calls they count. Collections and records are stored as
 * JSON text under a string key, enums as integers.
 */
#include "framework/save/SaveDataHelper.h"

#include "engine/core/Math.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/save/Paths.h"
#include "tests/framework/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Larkspan {
namespace {

enum class Version : std::int32_t { First = 1, Second = 2 };

// The order of the LS_FIELD entries is the order of the stored JSON members, which the restart
// test compares as exact text.
struct LevelRecord {
    int level = 0;
    std::string name;
    float best = 0;
    LS_RECORD(LevelRecord, LS_FIELD(level), LS_FIELD(name), LS_FIELD(best))
};

class SaveDataHelperCollectionsTest : public ::testing::Test {
protected:
    SaveDataHelperCollectionsTest() { testing::UseSaveEnvironment(false); }

    SaveDataHelper& Store() { return SaveDataHelper::Instance(); }
    // Reads the file itself, past the store's memory; a missing file gives an empty save, so its
    // keys read as defaults.
    SaveData File(const std::string& name) {
        auto read = engine::Files::readText(Paths::Combine(Paths::DocumentsDirectory(), name));
        return read ? SaveData(std::string_view(read.value)) : SaveData();
    }
    // Sets the save environment again as the constructor did; a test using single-save keys must
    // register those again too.
    void Restart() {
        app.restart(true);
        testing::UseSaveEnvironment(false);
    }

    engine::testing::TestApp app;
    engine::LogCapture log;
};

TEST_F(SaveDataHelperCollectionsTest, CollectionsSurviveARestartInTheirStoredTextForms) {
    Store().InitSingleSaveKeys({"levelBestTimeSerDictionary"});
    Store().SetList<int>("dailyQuestKeys", {3, 1, 2});
    Store().SetArray<double>("weights", {0.5, 2});
    Store().SetDictionary<std::string, int>("counts", {{"a", 1}, {"b", 2}});
    SerializableDictionary<std::string, float> best;
    best["12"] = 3.5f;
    Store().SetSerializableDictionary("levelBestTimeSerDictionary", best);
    // An empty dictionary must still be stored with its keys and values arrays, not as {}.
    Store().SetSerializableDictionary("levelBestTimeDictionary", SerializableDictionary<int, int>());
    Store().SetSerializableList("list", SerializableList<int>(std::vector<int>{4, 5}));
    Store().SetSerializableArray("array", SerializableArray<std::string>(std::vector<std::string>{"x"}));
    Store().SetClass("record", LevelRecord{7, "seven", 1.25f});
    Store().SetEnum("SaveData_Version", Version::Second);

    SaveData file = File("saveData");
    // These exact texts are the on-disk format; a change to them can make saves already written
    // unreadable.
    EXPECT_EQ(file.GetString("dailyQuestKeys", ""), "[3,1,2]");
    EXPECT_EQ(file.GetString("weights", ""), "[0.5,2]");
    EXPECT_EQ(file.GetString("counts", ""), R"({"a":1,"b":2})");
    EXPECT_EQ(file.GetString("levelBestTimeDictionary", ""), R"({"keys":[],"values":[]})");
    EXPECT_EQ(file.GetString("list", ""), R"({"list":[4,5]})");
    EXPECT_EQ(file.GetString("array", ""), R"({"array":["x"]})");
    EXPECT_EQ(file.GetString("record", ""), R"({"level":7,"name":"seven","best":1.25})");
    // The offset entry shows that the enum was stored as an integer, not as text.
    EXPECT_TRUE(file.RawData()->contains("__SaveData_Version"));
    // A single-save key has its own file, named saveData plus the key in its Base64Key form.
    EXPECT_EQ(File("saveData" + SaveDataHelper::Base64Key("levelBestTimeSerDictionary"))
                  .GetString("levelBestTimeSerDictionary", ""),
              R"({"keys":["12"],"values":[3.5]})");

    Restart();
    Store().InitSingleSaveKeys({"levelBestTimeSerDictionary"});
    EXPECT_EQ(Store().GetList<int>("dailyQuestKeys", {}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(Store().GetArray<double>("weights", {}), (std::vector<double>{0.5, 2}));
    EXPECT_EQ((Store().GetDictionary<std::string, int>("counts", {})), (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    auto readBest = Store().GetSerializableDictionary<std::string, float>("levelBestTimeSerDictionary", {});
    // The size is checked before indexing, because indexing may add a missing entry, as the
    // assignment to best above does.
    EXPECT_EQ(readBest.size(), 1u);
    EXPECT_EQ(readBest["12"], 3.5f);
    EXPECT_TRUE((Store().GetSerializableDictionary<int, int>("levelBestTimeDictionary", {})).empty());
    EXPECT_EQ(static_cast<std::vector<int>>(Store().GetSerializableList<int>("list", {})), (std::vector<int>{4, 5}));
    EXPECT_EQ(Store().GetSerializableArray<std::string>("array", {}).Length(), 1);
    LevelRecord record = Store().GetClass("record", LevelRecord{});
    EXPECT_EQ(record.level, 7);
    EXPECT_EQ(record.name, "seven");
    EXPECT_EQ(record.best, 1.25f);
    EXPECT_EQ(Store().GetEnum("SaveData_Version", Version::First), Version::Second);
    EXPECT_EQ(Store().GetInt("SaveData_Version", 0), 2);
}

TEST_F(SaveDataHelperCollectionsTest, RefusedTypeArgumentsStoreNothingAndRecordNoKey) {
    struct Case {
        const char* name;
        // Type arguments are fixed at compile time, so each case wraps its own call in a lambda.
        std::function<void()> call;
        std::string line;
    };
    // DateTime and Value are reported as System.DateTime and System.Object, the other types by
    // their C++ names, namespace included, so moving or renaming Version changes the expected
    // text.
    const std::vector<Case> cases = {
        {"SetList of dates", [&] { Store().SetList<engine::DateTime>("k", {}); }, "SetList unsupported System.DateTime type!"},
        {"SetArray of structures", [&] { Store().SetArray<engine::Vector3>("k", {}); }, "SetArray unsupported engine::Vector3 type!"},
        {"SetList of objects", [&] { Store().SetList<engine::Value>("k", {}); }, "SetList unsupported System.Object type!"},
        {"SetDictionary enum key", [&] { Store().SetDictionary<Version, int>("k", {}); },
         "SetDictionary T1 unsupported Larkspan::(anonymous namespace)::Version type!"},
        {"SetDictionary date value", [&] { Store().SetDictionary<int, engine::DateTime>("k", {}); },
         "SetDictionary T2 unsupported System.DateTime type!"},
        {"SetSerializableList of dates", [&] { Store().SetSerializableList<engine::DateTime>("k", {}); },
         "SetSerializableList unsupported System.DateTime type!"},
        {"SetSerializableArray of objects", [&] { Store().SetSerializableArray<engine::Value>("k", {}); },
         "SetSerializableArray unsupported System.Object type!"},
        {"SetSerializableDictionary object key", [&] { Store().SetSerializableDictionary<engine::Value, int>("k", {}); },
         "SetSerializableDictionary T1 unsupported System.Object type!"},
        {"SetClass of an int", [&] { Store().SetClass<int>("k", 1); }, "SetClass unsupported int type!"},
        {"SetClass of a list", [&] { Store().SetClass<std::vector<int>>("k", {}); }, "SetClass unsupported std::vector<int, std::allocator<int> > type!"},
        {"SetEnum of an int", [&] { Store().SetEnum<int>("k", 1); }, "SetEnum unsupported int type!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.call();
        EXPECT_EQ(log.count("SaveData> " + c.line), 1);
        // The cases share the key k, so a value stored by one would also show up in those after
        // it.
        EXPECT_FALSE(Store().HasKey("k"));
        EXPECT_TRUE(Store().PendingKeys().empty());
    }
}

TEST_F(SaveDataHelperCollectionsTest, RefusedReadsGiveTheDefaultWithTheirLine) {
    // The text is a valid list of one integer, so an empty result comes from the refused type and
    // not from missing or bad data.
    Store().SetString("k", "[1]");
    log.clear();
    EXPECT_TRUE(Store().GetList<engine::DateTime>("k", {}).empty());
    EXPECT_EQ(Store().GetArray<engine::Vector3>("k", {{1, 2, 3}}).size(), 1u);
    EXPECT_TRUE((Store().GetDictionary<int, Version>("k", {})).empty());
    EXPECT_EQ(Store().GetSerializableList<engine::DateTime>("k", {}).size(), 0u);
    EXPECT_EQ(Store().GetClass<int>("k", 4), 4);
    EXPECT_EQ(Store().GetEnum<int>("k", 5), 5);
    // At least one, not exactly one, because several of the reads above may log the same line,
    // such as the two for dates.
    for (const char* line : {"SaveData> Unsupported T type: System.DateTime", "SaveData> Unsupported T type: engine::Vector3",
                             "SaveData> Unsupported T2 type: Larkspan::(anonymous namespace)::Version",
                             "SaveData> Unsupported struct/class type: int", "SaveData> Unsupported enum type: int"})
        EXPECT_GE(log.count(line), 1) << line;
}

TEST_F(SaveDataHelperCollectionsTest, DamagedCollectionsReadAsTheirDefaults) {
    testing::UseSaveEnvironment(false, true);
    Store().SetString("object", R"({"a":1})");
    // One wrong element spoils the whole list: the read gives the default {8}, not the 1 that
    // could be parsed.
    Store().SetString("badList", R"([1,"x"])");
    Store().SetString("badRecord", "{");
    // Key 1 appears twice, so the whole dictionary is refused rather than keeping 5 or 6.
    Store().SetString("badDictionary", R"({"keys":[1,1],"values":[5,6]})");
    log.clear();
    EXPECT_EQ(Store().GetList<int>("object", {8}), (std::vector<int>{8}));
    EXPECT_EQ(Store().GetList<int>("badList", {8}), (std::vector<int>{8}));
    EXPECT_EQ(Store().GetClass("badRecord", LevelRecord{3, "d", 0}).level, 3);
    EXPECT_EQ((Store().GetSerializableDictionary<int, int>("badDictionary", {})).size(), 0u);
    EXPECT_EQ(Store().GetEnum("missing", Version::First), Version::First);
    EXPECT_EQ(Store().GetClass("missing", LevelRecord{3, "d", 0}).level, 3);
    // Text holding an object where a list is expected gives the default without this line, unlike
    // a list with a bad element.
    EXPECT_EQ(log.count("SaveData> Get list data failed! key=object"), 0);
    EXPECT_EQ(log.count("SaveData> Get list data failed! key=badList,error="), 1);
    EXPECT_EQ(log.count("SaveData> Get serializable dictionary data failed! key=badDictionary,error="), 1);
    // For enums and records a missing key is logged too, along with returning the default.
    EXPECT_EQ(log.count("SaveData> Get enum data failed! key=missing"), 1);
    EXPECT_EQ(log.count("SaveData> Get struct/class data failed! key=missing"), 1);
}

}  // namespace
}  // namespace Larkspan
