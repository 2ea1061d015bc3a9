#pragma once

#include "engine/json/Json.h"
#include "engine/json/JsonMapper.h"
#include "engine/text/Number.h"
#include "engine/time/DateTime.h"
#include "engine/value/Value.h"
#include "framework/core/LsDebug.h"
#include "framework/util/ParseApi.h"
#include "framework/util/SerializableArray.h"
#include "framework/util/SerializableDictionary.h"
#include "framework/util/SerializableList.h"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Larkspan {

// One save dictionary: text keys to loose values, with numbers and bools hidden behind a random
// offset, a last-update stamp, and the JSON text that the save files and the cloud copies carry.
// A caller's key K lives under "_"+K; the offset of a masked value under "__"+K; the stamp under
// SaveKeys::SAVE_DATA_LAST_UPDATE_TIME itself.
//
// A save read from text that is no JSON object is unreadable (CanDeserialize() false). Reads of an
// unreadable save give the caller's default; writes to it are refused with an error line, so it can
// never be turned into a half-empty save that overwrites the file it came from.
class SaveData {
public:
    static constexpr const char* TAG = "SaveData";

    // An empty, readable save.
    SaveData();
    // The save of a JSON text: an object gives its entries; any other JSON, or text that is no
    // JSON, gives an unreadable save (a reader failure is logged).
    explicit SaveData(std::string_view json);
    // An absent text gives an empty readable save.
    explicit SaveData(const std::optional<std::string>& json);

    bool CanDeserialize() const { return m_Raw.isMap(); }
    // The JSON text ("null" for an unreadable save).
    std::string Serialize() const;
    void SerializeTo(std::string& out) const;

    // Empties the save, stamp included; nothing for an unreadable save.
    void DeleteAll();
    // Removes "_"+K and "__"+K; true when "_"+K was there.
    bool DeleteKey(std::string_view key);
    // Adds every entry of saveData but its stamp. A key held by both saves throws
    // std::invalid_argument, leaving the entries added before it.
    void Merge(const SaveData& saveData, bool changeUpdatedTime);
    // Merge where saveData's entries replace those of the same name; never throws, never stamps.
    void MergeReplacing(const SaveData& saveData);
    void UpdateTimestamp();
    // Moves a key's value and offset into a new save (unstamped); the source is stamped.
    std::optional<SaveData> Extract(std::string_view key);
    bool HasKey(std::string_view key) const;

    bool GetBool(std::string_view key, bool defaultValue) const;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const;
    std::int64_t GetLong(std::string_view key, std::int64_t defaultValue) const;
    float GetFloat(std::string_view key, float defaultValue) const;
    double GetDouble(std::string_view key, double defaultValue) const;
    std::string GetString(std::string_view key, const std::string& defaultValue) const;
    // The stored value's text, or none when it is missing or null.
    std::optional<std::string> GetOptionalString(std::string_view key) const;
    engine::DateTime GetDateTime(std::string_view key, engine::DateTime defaultValue) const;

