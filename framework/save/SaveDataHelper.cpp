/*
 * Keeps the player's save values in one default save and in a separate save, each with its own
 * file, for every key registered as single. Getters and setters route a key to the save that holds
 * it; a setter changes memory first, then asks for a write. Default-save changes are batched to
 * the next frame, while a single key's bytes go to the write queue at once. Both kinds of write
 * end in WriteSaveFile, whose result callback either posts the finish event or leaves the work to
 * be tried again, through defaultDirty or failedSingleWrites. InitSingleSaveKeys must register a
 * key before it can be written to a file of its own. The cloud calls join all saves into one for
 * upload, and OverrideSaveData splits such a save up again.
 */
#include "framework/save/SaveDataHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/io/FileWriteQueue.h"
#include "engine/io/Files.h"
#include "framework/core/EventCenter.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/Installed.h"
#include "framework/save/AES.h"
#include "framework/save/FileHelper.h"
#include "framework/save/ICloudSaveAccount.h"
#include "framework/save/Paths.h"
#include "framework/util/AlertViewHelper.h"
#include "framework/util/SceneObjectApi.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Larkspan {

namespace {

bool EncryptSaveData() { return GlobalContext::Environment().encryptSaveData; }

void ShowStorageAlert() {
    AlertViewHelper::Instance().ShowAlertView(FileHelper::ALERT_TITLE, FileHelper::ALERT_MESSAGE,
                                              FileHelper::ALERT_BUTTON, nullptr);
}

}  // namespace

// ---- start-up and repair ----

void SaveDataHelper::Initialize() {
    Singleton<SaveDataHelper>::Initialize();
    // Loaded before the events are registered, so a pause or quit callback finds the save in
    // place.
    LoadDefaultSaveData();
    // Only the addresses of the tags are passed on. Static storage keeps them valid after this
    // call returns, and two objects give the two callbacks different addresses.
    static const int pauseTag = 0;
    static const int quitTag = 0;
    EventCenter::RegisterEvent<OnApplicationPauseEvent>(EventCallbackWithData<OnApplicationPauseEvent>(
        this, &pauseTag, [this](OnApplicationPauseEvent& e) { OnPause(e); }));
    EventCenter::RegisterEvent<OnApplicationQuitEvent>(EventCallback(this, &quitTag, [this] { OnQuit(); }));
}

// Sorts the load into three results: text that was read is parsed, a missing file gives a save
// built from no text, and an existing file without readable text gives SaveData::Unreadable(),
// which SaveImmediate refuses to write.
void SaveDataHelper::LoadDefaultSaveData() {
    std::optional<std::string> text;
    bool unreadable = false;
    try {
        std::string directory = Paths::DocumentsDirectory();
        text = FileHelper::LoadFile(directory, FILENAME, EncryptSaveData());
        // A file that is there but would not read is not an empty save: starting empty would
        // write over it at the first change.
        unreadable = !text && FileHelper::IsFileExist(directory, FILENAME);
    } catch (const std::exception& e) {
        LsDebug::LogError(TAG, std::string("Initialize error:") + e.what());
    }
    defaultSaveData = unreadable ? SaveData::Unreadable() : SaveData(text);
    // Taken straight after the load, before any change can move the save's update time. A reload
    // through CheckAndFixSaveData takes it anew.
    lastUpdateTimeBeforeLaunch = defaultSaveData.LastUpdateTime();
}

std::string SaveDataHelper::Directory() const { return Paths::DocumentsDirectory(); }

bool SaveDataHelper::WarnMissing() { return GlobalContext::Environment().saveKeyNotFoundWarning; }

// Turns the key's bytes into the tail of its file name: the key "abc" becomes "YWJj", so its file
// is FILENAME followed by YWJj. A change to this mapping would leave existing single-save files
// unfound.
std::string SaveDataHelper::Base64Key(std::string_view key) {
    return engine::base64Encode(engine::Bytes(key.begin(), key.end()));
}

// An empty result means the key is not registered; DeleteSingleSaveKeys tests for that and builds
// the name itself.
std::string SaveDataHelper::SingleSaveFileName(std::string_view key) const {
    auto it = singleSaveDataBase64KeyMap.find(key);
    return it == singleSaveDataBase64KeyMap.end() ? std::string() : FILENAME + it->second;
}

// Points at the registered save itself, so changes made through the pointer count at once. It must
// not be used after the key is erased from the map; null means the key is not a single one.
SaveData* SaveDataHelper::FindSingle(std::string_view key) {
    auto it = singleSaveDataMap.find(key);
    return it == singleSaveDataMap.end() ? nullptr : &it->second;
}

