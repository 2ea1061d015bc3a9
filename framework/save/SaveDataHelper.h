#pragma once

#include "engine/core/TypeName.h"
#include "engine/routine/Routine.h"
#include "engine/time/DateTime.h"
#include "framework/core/IEvent.h"
#include "framework/core/Singleton.h"
#include "framework/save/SaveData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Larkspan {

struct OnApplicationPauseEvent;

// Posted after a save file was written: the keys passed to setters since the previous post, in
// call order, repeats included.
struct OnSaveFinishEvent : IEventWithData {
    std::vector<std::string> keyList;
};

namespace save_detail {
template <class T>
struct TypeFullName {
    static std::string Get() { return engine::typeName(typeid(T)); }
};
template <>
struct TypeFullName<engine::DateTime> {
    static std::string Get() { return "System.DateTime"; }
};
template <>
struct TypeFullName<engine::Value> {
    static std::string Get() { return "System.Object"; }
};
template <class T>
constexpr bool IsDate = std::is_same_v<T, engine::DateTime>;
template <class T>
constexpr bool IsObject = std::is_same_v<T, engine::Value>;
template <class T>
constexpr bool IsStructure = ParseApi::IsStructure<T>();
}  // namespace save_detail

// The process-wide local save store: the default save in the file "saveData" and one save per
// single-save key in "saveData" followed by the Base64 text of the key. Changes to the default
// save are written together once per frame (at once before the global context exists); single-save
// keys are written at once.
//
// The files are replaced on the background file writer (engine::FileWriteQueue), in the order the
// writes are asked for; reads of a file see a write still under way. A write that fails keeps its
// changes pending and is tried again on a later frame; the event and the override callback wait for
// a write that reached the disk, and the storage alert shows once per run of failures. Pause and
// quit wait for every write (FlushWrites). A file that does not read is set aside beside the good data by CheckAndFixSaveData,
// never only deleted.
class SaveDataHelper : public Singleton<SaveDataHelper> {
public:
    static constexpr const char* TAG = "SaveData";
    static constexpr const char* FILENAME = "saveData";
    // Set-aside copies of files that did not read: the file's name, this, and the local time.
    static constexpr const char* UNREADABLE_SUFFIX = ".unreadable-";

    using OnDownloadCloudSaveCallback = std::function<void(std::optional<SaveData> cloudSave)>;

    void Initialize() override;

    std::string Directory() const;
    engine::DateTime LastUpdateTime() const { return defaultSaveData.LastUpdateTime(); }
    engine::DateTime LastUpdateTimeBeforeLaunch() const { return lastUpdateTimeBeforeLaunch; }
    bool EnableLastUpdateTime() const { return defaultSaveData.EnableLastUpdateTime(); }
    void SetEnableLastUpdateTime(bool enable) { defaultSaveData.SetEnableLastUpdateTime(enable); }

    void InitSingleSaveKeys(const std::vector<std::string>& keys);
    void SaveSingleData(std::string_view key, const SaveData& saveData, bool saveCallback, bool postEvent);
    void DeleteSingleSaveKeys(const std::vector<std::string>& keys, bool mergeToDefaultSaveData);
    void CheckAndFixSaveData();

    void Save();
    void SaveImmediate();
    engine::Routine ScheduleSaving();
    void DeleteAll();
    bool DeleteKey(std::string_view key);
    bool HasKey(std::string_view key) const;

    bool GetBool(std::string_view key, bool defaultValue) const;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const;
    std::int64_t GetLong(std::string_view key, std::int64_t defaultValue) const;
    float GetFloat(std::string_view key, float defaultValue) const;
    double GetDouble(std::string_view key, double defaultValue) const;
    std::string GetString(std::string_view key, const std::string& defaultValue) const;
    engine::DateTime GetDateTime(std::string_view key, engine::DateTime defaultValue) const;

    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetLong(std::string_view key, std::int64_t value);
    void SetFloat(std::string_view key, float value);
    void SetDouble(std::string_view key, double value);
    void SetString(std::string_view key, std::string_view value);
    void SetString(std::string_view key, const char* value) { SetString(key, std::string_view(value)); }
    void SetString(std::string_view key, const std::string& value) { SetString(key, std::string_view(value)); }
    void SetString(std::string_view key, const std::optional<std::string>& value);
    void SetDateTime(std::string_view key, engine::DateTime value);

