// One frame's write of a 1,000-key save (masking, JSON, cipher, atomic replace) and the load of
// the same file. The write is measured on the disk as it is (every replace flushed) and on a file
// system that replaces atomically without the flush, which is the part the game's code owns.
#include "framework/save/SaveDataHelper.h"

#include "engine/io/FileSystem.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "tests/framework/support/FrameworkEnvironment.h"
#include "tests/support/UpperServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Larkspan::SaveDataHelper;

// The disk, with writes replacing the file by rename but without flushing it first.
class UnflushedDisk : public engine::FileSystem {
public:
    // Each override but writeBytes forwards straight to m_Disk, so reads, moves and listings
    // behave the same in the flushed and unflushed runs and only the write path differs.
    bool fileExists(const std::string& p) override { return m_Disk->fileExists(p); }
    bool directoryExists(const std::string& p) override { return m_Disk->directoryExists(p); }
    engine::FileResult<engine::Bytes> readBytes(const std::string& p) override { return m_Disk->readBytes(p); }
    engine::FileStatus writeBytes(const std::string& path, const engine::Bytes& data) override {
        // The temporary sits beside its target, so the move at the end stays within one directory
        // and can be a plain rename.
        std::string temporary = path + ".tmp";
        std::FILE* f = std::fopen(temporary.c_str(), "wb");
        if (!f) return engine::FileStatus::failure(engine::FileError::Other, "open");
        // A short write counts as a failure. Empty data writes 0 of 0 bytes and passes, leaving an
        // empty file.
        bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        // fclose comes first in the condition so that the handle is closed even after a short
        // write. Its result matters too, because buffered bytes may only reach the system here.
        ok = std::fclose(f) == 0 && ok;
        if (!ok) return engine::FileStatus::failure(engine::FileError::Other, "write");
        // The target is touched only at this point; a failed open or write returns earlier and
        // leaves the old file as it was.
        return m_Disk->moveFile(temporary, path);
    }
    engine::FileStatus createDirectories(const std::string& p) override { return m_Disk->createDirectories(p); }
    engine::FileStatus deleteFile(const std::string& p) override { return m_Disk->deleteFile(p); }
    engine::FileStatus deleteDirectory(const std::string& p) override { return m_Disk->deleteDirectory(p); }
    engine::FileStatus moveFile(const std::string& a, const std::string& b) override { return m_Disk->moveFile(a, b); }
    engine::FileStatus copyFile(const std::string& a, const std::string& b) override { return m_Disk->copyFile(a, b); }
    engine::FileResult<std::vector<std::string>> listFiles(const std::string& d) override { return m_Disk->listFiles(d); }
    engine::FileResult<std::vector<std::string>> listDirectories(const std::string& d) override {
        return m_Disk->listDirectories(d);
    }
    engine::FileResult<uint64_t> fileSize(const std::string& p) override { return m_Disk->fileSize(p); }
    engine::FileResult<std::chrono::system_clock::time_point> modificationTime(const std::string& p) override {
        return m_Disk->modificationTime(p);
    }
    engine::FileStatus setModificationTime(const std::string& p, std::chrono::system_clock::time_point t) override {
        return m_Disk->setModificationTime(p, t);
    }

private:
    std::shared_ptr<engine::FileSystem> m_Disk = engine::FileSystem::disk();
};

// A key's position in this list decides its value type in SetAll, so the order must stay fixed.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back("SkinUnlockState" + std::to_string(i));
    return keys;
}

// A game-like mix: ints, bools, floats and texts.
void SetAll(SaveDataHelper& store, const std::vector<std::string>& keys, int round) {
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        // The type depends on the index alone, so a key keeps its type from round to round, while
        // the value depends on the round too. Going up one round changes every value: key 4 goes
        // from 28 to 29, key 5 from false to true, key 6 from 1.5 to 1.75 and key 7 from level-7
        // to level-8.
        switch (i % 4) {
            case 0: store.SetInt(keys[i], i * 7 + round); break;
            case 1: store.SetBool(keys[i], (i + round) % 2 == 0); break;
            case 2: store.SetFloat(keys[i], 0.25f * static_cast<float>(i + round)); break;
            default: store.SetString(keys[i], "level-" + std::to_string(i + round)); break;
        }
    }
}