const SaveData* SaveDataHelper::SingleSaveData(std::string_view key) const {
    auto it = singleSaveDataMap.find(key);
    return it == singleSaveDataMap.end() ? nullptr : &it->second;
}

// Keeps the two maps and the order list in step: GetFullSaveData looks up each listed key with
// at(), which throws if the map lacks it. Registering a known key again replaces its save but
// leaves its place in the order, so no key is listed twice.
void SaveDataHelper::RegisterSingle(const std::string& key, SaveData save) {
    if (!singleSaveDataMap.contains(key)) singleSaveKeyOrder.push_back(key);
    singleSaveDataMap.insert_or_assign(key, std::move(save));
    singleSaveDataBase64KeyMap.insert_or_assign(key, Base64Key(key));
}

// Replaces the whole set of single keys. For each key the first source that has it wins: an entry
// in the default save, then a copy whose last write failed, then the key's own file.
void SaveDataHelper::InitSingleSaveKeys(const std::vector<std::string>& keys) {
    // Saves whose last write failed exist only in memory: they survive a new registration.
    std::map<std::string, std::pair<SaveData, FailedSingleWrite>, std::less<>> unwritten;
    for (const auto& failed : failedSingleWrites)
        if (const SaveData* save = SingleSaveData(failed.key)) unwritten.emplace(failed.key, std::pair(*save, failed));
    // The list is built up again below: a kept copy puts its entry back, and a WriteSingle that
    // fails adds a new one.
    failedSingleWrites.clear();
    singleSaveDataMap.clear();
    singleSaveDataBase64KeyMap.clear();
    singleSaveKeyOrder.clear();

    // Stays empty when the lookup throws; the loop then skips the file reads and still registers
    // the keys.
    std::string directory;
    try {
        directory = Paths::DocumentsDirectory();
    } catch (const std::exception& e) {
        LsDebug::LogError(TAG, std::string("InitSingleSaveKeys error:") + e.what());
    }
    bool moved = false;
    for (const std::string& key : keys) {
        // A key given twice is handled once. On a second pass a moved key would already be gone
        // from the default save, and its file would be read over the save just registered.
        if (singleSaveDataMap.contains(key)) continue;
        auto kept = unwritten.find(key);
        if (defaultSaveData.HasKey(key)) {
            SaveData extracted = *defaultSaveData.Extract(key);
            RegisterSingle(key, extracted);
            // Registration has to come first, because WriteSingle takes the file name from the map
            // that RegisterSingle fills. The last flag makes the write happen before the call
            // returns and, if it fails, holds back the default file, which still contains the key
            // on disk.
            WriteSingle(key, extracted, true, true, true);
            defaultSaveData.DeleteKey(key);
            moved = true;
        } else if (kept != unwritten.end()) {
            RegisterSingle(key, kept->second.first);
            // Puts the old entry back with its flags, so RetryFailedSingles still finds the write
            // that is owed.
            failedSingleWrites.push_back(kept->second.second);
        } else {
            std::string file = FILENAME + Base64Key(key);
            auto text = directory.empty() ? std::nullopt : FileHelper::LoadFile(directory, file, EncryptSaveData());
            bool unreadable = !text && !directory.empty() && FileHelper::IsFileExist(directory, file);
            RegisterSingle(key, unreadable ? SaveData::Unreadable() : SaveData(text));
        }
        // Whatever remains in the map after the loop belongs to keys that were not registered
        // again.
        if (kept != unwritten.end()) unwritten.erase(kept);
    }
    // A key that is no longer single and whose file never got its last write goes back to the
    // default save rather than being dropped.
    for (auto& [key, entry] : unwritten) {
        // The default save's own entry wins over the leftover copy.
        if (defaultSaveData.HasKey(key)) continue;
        defaultSaveData.Merge(entry.first, false);
        moved = true;
    }
    // Without this write a restart would find the moved keys in the old default file again and
    // move that older copy over the key's own file.
    if (moved) WriteDefaultQuietly();
}