    // Collections, records and enumerations (stored as text, the enumeration as a masked int).
    template <class T>
    std::vector<T> GetArray(std::string_view key, std::vector<T> defaultValue) const;
    template <class T>
    std::vector<T> GetList(std::string_view key, std::vector<T> defaultValue) const;
    template <class T1, class T2>
    std::map<T1, T2> GetDictionary(std::string_view key, std::map<T1, T2> defaultValue) const;
    template <class T>
    SerializableArray<T> GetSerializableArray(std::string_view key, SerializableArray<T> defaultValue) const;
    template <class T>
    SerializableList<T> GetSerializableList(std::string_view key, SerializableList<T> defaultValue) const;
    template <class T1, class T2>
    SerializableDictionary<T1, T2> GetSerializableDictionary(std::string_view key,
                                                             SerializableDictionary<T1, T2> defaultValue) const;
    template <class T>
    T GetClass(std::string_view key, T defaultValue) const;
    template <class T>
    T GetEnum(std::string_view key, T defaultValue) const;

    template <class T>
    void SetArray(std::string_view key, const std::vector<T>& value);
    template <class T>
    void SetList(std::string_view key, const std::vector<T>& value);
    template <class T1, class T2>
    void SetDictionary(std::string_view key, const std::map<T1, T2>& value);
    template <class T>
    void SetSerializableArray(std::string_view key, const SerializableArray<T>& value);
    template <class T>
    void SetSerializableList(std::string_view key, const SerializableList<T>& value);
    template <class T1, class T2>
    void SetSerializableDictionary(std::string_view key, const SerializableDictionary<T1, T2>& value);
    template <class T>
    void SetClass(std::string_view key, const T& value);
    template <class T>
    void SetEnum(std::string_view key, T value);

    // The default save with every single save merged in (a new object, stamped as the default).
    SaveData GetFullSaveData() const;
    // The full save as stored text (enciphered when the build enciphers saves); none when
    // enciphering fails, never the plain text in its place.
    std::optional<std::string> ToSaveText() const;
    static SaveData FromSaveText(std::string_view text);
    // Replaces the local save by a cloud copy; finishCallback runs after the next write.
    void OverrideSaveData(SaveData cloudSaveData, std::function<void()> finishCallback);
    void DownloadCloudSave(OnDownloadCloudSaveCallback callback);
    void UploadCloudSave();
    engine::Routine ScheduleUploadCloud();
    void UploadCloudSaveImmediate();

    // Empties every save in memory and deletes every save file (and the set-aside copies).
    static void DeleteSaveFile();
    static bool CheckEqual(const SaveData& saveData1, const SaveData& saveData2, bool showDebugInfo) {
        return saveData1.CheckEqual(&saveData2, showDebugInfo);
    }

    // For tests and diagnostics.
    const SaveData& DefaultSaveData() const { return defaultSaveData; }
    const SaveData* SingleSaveData(std::string_view key) const;
    std::vector<std::string> SingleSaveKeys() const { return singleSaveKeyOrder; }
    const std::vector<std::string>& PendingKeys() const { return currentSaveKeyList; }
    bool IsScheduleSaving() const { return isScheduleSaving; }
    // Changes not yet known to be on disk: pending, failed, or handed to the writer.
    bool HasUnwrittenChanges() const { return defaultDirty || !failedSingleWrites.empty() || writesUnderWay > 0; }
    // Writes what is pending and waits until every save file handed to the writer is on disk (or
    // failed), with the events and callbacks of those writes; before the process may go.
    void FlushWrites();
    // The file of a registered single-save key ("saveData" + Base64), empty when not registered.
    std::string SingleSaveFileName(std::string_view key) const;
    static std::string Base64Key(std::string_view key);

private:
    struct FailedSingleWrite {
        std::string key;
        bool saveCallback = false;
        bool postEvent = false;
        // Moved out of the default save: the default file must not be written without it.
        bool movedFromDefault = false;
    };