    void SetBool(std::string_view key, bool value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetLong(std::string_view key, std::int64_t value);
    void SetFloat(std::string_view key, float value);
    void SetDouble(std::string_view key, double value);
    void SetString(std::string_view key, std::string_view value);
    void SetString(std::string_view key, const char* value) { SetString(key, std::string_view(value)); }
    void SetString(std::string_view key, const std::string& value) { SetString(key, std::string_view(value)); }
    // An absent text is stored as null.
    void SetString(std::string_view key, const std::optional<std::string>& value);
    void SetDateTime(std::string_view key, engine::DateTime value);

    // The stamp; 1970-01-01 for a save never stamped (and, with an error line, for a stamp that
    // does not read).
    engine::DateTime LastUpdateTime() const;
    // Ignored while EnableLastUpdateTime is off.
    void SetLastUpdateTime(engine::DateTime value);
    bool EnableLastUpdateTime() const { return m_EnableLastUpdateTime; }
    void SetEnableLastUpdateTime(bool enable) { m_EnableLastUpdateTime = enable; }

    // Compares two saves entry by entry (masked values by what they read back); the stamp is left
    // out. With showDebugInfo the first difference goes to the engine log.
    bool CheckEqual(const SaveData* saveDataObj, bool showDebugInfo) const;

    // Collections, stored as one text value under the key (no offset).
    template <class T>
    std::vector<T> GetArray(std::string_view key, std::vector<T> defaultValue) const {
        return GetSequence<T>(key, std::move(defaultValue), "array");
    }
    template <class T>
    std::vector<T> GetList(std::string_view key, std::vector<T> defaultValue) const {
        return GetSequence<T>(key, std::move(defaultValue), "list");
    }
    template <class T1, class T2>
    std::map<T1, T2> GetDictionary(std::string_view key, std::map<T1, T2> defaultValue) const;
    template <class T>
    void SetArray(std::string_view key, const std::vector<T>& value) {
        SetString(key, std::string_view(SequenceText(value)));
    }
    template <class T>
    void SetList(std::string_view key, const std::vector<T>& value) {
        SetString(key, std::string_view(SequenceText(value)));
    }
    template <class T1, class T2>
    void SetDictionary(std::string_view key, const std::map<T1, T2>& value);

    // Serialisable containers and records: the object mapper's text under the key.
    template <engine::Record C>
    C GetMapped(std::string_view key, C defaultValue, const char* missingWord, const char* errorWord) const;
    template <engine::Record C>
    void SetMapped(std::string_view key, const C& value) {
        C copy = value;
        // A record's depth is bounded by its type, far within the writer's bound.
        SetString(key, std::string_view(engine::JsonMapper::toJson(copy).value()));
    }

    template <class T>
    SerializableArray<T> GetSerializableArray(std::string_view key, SerializableArray<T> defaultValue) const {
        return GetMapped(key, std::move(defaultValue), "serializable array", "serializable array");
    }
    template <class T>
    SerializableList<T> GetSerializableList(std::string_view key, SerializableList<T> defaultValue) const {
        // The error line says "list", as the lines of earlier builds do.
        return GetMapped(key, std::move(defaultValue), "serializable list", "list");
    }
    template <class T1, class T2>
    SerializableDictionary<T1, T2> GetSerializableDictionary(std::string_view key,
                                                             SerializableDictionary<T1, T2> defaultValue) const {
        return GetMapped(key, std::move(defaultValue), "serializable dictionary", "serializable dictionary");
    }
    template <class T>
    void SetSerializableArray(std::string_view key, const SerializableArray<T>& value) {
        SetMapped(key, value);
    }
    template <class T>
    void SetSerializableList(std::string_view key, const SerializableList<T>& value) {
        SetMapped(key, value);
    }
    template <class T1, class T2>
    void SetSerializableDictionary(std::string_view key, const SerializableDictionary<T1, T2>& value) {
        SetMapped(key, value);
    }

    // A save that reads as unreadable (a file that exists but could not be read).
    static SaveData Unreadable();

    // The entries (nullptr for an unreadable save).
    const engine::ValueMap* RawData() const { return m_Raw.ifMap(); }

    static std::string ValueKey(std::string_view key);
    static std::string OffsetKey(std::string_view key);

private:
    // Whether a missing key is worth a warning (a switch of the configuration asset).
    static bool WarnMissing();
    void WarnMissingKey(const char* what, std::string_view key) const;
    // Refuses writes to an unreadable save.
    engine::ValueMap* Writable(std::string_view key);
    void SetMasked(std::string_view key, engine::Value value, engine::Value offset);
    // The value and offset entries of a masked key, or false (with the log line and the default
    // left to the caller) when one is missing or of the wrong form.
    bool ReadMasked(std::string_view key, const char* kindWord, bool numbersOnly64, const engine::Value*& value,
                    const engine::Value*& offset) const;

    template <class T>
    std::vector<T> GetSequence(std::string_view key, std::vector<T> defaultValue, const char* word) const;
    template <class T>
    static std::string SequenceText(const std::vector<T>& value);
    template <class K>
    static std::string KeyText(const K& key);

    // Each entry's text as the last write made it, with the key and value it was made from. A save
    // of a few hundred entries is written whole several times a level with a few of them changed;
    // an entry whose key and value are as they were is not written again. Checked against the
    // entries at every write, so nothing that changes them has to tell it. Not copied with the
    // save; used on the thread that writes the save.
    class EntryTexts {
    public:
        EntryTexts() = default;
        EntryTexts(const EntryTexts&) {}
        EntryTexts& operator=(const EntryTexts&) { return *this; }
        // The map's text as the JSON writer makes it; false when an entry holds a list or a map,
        // which is left to the writer.
        bool Write(const engine::ValueMap& map, std::string& out);

    private:
        struct Kept {
            std::string key;
            engine::Value value;
            std::string text;
        };
        std::vector<Kept> m_Kept;
    };

    engine::Value m_Raw;
    bool m_EnableLastUpdateTime = true;
    mutable EntryTexts m_EntryTexts;
};

template <class T>
std::vector<T> SaveData::GetSequence(std::string_view key, std::vector<T> defaultValue, const char* word) const {
    if (!HasKey(key)) {
        WarnMissingKey((std::string("Get ") + word + " data failed! key=").c_str(), key);
        return defaultValue;
    }
    try {
        auto parsed = engine::Json::parse(GetString(key, ""));
        if (!parsed || !parsed->isList()) return defaultValue;
        return ParseApi::ConvertList<T>(parsed->asList());
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, std::string("Get ") + word + " data failed! key={0},error={1}", key, e.what());
        return defaultValue;
    }
}