// Takes keys out of single handling and removes their files, first merging their contents into the
// default save if asked. Keys that are not registered are accepted too, so a file left by an
// earlier run can be cleaned up.
void SaveDataHelper::DeleteSingleSaveKeys(const std::vector<std::string>& keys, bool mergeToDefaultSaveData) {
    std::string directory = Paths::DocumentsDirectory();
    for (const std::string& key : keys) {
        std::string file = SingleSaveFileName(key);
        if (file.empty()) file = FILENAME + Base64Key(key);
        std::optional<SaveData> inMemory;
        bool unwritten = std::any_of(failedSingleWrites.begin(), failedSingleWrites.end(),
                                     [&](const FailedSingleWrite& f) { return f.key == key; });
        // Copied now, since the pointer leads into the map entry that is erased just below.
        if (const SaveData* save = SingleSaveData(key); save && unwritten) inMemory = *save;
        std::erase_if(failedSingleWrites, [&](const FailedSingleWrite& f) { return f.key == key; });
        singleSaveDataMap.erase(key);
        singleSaveDataBase64KeyMap.erase(key);
        std::erase(singleSaveKeyOrder, key);
        // With neither a file nor an unwritten copy there is nothing to merge or delete.
        if (!FileHelper::IsFileExist(directory, file) && !inMemory) continue;
        if (mergeToDefaultSaveData) {
            // The file is behind the memory when its last write failed.
            SaveData merged = inMemory ? *inMemory : SaveData(FileHelper::LoadFile(directory, file, EncryptSaveData()));
            if (merged.CanDeserialize()) {
                defaultSaveData.Merge(merged, false);
                // The key's own file goes only once the default file holds it.
                if (!WriteDefaultQuietly()) continue;
            }
        }
        FileHelper::DeleteFile(directory, file);
    }
}

// Renames a file that could not be read, so that the next write to its path does not destroy the
// bytes. The new name is the old one plus the suffix and the time to the second.
void SaveDataHelper::KeepAside(const std::string& directory, const std::string& file) {
    std::string from = Paths::Combine(directory, file);
    if (!engine::Files::exists(from)) return;
    std::string base = file + UNREADABLE_SUFFIX + engine::DateTime::now().format("yyyyMMdd-HHmmss");
    std::string name = base;
    // The time alone is not unique within one second: if the base name is taken, "-1" is tried,
    // then "-2", until a free name is found.
    for (int n = 1; engine::Files::exists(Paths::Combine(directory, name)); ++n) name = base + "-" + std::to_string(n);
    auto moved = engine::Files::moveFile(from, Paths::Combine(directory, name));
    if (moved) {
        LsDebug::LogError(TAG, "Unreadable save file " + file + " set aside as " + name);
    } else {
        LsDebug::LogError(TAG, "Unreadable save file " + file + " could not be set aside: " + moved.message);
        // The path has to be cleared even when the move fails: CheckAndFixSaveData loads the
        // default file again right afterwards and would meet the same unreadable bytes.
        FileHelper::DeleteFile(directory, file);
    }
}

// Swaps every unreadable save for a usable one and sets its file aside. Until this has run, such a
// save is refused by SaveImmediate and WriteSingle, so changes to it do not reach the disk.
void SaveDataHelper::CheckAndFixSaveData() {
    std::string directory;
    try {
        directory = Paths::DocumentsDirectory();
    } catch (const std::exception& e) {
        LsDebug::LogError(TAG, std::string("CheckAndFixSaveData error:") + e.what());
        return;
    }
    if (!defaultSaveData.CanDeserialize()) {
        KeepAside(directory, FILENAME);
        // The old file is out of the way by now, so this load normally finds none and starts a new
        // save.
        LoadDefaultSaveData();
    }
    std::vector<std::string> keys = singleSaveKeyOrder;
    for (const std::string& key : keys) {
        const SaveData* save = SingleSaveData(key);
        if (save && save->CanDeserialize()) continue;
        KeepAside(directory, SingleSaveFileName(key));
        // A failed entry holds flags but no data, and a retry writes whatever save is registered
        // at that time. Left in the list, it would write the new empty save on behalf of the lost
        // one.
        std::erase_if(failedSingleWrites, [&](const FailedSingleWrite& f) { return f.key == key; });
        RegisterSingle(key, SaveData());
    }
}

// ---- writes ----

void SaveDataHelper::Save() {
    // Only marks and asks, so many changes within a frame end in one write of the default file.
    defaultDirty = true;
    RequestWrite();
}

// Arranges for WritePending to run on the next frame, or runs it now if there is no context to
// host a routine. A request made while a routine is still waiting adds nothing, as that routine
// will write the newest state.
void SaveDataHelper::RequestWrite() {
    GlobalContext* context = GlobalContext::Instance();
    if (!context) {
        WritePending();
        return;
    }
    // A routine stopped with its host (the global context disabled) never ran: not pending.
    if (isScheduleSaving && !savingRoutine.done()) return;
    isScheduleSaving = true;
    savingRoutine = SceneObjectApi::LsStartCoroutine(HostHandle(context), ScheduleSaving(), false);
    if (!savingRoutine) {
        // Refused start (an inactive host): a write that waits for nothing would never happen.
        isScheduleSaving = false;
        WritePending();
    }
}