// Times setting all the keys plus one app step per iteration, with flush choosing which file
// system takes the writes.
void FrameWrite(benchmark::State& state, bool flush) {
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment({{"encryptSaveData", engine::Value(true)}, {"isDebugBuild", engine::Value(false)}});
    // Installed before the global context and the store are used, so the set-up writes take the
    // same path as the timed ones.
    if (!flush) engine::FileSystem::install(std::make_shared<UnflushedDisk>());
    Larkspan::GlobalContext::CreateGlobalContext();
    SaveDataHelper& store = SaveDataHelper::Instance();
    auto keys = Keys();
    SetAll(store, keys, 0);
    // The first save happens outside the timing, so the loop measures rewriting an existing save.
    app.step();
    // Round 0 is already stored; starting at 1 makes even the first timed frame change every
    // value.
    int round = 1;
    for (auto _ : state) {
        SetAll(store, keys, round++);
        app.step();
    }
    // Read after the loop, so the size costs no measured time.
    auto size = engine::Files::readText(Larkspan::Paths::Combine(Larkspan::Paths::DocumentsDirectory(), "saveData"));
    state.counters["file_bytes"] = static_cast<double>(size.value.size());
    engine::FileSystem::install(nullptr);
}

void BM_FrameWriteOf1000Keys_Flushed(benchmark::State& state) { FrameWrite(state, true); }
void BM_FrameWriteOf1000Keys_WithoutFlush(benchmark::State& state) { FrameWrite(state, false); }

// The write alone: the store's whole save as one enciphered, atomically replaced file.
void BM_SaveImmediateOf1000Keys_WithoutFlush(benchmark::State& state) {
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment({{"encryptSaveData", engine::Value(true)}, {"isDebugBuild", engine::Value(false)}});
    engine::FileSystem::install(std::make_shared<UnflushedDisk>());
    Larkspan::GlobalContext::CreateGlobalContext();
    SaveDataHelper& store = SaveDataHelper::Instance();
    SetAll(store, Keys(), 0);
    app.step();
    // No value changes between iterations and no frame is stepped, so setters and the rest of the
    // frame stay out of this figure.
    for (auto _ : state) store.SaveImmediate();
    engine::FileSystem::install(nullptr);
}

void BM_LoadOf1000Keys(benchmark::State& state) {
    engine::testing::TestApp app;
    Larkspan::testing::UseEnvironment({{"encryptSaveData", engine::Value(true)}, {"isDebugBuild", engine::Value(false)}});
    Larkspan::GlobalContext::CreateGlobalContext();
    SaveDataHelper& store = SaveDataHelper::Instance();
    auto keys = Keys();
    SetAll(store, keys, 0);
    // Gets the values written before the loop, which then loads them again and again.
    app.step();
    for (auto _ : state) {
        store.Initialize();
        // Key 0 holds 0 * 7 + 0 = 0, the same as the default passed here, so this read only keeps
        // the result in use; the check after the loop tells whether the load worked.
        benchmark::DoNotOptimize(store.GetInt(keys[0], 0));
    }
    // Key 4 was set in round 0 to 4 * 7 + 0 = 28, and the default of -1 cannot be mistaken for it.
    // Checking once after the loop keeps this out of the timing.
    if (!store.DefaultSaveData().CanDeserialize() || store.GetInt(keys[4], -1) != 28) state.SkipWithError("bad load");
}

// These registrations run during static initialisation, so all four benchmarks are known before
// main starts them.
BENCHMARK(BM_FrameWriteOf1000Keys_Flushed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWriteOf1000Keys_WithoutFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveImmediateOf1000Keys_WithoutFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOf1000Keys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setConsoleEcho(false);
    // The global context starts what the app installs, as in the game.
    test_support::InstallUpperServices();
    // Takes the library's own flags out of argv, and has to come before the run for them to apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
