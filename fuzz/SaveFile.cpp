// Save files are the player's progress and arrive from disk and from the cloud copies: whatever
// they hold, loading must give a readable save or a clearly unreadable one, reads must give
// values or defaults, and a readable save must write text that reads back the same.
//
// The first byte picks the form: even, a plain file; odd, an enciphered file (the store loads it
// with the cipher on). The rest is the file's content.
#include "framework/save/SaveData.h"
#include "framework/save/SaveDataHelper.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/log/Log.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/AES.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Larkspan::SaveData;

// A key for this program only; it shares nothing with a shipped build.
constexpr const char* FUZZ_CIPHER_KEY = "fuzzk3y0123456789abcdefghijklmno";

void check(bool condition) {
    if (!condition) std::abort();
}

void readEverything(const SaveData& save) {
    save.LastUpdateTime();
    const engine::ValueMap* raw = save.RawData();
    if (!raw) return;
    std::vector<std::string> keys;
    for (const auto& [key, value] : *raw)
        if (key.size() > 1 && key[0] == '_' && key[1] != '_') keys.push_back(key.substr(1));
        else if (key.size() > 2 && key[0] == '_') keys.push_back(key.substr(2));
    if (keys.size() > 64) keys.resize(64);
    for (const std::string& key : keys) {
        save.GetBool(key, false);
        save.GetInt(key, 0);
        save.GetLong(key, 0);
        save.GetFloat(key, 0);
        save.GetDouble(key, 0);
        save.GetString(key, "");
        save.GetDateTime(key, {});
        save.GetList<int>(key, {});
        save.GetArray<std::string>(key, {});
        save.GetDictionary<std::string, double>(key, {});
        save.GetSerializableDictionary<int, int>(key, {});
        save.GetSerializableList<float>(key, {});
    }
    // Moving a key out and merging it back keeps the save whole.
    if (!keys.empty()) {
        SaveData copy = save;
        auto extracted = copy.Extract(keys.front());
        if (extracted) {
            copy.Merge(*extracted, false);
            check(copy.HasKey(keys.front()));
        }
    }
}

void checkRoundTrip(const SaveData& save) {
    if (!save.CanDeserialize()) {
        check(save.Serialize() == "null");
        return;
    }
    // One pass settles the number forms (-0.0 reads back as the integer 0); after it the text is
    // stable and every entry survives.
    std::string first = save.Serialize();
    SaveData reread{std::string_view(first)};
    check(reread.CanDeserialize());
    check(reread.RawData()->size() == save.RawData()->size());
    std::string second = reread.Serialize();
    SaveData again{std::string_view(second)};
    check(again.CanDeserialize());
    check(again.Serialize() == second);
}

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    engine::Resources::add("EnvironmentVariables",
                           std::string(R"({"isDebugBuild":false,"saveCipherKey":")") + FUZZ_CIPHER_KEY + "\"}");
    char pattern[] = "/tmp/ls-fuzz-save-XXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) std::abort();
    folder = made;
    engine::DataFolder::setPersistent(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    bool enciphered = data[0] & 1;
    std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    Larkspan::GlobalContext::Environment().encryptSaveData = enciphered;

    // The text on its own, as the cloud copies hand it over.
    SaveData direct{std::string_view(content)};
    readEverything(direct);
    checkRoundTrip(direct);

    // The file as the store loads it at start-up.
    std::string directory = Larkspan::Paths::DocumentsDirectory();
    {
        // Written plainly: the input is no save the store made, and a flush per run would only
        // slow the search.
        std::ofstream file(Larkspan::Paths::Combine(directory, "saveData"), std::ios::binary | std::ios::trunc);
        file << content;
        if (!file) return 0;
    }
    Larkspan::SaveDataHelper& store = Larkspan::SaveDataHelper::Instance();
    store.Initialize();
    const SaveData& loaded = store.DefaultSaveData();
    readEverything(loaded);
    checkRoundTrip(loaded);
    if (!enciphered) {
        // Files are read without a leading byte-order mark.
        std::string_view body(content);
        if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
        check(loaded.CanDeserialize() == SaveData(body).CanDeserialize());
    }

    // What the store writes back reads back, in both forms.
    if (loaded.CanDeserialize()) {
        std::string text = loaded.Serialize();
        std::string stored = enciphered ? Larkspan::AES::Encrypt(text) : text;
        check(!enciphered || Larkspan::AES::Decrypt(stored) == text);
        SaveData back = Larkspan::SaveDataHelper::FromSaveText(stored);
        check(back.CanDeserialize());
    }
    return 0;
}