template <class T1, class T2>
std::map<T1, T2> SaveData::GetDictionary(std::string_view key, std::map<T1, T2> defaultValue) const {
    if (!HasKey(key)) {
        WarnMissingKey("Get dictionary data failed! key=", key);
        return defaultValue;
    }
    try {
        auto parsed = engine::Json::parse(GetString(key, ""));
        if (!parsed || !parsed->isMap()) {
            WarnMissingKey("Get dictionary data failed! key=", key);
            return defaultValue;
        }
        std::map<T1, T2> result;
        for (const auto& [name, member] : parsed->asMap()) {
            T1 k = ParseApi::ParseObject<T1>(engine::Value(name));
            T2 v = ParseApi::ParseObject<T2>(member);
            if (!result.emplace(std::move(k), std::move(v)).second)
                throw ParseException(ParseException::Kind::Argument,
                                     "An item with the same key has already been added. Key: " + name);
        }
        return result;
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Get dictionary data failed! key={0},error={1}", key, e.what());
        return defaultValue;
    }
}

template <class T>
std::string SaveData::SequenceText(const std::vector<T>& value) {
    engine::ValueList list;
    list.reserve(value.size());
    for (const T& element : value) {
        T copy = element;
        if constexpr (std::is_enum_v<T>) {
            list.emplace_back(static_cast<std::int32_t>(copy));
        } else if constexpr (ParseApi::IsClass<T>() || ParseApi::IsStructure<T>()) {
            // Elements that are records go in as the mapper's text of each, as the save files
            // of earlier builds hold them.
            list.emplace_back(engine::Json::write(engine::JsonMapper::encode(copy)).value());
        } else {
            list.push_back(engine::JsonMapper::encode(copy));
        }
    }
    return engine::Json::write(engine::Value(std::move(list))).value();
}

template <class K>
std::string SaveData::KeyText(const K& key) {
    if constexpr (std::is_same_v<K, std::string>) {
        return key;
    } else if constexpr (std::is_same_v<K, bool>) {
        return engine::formatBool(key);
    } else if constexpr (std::is_same_v<K, float>) {
        return engine::formatGeneral(key);
    } else if constexpr (std::is_floating_point_v<K>) {
        return engine::formatGeneral(static_cast<double>(key));
    } else if constexpr (std::is_integral_v<K>) {
        return std::to_string(key);
    } else {
        K copy = key;
        return ParseApi::TextForm(engine::JsonMapper::encode(copy));
    }
}

template <class T1, class T2>
void SaveData::SetDictionary(std::string_view key, const std::map<T1, T2>& value) {
    engine::ValueMap map;
    for (const auto& [k, v] : value) {
        T2 copy = v;
        map.set(KeyText(k), engine::JsonMapper::encode(copy));
    }
    SetString(key, std::string_view(engine::Json::write(engine::Value(std::move(map))).value()));
}

template <engine::Record C>
C SaveData::GetMapped(std::string_view key, C defaultValue, const char* missingWord, const char* errorWord) const {
    if (!HasKey(key)) {
        WarnMissingKey((std::string("Get ") + missingWord + " data failed! key=").c_str(), key);
        return defaultValue;
    }
    try {
        auto read = engine::JsonMapper::fromJson<C>(GetString(key, ""));
        if (!read) throw ParseException(ParseException::Kind::Format, read.error());
        return std::move(read).value();
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, std::string("Get ") + errorWord + " data failed! key={0},error={1}", key,
                                e.what());
        return defaultValue;
    }
}

}  // namespace Larkspan