    // Reads the default save file (again, after a repair set the unreadable one aside).
    void LoadDefaultSaveData();
    SaveData* FindSingle(std::string_view key);
    const SaveData* ReadSource(std::string_view key) const;
    // Records the key and returns the save that takes the write.
    SaveData& BeginWrite(std::string_view key);
    void EndWrite(std::string_view key);
    void RegisterSingle(const std::string& key, SaveData save);

    void RequestWrite();
    void WritePending();
    void RetryFailedSingles();
    void WriteSingle(const std::string& key, const SaveData& saveData, bool saveCallback, bool postEvent,
                     bool movedFromDefault);
    // Moves the failed write of the request's key (if any) into the request.
    void TakeFailedSingle(FailedSingleWrite& request);
    // Writes the default file without the event: used where keys moved out of it.
    bool WriteDefaultQuietly();
    // Hands the file's text to the writer (now: writes it before returning); finished gets whether
    // it reached the disk, on the main thread, at once or on a later frame.
    void WriteSaveFile(const std::string& file, const std::string& text, const char* guard, bool now,
                       std::function<void(bool)> finished);
    void ReportWriteFailure(const std::string& line);
    void RunOverrideCallback();
    void PostSaveFinish();
    // A callback taken by a write that failed waits for the next one (unless a newer one is set).
    void GiveBackCallback(std::function<void()> callback);
    void KeepAside(const std::string& directory, const std::string& file);
    void OnPause(OnApplicationPauseEvent& e);
    void OnQuit();
    static void LogRefusal(const std::string& line) { LsDebug::LogError(TAG, line); }
    static bool WarnMissing();

    bool isScheduleSaving = false;
    SaveData defaultSaveData;
    std::map<std::string, SaveData, std::less<>> singleSaveDataMap;
    std::map<std::string, std::string, std::less<>> singleSaveDataBase64KeyMap;
    // Registration order of the two maps above.
    std::vector<std::string> singleSaveKeyOrder;
    bool isScheduleUploadCloud = false;
    std::vector<std::string> currentSaveKeyList;
    std::function<void()> overrideSaveDataCallback;
    engine::DateTime lastUpdateTimeBeforeLaunch;

    bool defaultDirty = false;
    // Writes handed over whose outcome has not come back.
    int writesUnderWay = 0;
    std::vector<FailedSingleWrite> failedSingleWrites;
    // Inside a run of failed writes: the alert has been shown.
    bool inFailureRun = false;
    int failuresInRun = 0;
    engine::RoutineHandle savingRoutine;
    engine::RoutineHandle uploadRoutine;
};

// ---- collections, records and enumerations ----

template <class T>
std::vector<T> SaveDataHelper::GetArray(std::string_view key, std::vector<T> defaultValue) const {
    if constexpr (save_detail::IsStructure<T> || save_detail::IsDate<T>) {
        LogRefusal("Unsupported T type: " + save_detail::TypeFullName<T>::Get());
        return defaultValue;
    } else {
        const SaveData* source = ReadSource(key);
        return source ? source->GetArray<T>(key, std::move(defaultValue)) : defaultValue;
    }
}

template <class T>
std::vector<T> SaveDataHelper::GetList(std::string_view key, std::vector<T> defaultValue) const {
    if constexpr (save_detail::IsStructure<T> || save_detail::IsDate<T>) {
        LogRefusal("Unsupported T type: " + save_detail::TypeFullName<T>::Get());
        return defaultValue;
    } else {
        const SaveData* source = ReadSource(key);
        return source ? source->GetList<T>(key, std::move(defaultValue)) : defaultValue;
    }
}