engine::Routine SaveDataHelper::ScheduleSaving() {
    co_await engine::nextFrame();
    // Cleared before writing, so that a write failing inside WritePending can schedule another
    // try.
    isScheduleSaving = false;
    WritePending();
}

// Failed single writes go first: SaveImmediate holds the default file back while a moved key is
// still without its own file.
void SaveDataHelper::WritePending() {
    RetryFailedSingles();
    if (defaultDirty) SaveImmediate();
}

// Writes text to one save file and reports the result through finished. With now set, finished has
// run by the time this returns, so its callback may refer to the caller's locals; otherwise it may
// run later and must own what it uses. guard is the opening of the log line.
void SaveDataHelper::WriteSaveFile(const std::string& file, const std::string& text, const char* guard, bool now,
                                   std::function<void(bool)> finished) {
    std::string failure;
    std::string path;
    std::optional<engine::Bytes> bytes;
    // Enciphered by the writer, off the frame; plain text never replaces an enciphered save.
    std::optional<AES::BackgroundCipher> cipher;
    try {
        std::string directory = Paths::DocumentsDirectory();
        if (EncryptSaveData()) cipher.emplace();
        engine::FileStatus status;
        if (!engine::Files::directoryExists(directory)) status = engine::Files::createDirectories(directory);
        if (status) {
            path = Paths::Combine(directory, file);
            bytes.emplace(text.begin(), text.end());
        } else {
            failure = status.message;
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // bytes is filled last, after the cipher, the directory and the path, so an empty value means
    // one of those steps failed. That counts as a failed write like any other.
    if (!bytes) {
        ReportWriteFailure(std::string(guard) + file + ": " + failure);
        finished(false);
        return;
    }
    // Holds copies of the log line, the cipher and the callback, because a queued write can finish
    // after this call has returned.
    auto done = [this, line = std::string(guard) + file, cipher,
                 finished = std::move(finished)](const engine::FileStatus& written) {
        if (written) {
            if (inFailureRun)
                LsDebug::LogError(TAG, "Save files written again after " + std::to_string(failuresInRun) +
                                           " failed writes");
            // The run is shared by all save files, so one good write of any of them ends it, and
            // the next failure is logged and shown again.
            inFailureRun = false;
            failuresInRun = 0;
        } else {
            if (cipher) cipher->LogFailure();
            ReportWriteFailure(line + ": " + written.message);
        }
        finished(written.ok());
    };
    engine::FileWriteQueue::Prepare prepare = cipher ? cipher->Prepare() : nullptr;
    if (now) {
        // Files waits for the writes handed over before this one.
        engine::FileStatus written = prepare ? prepare(*bytes) : engine::FileStatus::success();
        // Skipped when enciphering failed, which leaves the file on disk as it was.
        if (written) written = engine::Files::writeBytes(path, *bytes);
        done(written);
    } else {
        engine::FileWriteQueue::write(path, std::move(*bytes), std::move(prepare), std::move(done));
    }
}

void SaveDataHelper::ReportWriteFailure(const std::string& line) {
    // Counts the silent failures as well. Three failures followed by a good write give one error
    // line, one alert and a closing line that names 3 failed writes.
    ++failuresInRun;
    // Failed writes are tried again every frame; the player hears about it once per run.
    if (inFailureRun) return;
    inFailureRun = true;
    LsDebug::LogError(TAG, line);
    ShowStorageAlert();
}

// The slot is emptied before the call, so the callback runs once, and a new one it may set through
// OverrideSaveData is not lost.
void SaveDataHelper::RunOverrideCallback() {
    if (auto callback = std::exchange(overrideSaveDataCallback, nullptr)) callback();
}

// The key list is emptied before the event goes out, so keys changed by a listener belong to the
// next event.
void SaveDataHelper::PostSaveFinish() {
    OnSaveFinishEvent e;
    e.keyList = currentSaveKeyList;
    currentSaveKeyList.clear();
    EventCenter::PostEvent(e);
}

// Returns a callback whose write failed, so that a later write can run it. If a newer callback has
// been set in the meantime, that one stays and the old one is dropped.
void SaveDataHelper::GiveBackCallback(std::function<void()> callback) {
    if (callback && !overrideSaveDataCallback) overrideSaveDataCallback = std::move(callback);
}

// WritePending may only hand bytes to the queue, so the queue has to be flushed as well before the
// process stops getting frames.
void SaveDataHelper::FlushWrites() {
    if (HasUnwrittenChanges()) WritePending();
    engine::FileWriteQueue::flush();
}

// Skips the wait for the next frame, but not the queue: the default save is serialised here and
// its result arrives through the callback below.
void SaveDataHelper::SaveImmediate() {
    RetryFailedSingles();
    if (!defaultSaveData.CanDeserialize()) {
        // Writing "null" over the file it came from would lose it for good.
        LsDebug::LogError(TAG, "SaveImmediate error:the default save is unreadable and is not written");
        isScheduleSaving = false;
        // Dropping the mark stops the refused write from being asked for again on each frame.
        defaultDirty = false;
        return;
    }
    bool movedKeyUnwritten = std::any_of(failedSingleWrites.begin(), failedSingleWrites.end(),
                                         [](const FailedSingleWrite& f) { return f.movedFromDefault; });
    isScheduleSaving = false;
    if (movedKeyUnwritten) {
        // A key moved to its own file stays in the default file until that file is written.
        defaultDirty = true;
        // Without a context RequestWrite would write at once and, with the key still unwritten,
        // come straight back here again and again. The marks are left for a later call such as
        // FlushWrites. The failure callbacks test for a context for the same reason.
        if (GlobalContext::Instance()) RequestWrite();
        return;
    }
    // Cleared when the bytes are taken, not when they are written: a change made while the write
    // is under way sets it again and gets a write of its own.
    defaultDirty = false;
    // Each handed-over write is counted until its callback runs, which lowers the count on success
    // and failure alike.
    ++writesUnderWay;
    // The override callback waits for the write that was next when it was set.
    WriteSaveFile(FILENAME, defaultSaveData.Serialize(), "SaveImmediate error:", false,
                  [this, callback = std::exchange(overrideSaveDataCallback, nullptr)](bool written) mutable {
                      --writesUnderWay;
                      if (!written) {
                          GiveBackCallback(std::move(callback));
                          defaultDirty = true;
                          if (GlobalContext::Instance()) RequestWrite();
                          return;
                      }
                      if (callback) callback();
                      PostSaveFinish();
                  });
}

// Writes the default file before returning, without the finish event or the override callback.
// Callers delete a key's own file on the strength of true, so it is returned only after a
// successful write. When the write fails or is held back by a moved key, the save is marked for
// another try.
bool SaveDataHelper::WriteDefaultQuietly() {
    if (!defaultSaveData.CanDeserialize()) return false;
    bool movedKeyUnwritten = std::any_of(failedSingleWrites.begin(), failedSingleWrites.end(),
                                         [](const FailedSingleWrite& f) { return f.movedFromDefault; });
    bool written = false;
    // Capturing the local by reference works only because now is true, so the callback has run
    // before this function returns.
    if (!movedKeyUnwritten)
        WriteSaveFile(FILENAME, defaultSaveData.Serialize(), "SaveImmediate error:", true,
                      [&written](bool ok) { written = ok; });
    if (!written) {
        defaultDirty = true;
        if (GlobalContext::Instance()) RequestWrite();
        return false;
    }
    return true;
}

// Writes one single save and keeps account of what its success must set off: the override
// callback, the finish event, and the release of the default file for a moved key. A failure
// stores these flags in failedSingleWrites for the next try.
void SaveDataHelper::WriteSingle(const std::string& key, const SaveData& saveData, bool saveCallback, bool postEvent,
                                 bool movedFromDefault) {
    FailedSingleWrite request{key, saveCallback, postEvent, movedFromDefault};
    // What an earlier failed write still owes is owed by this one.
    TakeFailedSingle(request);
    // The earlier entry has already been taken off the list, so an unreadable save is not tried
    // again on every frame.
    if (!saveData.CanDeserialize()) {
        LsDebug::LogError(TAG, "SaveSingleData error:the save of " + key + " is unreadable and is not written");
        return;
    }
    // Taken from the slot now, so that a callback set after this point waits for a later write. An
    // inherited saveCallback flag counts as well.
    std::function<void()> callback = request.saveCallback ? std::exchange(overrideSaveDataCallback, nullptr) : nullptr;
    ++writesUnderWay;
    // A key moved out of the default file is written at once: the default file is not written
    // without it until its own file holds it.
    WriteSaveFile(SingleSaveFileName(key), saveData.Serialize(), "SaveSingleData error:", request.movedFromDefault,
                  [this, request, callback = std::move(callback)](bool written) mutable {
                      --writesUnderWay;
                      if (!written) {
                          GiveBackCallback(std::move(callback));
                          // Another write of the same key may have failed while this one was
                          // queued. Its entry is folded in first, so the list keeps one entry per
                          // key.
                          TakeFailedSingle(request);
                          failedSingleWrites.push_back(request);
                          if (GlobalContext::Instance()) RequestWrite();
                          return;
                      }
                      // A failed write of the key handed over before this one owed no newer bytes.
                      FailedSingleWrite owed{request.key, false, false, false};
                      // Collects the event and callback flags that the earlier failure left
                      // behind. Its movedFromDefault flag is dropped with the entry, since the
                      // key's own file now exists.
                      TakeFailedSingle(owed);
                      if (callback) {
                          callback();
                      } else if (owed.saveCallback) {
                          // The earlier failed write gave its callback back to the slot, so it is
                          // fetched from there.
                          RunOverrideCallback();
                      }
                      if (request.postEvent || owed.postEvent) PostSaveFinish();
                  });
}

// Removes the key's entry from the failed list and adds its flags to the request. Flags are only
// ever switched on here, so an owed event or callback is not lost.
void SaveDataHelper::TakeFailedSingle(FailedSingleWrite& request) {
    auto pending = std::find_if(failedSingleWrites.begin(), failedSingleWrites.end(),
                                [&](const FailedSingleWrite& f) { return f.key == request.key; });
    if (pending == failedSingleWrites.end()) return;
    request.saveCallback |= pending->saveCallback;
    request.postEvent |= pending->postEvent;
    request.movedFromDefault |= pending->movedFromDefault;
    failedSingleWrites.erase(pending);
}

void SaveDataHelper::RetryFailedSingles() {
    if (failedSingleWrites.empty()) return;
    // Works on a copy, because WriteSingle removes entries from the list and a failing write adds
    // them back.
    std::vector<FailedSingleWrite> retries = failedSingleWrites;
    for (const FailedSingleWrite& retry : retries) {
        const SaveData* save = SingleSaveData(retry.key);
        if (!save) {
            std::erase_if(failedSingleWrites, [&](const FailedSingleWrite& f) { return f.key == retry.key; });
            continue;
        }
        SaveData copy = *save;
        // The flags can all be false, as WriteSingle picks up the owed ones: if the first try had
        // postEvent true and failed, the retry takes that flag over and posts the event once it
        // succeeds.
        WriteSingle(retry.key, copy, false, false, false);
    }
}

// The save passed in is written but not stored. A retry reads the registered save instead, so
// callers must have put the same contents there first.
void SaveDataHelper::SaveSingleData(std::string_view key, const SaveData& saveData, bool saveCallback,
                                    bool postEvent) {
    if (!singleSaveDataBase64KeyMap.contains(key)) {
        LsDebug::LogError(TAG, "SaveSingleData error:" + std::string(key) + " is no single-save key");
        return;
    }
    WriteSingle(std::string(key), saveData, saveCallback, postEvent, false);
}

void SaveDataHelper::OnPause(OnApplicationPauseEvent& e) {
    // The process may be killed in the background without another frame.
    if (e.isPaused) FlushWrites();
}

void SaveDataHelper::OnQuit() { FlushWrites(); }

void SaveDataHelper::DeleteAll() {
    defaultSaveData.DeleteAll();
    for (auto& [key, save] : singleSaveDataMap) save.DeleteAll();
    Save();
}

bool SaveDataHelper::DeleteKey(std::string_view key) {
    if (defaultSaveData.DeleteKey(key)) Save();
    if (SaveData* single = FindSingle(key)) {
        // Only the entry goes. The key stays registered, so later values for it are still written
        // to its own file.
        single->DeleteKey(key);
        SaveSingleData(key, *single, true, true);
    }
    return false;
}

bool SaveDataHelper::HasKey(std::string_view key) const {
    return defaultSaveData.HasKey(key) || singleSaveDataMap.contains(key);
}

void SaveDataHelper::DeleteSaveFile() {
    SaveDataHelper& store = Instance();
    std::string directory = Paths::DocumentsDirectory();
    store.defaultSaveData.DeleteAll();
    FileHelper::DeleteFile(directory, FILENAME);
    for (const std::string& key : store.singleSaveKeyOrder) {
        store.singleSaveDataMap.at(key).DeleteAll();
        FileHelper::DeleteFile(directory, store.SingleSaveFileName(key));
    }
    // A retry left in the list would write a key's file again after it was deleted.
    store.failedSingleWrites.clear();
    // The player asked for the data to go: the set-aside copies of unreadable files go too.
    auto files = engine::Files::listFiles(directory);
    // Single-save file names begin with FILENAME too, so one prefix test finds the set-aside
    // copies of both kinds.
    for (const std::string& name : files.value)
        if (name.starts_with(FILENAME) && name.find(UNREADABLE_SUFFIX) != std::string::npos)
            FileHelper::DeleteFile(directory, name);
}

// ---- routed reads and writes ----

const SaveData* SaveDataHelper::ReadSource(std::string_view key) const {
    // InitSingleSaveKeys moves single keys out of the default save, so such a key normally falls
    // through to its own save. Null means that no save knows the key, and the getters then return
    // their default.
    if (defaultSaveData.HasKey(key)) return &defaultSaveData;
    return SingleSaveData(key);
}

// Notes the key for the next finish event and picks the save to change. The list is not filtered:
// a key set twice before that event appears in it twice. Each call must be matched by EndWrite
// with the same key.
SaveData& SaveDataHelper::BeginWrite(std::string_view key) {
    currentSaveKeyList.emplace_back(key);
    SaveData* single = FindSingle(key);
    return single ? *single : defaultSaveData;
}

// Ten changes to default keys in one frame normally make one file write, but ten changes to a
// single key hand over ten, since each one goes to the queue directly.
void SaveDataHelper::EndWrite(std::string_view key) {
    // The write reads the save only to serialise it, before anything can replace it: no copy.
    if (SaveData* single = FindSingle(key)) {
        SaveSingleData(key, *single, true, true);
    } else {
        Save();
    }
}

// The getters all work alike: ReadSource picks the save, and defaultValue is passed on to it as
// well, besides serving when there is no save at all.
bool SaveDataHelper::GetBool(std::string_view key, bool defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetBool(key, defaultValue) : defaultValue;
}
std::int32_t SaveDataHelper::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetInt(key, defaultValue) : defaultValue;
}
std::int64_t SaveDataHelper::GetLong(std::string_view key, std::int64_t defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetLong(key, defaultValue) : defaultValue;
}
float SaveDataHelper::GetFloat(std::string_view key, float defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetFloat(key, defaultValue) : defaultValue;
}
double SaveDataHelper::GetDouble(std::string_view key, double defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetDouble(key, defaultValue) : defaultValue;
}
std::string SaveDataHelper::GetString(std::string_view key, const std::string& defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetString(key, defaultValue) : defaultValue;
}
engine::DateTime SaveDataHelper::GetDateTime(std::string_view key, engine::DateTime defaultValue) const {
    const SaveData* s = ReadSource(key);
    return s ? s->GetDateTime(key, defaultValue) : defaultValue;
}

// In all setters the value goes in before EndWrite, because a single save is serialised during
// that call; the other way round would write the old value.
void SaveDataHelper::SetBool(std::string_view key, bool value) {
    BeginWrite(key).SetBool(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetInt(std::string_view key, std::int32_t value) {
    BeginWrite(key).SetInt(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetLong(std::string_view key, std::int64_t value) {
    BeginWrite(key).SetLong(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetFloat(std::string_view key, float value) {
    BeginWrite(key).SetFloat(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetDouble(std::string_view key, double value) {
    BeginWrite(key).SetDouble(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetString(std::string_view key, std::string_view value) {
    BeginWrite(key).SetString(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetString(std::string_view key, const std::optional<std::string>& value) {
    BeginWrite(key).SetString(key, value);
    EndWrite(key);
}
void SaveDataHelper::SetDateTime(std::string_view key, engine::DateTime value) {
    BeginWrite(key).SetDateTime(key, value);
    EndWrite(key);
}

// ---- full save and the cloud copies ----

SaveData SaveDataHelper::GetFullSaveData() const {
    // Merges into a copy; merging into the member would bring the single entries into the default
    // file at its next write.
    SaveData full = defaultSaveData;
    for (const std::string& key : singleSaveKeyOrder) {
        const SaveData& single = singleSaveDataMap.at(key);
        try {
            full.Merge(single, false);
        } catch (const std::invalid_argument& e) {
            // Only a foreign file can hold a single-save entry in the default save too; the
            // export must still be whole, so the key's own save decides.
            LsDebug::LogError(TAG, std::string("GetFullSaveData error:") + e.what());
            full.MergeReplacing(single);
        }
    }
    return full;
}

// No value is returned when enciphering is switched on and fails, and callers must treat that as
// no export.
std::optional<std::string> SaveDataHelper::ToSaveText() const {
    std::string text = GetFullSaveData().Serialize();
    if (!EncryptSaveData()) return text;
    // The failing form: a cipher failure must never hand out the save in plain text.
    return AES::TryEncrypt(text);
}

// The reverse of ToSaveText, and it needs the same encryption setting as when the text was made.
// The view refers to a temporary that lives until the end of the return statement, so the save has
// to be built within it.
SaveData SaveDataHelper::FromSaveText(std::string_view text) {
    if (EncryptSaveData()) return SaveData(std::string_view(AES::Decrypt(text)));
    return SaveData(text);
}

// Replaces all local contents with a joined save: each registered single key gets its entry from
// it, then the save itself becomes the default one. An unreadable cloud save is turned away before
// anything local changes.
void SaveDataHelper::OverrideSaveData(SaveData cloudSaveData, std::function<void()> finishCallback) {
    if (!cloudSaveData.CanDeserialize()) {
        LsDebug::LogError(TAG, "OverrideSaveData error:the cloud save is unreadable; the local save is kept");
        return;
    }
    std::vector<std::string> keys = singleSaveKeyOrder;
    for (const std::string& key : keys) {
        std::optional<SaveData> extracted = cloudSaveData.Extract(key);
        if (extracted) {
            RegisterSingle(key, std::move(*extracted));
        } else if (SaveData* single = FindSingle(key)) {
            // A key the cloud save lacks is emptied, so no older local value survives beside the
            // new data.
            single->DeleteAll();
        } else {
            RegisterSingle(key, SaveData());
        }
        SaveData copy = *FindSingle(key);
        // Both flags are off, so the single writes do not each post a finish event; the default
        // save's write posts one for the whole change.
        SaveSingleData(key, copy, false, false);
    }
    // Set after the single writes are handed over, so that none of them takes it from the slot.
    // Normally SaveImmediate picks it up with the default file's write.
    overrideSaveDataCallback = std::move(finishCallback);
    defaultSaveData = std::move(cloudSaveData);
    Save();
}

// Only fetches the save and hands it on; local data stays as it is until the caller passes the
// result to OverrideSaveData. The callback gets no value when there is no login or the request
// fails, and it may be empty.
void SaveDataHelper::DownloadCloudSave(OnDownloadCloudSaveCallback callback) {
    ICloudSaveAccount* account = Installed<ICloudSaveAccount>::Get();
    if (!account || !account->IsLogin()) {
        LsDebug::LogError(TAG, "Larkspan cloud save downloading failed, error = client is not logged in");
        if (callback) callback(std::nullopt);
        return;
    }
    account->DownloadSave([callback = std::move(callback)](const HttpRequestResult& result,
                                                           const std::optional<std::string>& saveText) {
        if (result.isSuccess) {
            if (callback) callback(SaveData(saveText));
            return;
        }
        LsDebug::LogErrorFormat(TAG, "Larkspan cloud save downloading failed, error = {0}", result.ToString());
        if (callback) callback(std::nullopt);
    });
}

void SaveDataHelper::UploadCloudSave() {
    ICloudSaveAccount* account = Installed<ICloudSaveAccount>::Get();
    if (!account || !account->IsLogin()) {
        LsDebug::LogError(TAG, "Larkspan cloud save uploading failed, error = client is not logged in");
        return;
    }
    GlobalContext* context = GlobalContext::Instance();
    if (!context) {
        UploadCloudSaveImmediate();
        return;
    }
    // Several requests within a frame share one upload, on the same pattern as RequestWrite.
    if (isScheduleUploadCloud && !uploadRoutine.done()) return;
    isScheduleUploadCloud = true;
    uploadRoutine = SceneObjectApi::LsStartCoroutine(HostHandle(context), ScheduleUploadCloud(), false);
    if (!uploadRoutine) UploadCloudSaveImmediate();
}

engine::Routine SaveDataHelper::ScheduleUploadCloud() {
    co_await engine::nextFrame();
    // The save is joined only now, so changes made later in the requesting frame are uploaded as
    // well.
    UploadCloudSaveImmediate();
}

void SaveDataHelper::UploadCloudSaveImmediate() {
    ICloudSaveAccount* account = Installed<ICloudSaveAccount>::Get();
    // Checked again because a frame may have passed since UploadCloudSave looked, and the login
    // can end in between.
    if (account && account->IsLogin()) {
        std::string text = GetFullSaveData().Serialize();
        account->UploadSave(text, [](const HttpRequestResult& result) {
            if (result.isSuccess) {
                LsDebug::Debug(TAG, "Larkspan cloud save uploaded");
            } else {
                // The status and the reply's length only: a failure reply may echo the
                // token and the save.
                LsDebug::LogErrorFormat(TAG,
                                        "Larkspan cloud save uploading failed, error = {0}, error code = {1}, "
                                        "reply length = {2}",
                                        result.requestError, result.errorCode,
                                        static_cast<long long>(result.requestResult.size()));
            }
        });
    } else {
        LsDebug::LogError(TAG, "Larkspan cloud save uploading failed, error = client is not logged in");
    }
    // Cleared on both branches once the request is handed over, without waiting for the reply.
    // This also covers the case where the routine was refused and the upload ran directly.
    isScheduleUploadCloud = false;
}

}  // namespace Larkspan