template <class T1, class T2>
std::map<T1, T2> SaveDataHelper::GetDictionary(std::string_view key, std::map<T1, T2> defaultValue) const {
    if constexpr (save_detail::IsStructure<T1> || std::is_enum_v<T1> || save_detail::IsDate<T1>) {
        LogRefusal("Unsupported T1 type: " + save_detail::TypeFullName<T1>::Get());
        return defaultValue;
    } else if constexpr (save_detail::IsStructure<T2> || std::is_enum_v<T2> || save_detail::IsDate<T2>) {
        LogRefusal("Unsupported T2 type: " + save_detail::TypeFullName<T2>::Get());
        return defaultValue;
    } else {
        const SaveData* source = ReadSource(key);
        return source ? source->GetDictionary<T1, T2>(key, std::move(defaultValue)) : defaultValue;
    }
}

template <class T>
SerializableArray<T> SaveDataHelper::GetSerializableArray(std::string_view key,
                                                          SerializableArray<T> defaultValue) const {
    if constexpr (save_detail::IsDate<T>) {
        LogRefusal("Unsupported T type: " + save_detail::TypeFullName<T>::Get());
        return defaultValue;
    } else {
        const SaveData* source = ReadSource(key);
        return source ? source->GetSerializableArray<T>(key, std::move(defaultValue)) : defaultValue;
    }
}

template <class T>
SerializableList<T> SaveDataHelper::GetSerializableList(std::string_view key, SerializableList<T> defaultValue) const {
    if constexpr (save_detail::IsDate<T>) {
        LogRefusal("Unsupported T type: " + save_detail::TypeFullName<T>::Get());
        return defaultValue;
    } else {
        const SaveData* source = ReadSource(key);
        return source ? source->GetSerializableList<T>(key, std::move(defaultValue)) : defaultValue;
    }
}

template <class T1, class T2>
SerializableDictionary<T1, T2> SaveDataHelper::GetSerializableDictionary(
    std::string_view key, SerializableDictionary<T1, T2> defaultValue) const {
    if constexpr (save_detail::IsDate<T1>) {
        LogRefusal("Unsupported T1 type: " + save_detail::TypeFullName<T1>::Get());
        return defaultValue;
    } else if constexpr (save_detail::IsDate<T2>) {
        LogRefusal("Unsupported T2 type: " + save_detail::TypeFullName<T2>::Get());
        return defaultValue;
    } else {
        const SaveData* source = ReadSource(key);
        return source ? source->GetSerializableDictionary<T1, T2>(key, std::move(defaultValue)) : defaultValue;
    }
}

template <class T>
T SaveDataHelper::GetClass(std::string_view key, T defaultValue) const {
    if constexpr (!engine::Record<T> || ParseApi::IsList<T>() || ParseApi::IsDictionary<T>()) {
        // Only mapped records can be read back from the mapper's text.
        LogRefusal("Unsupported struct/class type: " + save_detail::TypeFullName<T>::Get());
        return defaultValue;
    } else {
        if (!HasKey(key)) {
            if (WarnMissing())
                LsDebug::LogWarning(TAG, "Get struct/class data failed! key=" + std::string(key));
            return defaultValue;
        }
        auto read = engine::JsonMapper::fromJson<T>(GetString(key, ""));
        return read ? std::move(read).value() : defaultValue;
    }
}

template <class T>
T SaveDataHelper::GetEnum(std::string_view key, T defaultValue) const {
    if constexpr (!std::is_enum_v<T>) {
        LogRefusal("Unsupported enum type: " + save_detail::TypeFullName<T>::Get());
        return defaultValue;
    } else {
        if (!HasKey(key)) {
            if (WarnMissing())
                LsDebug::LogWarning(TAG, "Get enum data failed! key=" + std::string(key));
            return defaultValue;
        }
        return static_cast<T>(GetInt(key, static_cast<std::int32_t>(defaultValue)));
    }
}

template <class T>
void SaveDataHelper::SetArray(std::string_view key, const std::vector<T>& value) {
    if constexpr (save_detail::IsStructure<T> || save_detail::IsObject<T> || save_detail::IsDate<T>) {
        LsDebug::LogErrorFormat(TAG, "SetArray unsupported {0} type!", save_detail::TypeFullName<T>::Get());
    } else {
        BeginWrite(key).SetArray(key, value);
        EndWrite(key);
    }
}

template <class T>
void SaveDataHelper::SetList(std::string_view key, const std::vector<T>& value) {
    if constexpr (save_detail::IsStructure<T> || save_detail::IsObject<T> || save_detail::IsDate<T>) {
        LsDebug::LogErrorFormat(TAG, "SetList unsupported {0} type!", save_detail::TypeFullName<T>::Get());
    } else {
        BeginWrite(key).SetList(key, value);
        EndWrite(key);
    }
}

template <class T1, class T2>
void SaveDataHelper::SetDictionary(std::string_view key, const std::map<T1, T2>& value) {
    if constexpr (save_detail::IsStructure<T1> || std::is_enum_v<T1> || save_detail::IsDate<T1>) {
        LsDebug::LogErrorFormat(TAG, "SetDictionary T1 unsupported {0} type!", save_detail::TypeFullName<T1>::Get());
    } else if constexpr (save_detail::IsStructure<T2> || std::is_enum_v<T2> || save_detail::IsDate<T2>) {
        LsDebug::LogErrorFormat(TAG, "SetDictionary T2 unsupported {0} type!", save_detail::TypeFullName<T2>::Get());
    } else {
        BeginWrite(key).SetDictionary(key, value);
        EndWrite(key);
    }
}

template <class T>
void SaveDataHelper::SetSerializableArray(std::string_view key, const SerializableArray<T>& value) {
    if constexpr (save_detail::IsObject<T> || save_detail::IsDate<T>) {
        LsDebug::LogErrorFormat(TAG, "SetSerializableArray unsupported {0} type!", save_detail::TypeFullName<T>::Get());
    } else {
        BeginWrite(key).SetSerializableArray(key, value);
        EndWrite(key);
    }
}

template <class T>
void SaveDataHelper::SetSerializableList(std::string_view key, const SerializableList<T>& value) {
    if constexpr (save_detail::IsObject<T> || save_detail::IsDate<T>) {
        LsDebug::LogErrorFormat(TAG, "SetSerializableList unsupported {0} type!", save_detail::TypeFullName<T>::Get());
    } else {
        BeginWrite(key).SetSerializableList(key, value);
        EndWrite(key);
    }
}

template <class T1, class T2>
void SaveDataHelper::SetSerializableDictionary(std::string_view key, const SerializableDictionary<T1, T2>& value) {
    if constexpr (save_detail::IsObject<T1> || save_detail::IsDate<T1>) {
        LsDebug::LogErrorFormat(TAG, "SetSerializableDictionary T1 unsupported {0} type!",
                                save_detail::TypeFullName<T1>::Get());
    } else if constexpr (save_detail::IsObject<T2> || save_detail::IsDate<T2>) {
        LsDebug::LogErrorFormat(TAG, "SetSerializableDictionary T2 unsupported {0} type!",
                                save_detail::TypeFullName<T2>::Get());
    } else {
        BeginWrite(key).SetSerializableDictionary(key, value);
        EndWrite(key);
    }
}

template <class T>
void SaveDataHelper::SetClass(std::string_view key, const T& value) {
    if constexpr (!engine::Record<T> || ParseApi::IsList<T>() || ParseApi::IsDictionary<T>() ||
                  save_detail::IsObject<T>) {
        LsDebug::LogErrorFormat(TAG, "SetClass unsupported {0} type!", save_detail::TypeFullName<T>::Get());
    } else {
        BeginWrite(key).SetMapped(key, value);
        EndWrite(key);
    }
}

template <class T>
void SaveDataHelper::SetEnum(std::string_view key, T value) {
    if constexpr (!std::is_enum_v<T> || save_detail::IsObject<T>) {
        LsDebug::LogErrorFormat(TAG, "SetEnum unsupported {0} type!", save_detail::TypeFullName<T>::Get());
    } else {
        static_assert(sizeof(std::underlying_type_t<T>) == sizeof(std::int32_t),
                      "saved enumerations have 32-bit values");
        BeginWrite(key).SetInt(key, static_cast<std::int32_t>(value));
        EndWrite(key);
    }
}

}  // namespace Larkspan
