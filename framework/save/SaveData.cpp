/*
 * Keeps one save as a JSON map and hides its numbers: a masked setter stores the number plus a
 * random offset in one entry and the offset in another, and the getter subtracts them. Setters
 * pass through Writable, then store and restamp; masked getters pass through ReadMasked, which
 * checks both entries before any arithmetic. An unreadable save is one whose m_Raw holds no map,
 * so a null ifMap() is the test for it throughout. Serialize reuses entry texts from its last run,
 * and CheckEqual compares what the getters read back, since equal saves can carry different
 * offsets.
 */
#include "framework/save/SaveData.h"

#include "engine/log/Log.h"
#include "engine/random/Random.h"
#include "framework/core/GlobalContext.h"
#include "framework/save/SaveKeys.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace Larkspan {

namespace {

using engine::Value;
using engine::ValueKind;
using engine::ValueMap;

// Stored plain, without prefix or offset, so code that walks whole maps has to leave it out by
// name, as both merges and CheckEqual do.
constexpr std::string_view STAMP_KEY = SaveKeys::SAVE_DATA_LAST_UPDATE_TIME;

// Offsets come from 1..9998, or -9998..-1 when a positive one could push the value past its
// type's maximum. Readers use only the difference, so the range is ours to keep.
// "__" + the key in one buffer reused by every lookup, so that a read or an update of an entry
// copies no key (a frame may read or set a thousand of them); from its second character on it
// is "_" + the key. Valid until the next call.
std::string_view PrefixedKeys(std::string_view key) {
    // One buffer per thread, so lookups on different threads do not overwrite each other's key.
    static thread_local std::string prefixed;
    prefixed.assign("__");
    prefixed += key;
    return prefixed;
}
// For key "gold" the buffer holds "__gold" and this view is "_gold". Both views share the buffer,
// so the next PrefixedKeys call ends them together.
std::string_view ValueKeyOf(std::string_view prefixed) { return prefixed.substr(1); }

// The upper bound is exclusive in both calls. Zero lies outside both ranges, so a masked integer
// is never stored as its real value.
std::int64_t PositiveOffset() { return engine::Random::range(1, 9999); }
std::int64_t NegativeOffset() { return engine::Random::range(-9998, 0); }

// The dereference relies on 1970-01-01 being a valid date, for which fromParts has a result.
engine::DateTime NeverStamped() { return *engine::DateTime::fromParts(1970, 1, 1); }

std::string FormText(const Value& v, const char* wanted) {
    return std::string("the stored ") + engine::kindName(v.kind()) + " is not " + wanted;
}

}  // namespace

SaveData::SaveData() : m_Raw(ValueMap()) {}

// Starts from an empty readable save and swaps its map for a default Value, which is no map; from
// then on ifMap() gives null.
SaveData SaveData::Unreadable() {
    SaveData save;
    save.m_Raw = Value();
    return save;
}

// Delegates to the default constructor first, so an absent text leaves an empty map in place,
// while a present one replaces the whole object.
SaveData::SaveData(const std::optional<std::string>& json) : SaveData() {
    if (json) *this = SaveData(std::string_view(*json));
}

// m_Raw starts as a default Value and becomes a map only when the text parses to an object. A
// parse error is logged; valid JSON of another kind, such as a list, leaves the save unreadable
// without a log line.
SaveData::SaveData(std::string_view json) {
    auto parsed = engine::Json::parse(json);
    if (!parsed) {
        LsDebug::LogError(TAG, "Save data failed! error=" + parsed.error());
        return;
    }
    if (parsed->isMap()) m_Raw = std::move(parsed).value();
}

// Returns an owned string, for callers that need the key to outlive the shared buffer of
// PrefixedKeys; OffsetKey does the same for the offset entry.
std::string SaveData::ValueKey(std::string_view key) {
    std::string k;
    k.reserve(key.size() + 1);
    k += '_';
    k += key;
    return k;
}

std::string SaveData::OffsetKey(std::string_view key) {
    std::string k;
    k.reserve(key.size() + 2);
    k += "__";
    k += key;
    return k;
}

// The tree is a document the reader took (within its depth bound) with texts set into it, so the
// writer's depth bound cannot fail it; value() would throw if it ever did.
std::string SaveData::Serialize() const {
    // The entry cache handles flat maps. An unreadable save, or a map with a nested list or map,
    // falls through to the general writer, which builds the whole text itself.
    std::string out;
    if (const ValueMap* map = m_Raw.ifMap(); map && m_EntryTexts.Write(*map, out)) return out;
    return engine::Json::write(m_Raw).value();
}

namespace {

// Whether two values write as the same text: the same kind and content, a double to the bit
// (0 and -0 compare equal but write apart).
bool WritesAlike(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        // Comparing bits also lets a NaN match itself, which == would not, so an unchanged NaN is
        // not taken for a change.
        case ValueKind::Double: return std::bit_cast<std::uint64_t>(a.asDouble()) == std::bit_cast<std::uint64_t>(b.asDouble());
        case ValueKind::Text: return a.asText() == b.asText();
        default: return a == b;
    }
}

}  // namespace

// Slots are matched to entries by position, then checked by key and value. An entry that has moved
// to another position is therefore written again, which costs time but cannot give a stale text.
bool SaveData::EntryTexts::Write(const ValueMap& map, std::string& out) {
    const auto& entries = map.entries();
    m_Kept.resize(entries.size());
    // Two braces plus one comma per entry, one more than a filled map needs: three entries reserve
    // 5 characters for punctuation and use 4.
    std::size_t length = 2 + entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, value] = entries[i];
        // Leaving halfway is harmless: out is still untouched, and the slots refreshed so far
        // match their entries.
        if (value.isList() || value.isMap()) return false;
        Kept& kept = m_Kept[i];
        // A new slot has no text yet, so the empty check forces a first write even if its blank
        // key and default value happen to match the entry.
        if (kept.text.empty() || kept.key != key || !WritesAlike(kept.value, value)) {
            kept.key = key;
            kept.value = value;
            // The key goes through the JSON writer as a text value, which gives it its quotes and
            // escapes.
            kept.text = engine::Json::write(Value(std::string_view(key))).value();
            kept.text += ':';
            kept.text += engine::Json::write(value).value();
        }
        length += kept.text.size();
    }
    out.clear();
    out.reserve(length);
    out += '{';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        out += m_Kept[i].text;
    }
    out += '}';
    return true;
}

// Writes the whole tree through the general writer and leaves the kept entry texts alone. Unlike
// Serialize, it turns a writer failure into its own exception.
void SaveData::SerializeTo(std::string& out) const {
    if (!engine::Json::writeTo(out, m_Raw)) throw std::runtime_error("save data nested too deeply to write");
}

void SaveData::DeleteAll() {
    if (ValueMap* map = m_Raw.ifMap()) map->clear();
}

// The result speaks for the value entry alone: a leftover offset is removed too but does not make
// it true. Deleting does not move the stamp.
bool SaveData::DeleteKey(std::string_view key) {
    ValueMap* map = m_Raw.ifMap();
    if (!map) return false;
    bool had = map->erase(ValueKey(key));
    map->erase(OffsetKey(key));
    return had;
}

void SaveData::Merge(const SaveData& saveData, bool changeUpdatedTime) {
    ValueMap* map = m_Raw.ifMap();
    if (!map) return;
    const ValueMap* source = saveData.RawData();
    if (!source) {
        LsDebug::LogError(TAG, "Merge failed! error=the merged save is unreadable");
        return;
    }
    for (const auto& [key, value] : *source) {
        if (key == STAMP_KEY) continue;
        // Checked before each set, so an entry already in this save is never overwritten. A clash
        // also skips the stamping below, even when changeUpdatedTime is set.
        if (map->contains(key))
            throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
        map->set(key, value);
    }
    if (changeUpdatedTime) UpdateTimestamp();
}

void SaveData::MergeReplacing(const SaveData& saveData) {
    ValueMap* map = m_Raw.ifMap();
    const ValueMap* source = saveData.RawData();
    if (!map || !source) return;
    for (const auto& [key, value] : *source)
        if (key != STAMP_KEY) map->set(key, value);
}

void SaveData::UpdateTimestamp() { SetLastUpdateTime(engine::DateTime::now()); }

// Returns none, with nothing changed or stamped, when the save is unreadable or has no value entry
// for the key.
std::optional<SaveData> SaveData::Extract(std::string_view key) {
    ValueMap* map = m_Raw.ifMap();
    if (!map) return std::nullopt;
    std::string valueKey = ValueKey(key);
    Value* value = map->find(valueKey);
    if (!value) return std::nullopt;
    SaveData extracted;
    ValueMap& target = *extracted.m_Raw.ifMap();
    // The contents are moved out while value still points into the map; the erases have to come
    // after both moves.
    target.set(valueKey, std::move(*value));
    std::string offsetKey = OffsetKey(key);
    // Texts and collections have no offset entry, so its absence is normal here.
    if (Value* offset = map->find(offsetKey)) target.set(offsetKey, std::move(*offset));
    map->erase(valueKey);
    map->erase(offsetKey);
    UpdateTimestamp();
    return extracted;
}

// Looks at the value entry alone; a masked getter can still fall back to its default when the
// offset is missing.
bool SaveData::HasKey(std::string_view key) const {
    const ValueMap* map = m_Raw.ifMap();
    return map && map->contains(ValueKeyOf(PrefixedKeys(key)));
}

bool SaveData::WarnMissing() { return GlobalContext::Environment().saveKeyNotFoundWarning; }

void SaveData::WarnMissingKey(const char* what, std::string_view key) const {
    if (WarnMissing()) LsDebug::LogWarning(TAG, std::string(what) + std::string(key));
}

// On success both pointers refer to entries inside the map and hold only until the map changes. On
// failure they may be null or point to a value of the wrong kind, so callers must not read them.
bool SaveData::ReadMasked(std::string_view key, const char* kindWord, bool numbersOnly64, const Value*& value,
                          const Value*& offset) const {
    const ValueMap* map = m_Raw.ifMap();
    const std::string_view offsetKey = PrefixedKeys(key);
    value = map ? map->find(ValueKeyOf(offsetKey)) : nullptr;
    offset = map ? map->find(offsetKey) : nullptr;
    if (!value || !offset) {
        // The temporary string lives until the call returns, so the c_str() pointer stays valid
        // inside WarnMissingKey.
        WarnMissingKey((std::string("Get ") + kindWord + " data failed! key=").c_str(), key);
        return false;
    }
    // Bool, int and long insist on integers for both entries; float and double take any number, so
    // an integer value beside a double offset still reads.
    auto accepted = [&](const Value& v) { return numbersOnly64 ? v.isInt() : v.isNumber(); };
    const char* wanted = numbersOnly64 ? "a 64-bit integer" : "a number";
    // The value is tested first, so when both entries are wrong the log line describes the value.
    const Value* wrong = !accepted(*value) ? value : !accepted(*offset) ? offset : nullptr;
    if (wrong) {
        LsDebug::LogErrorFormat(TAG, std::string("Parse ") + kindWord + " data failed! key={0},error={1}", key,
                                FormText(*wrong, wanted));
        return false;
    }
    return true;
}

bool SaveData::GetBool(std::string_view key, bool defaultValue) const {
    const Value *v, *o;
    if (!ReadMasked(key, "bool", true, v, o)) return defaultValue;
    // True is stored as offset + 1 and false as the offset itself: with offset 17, 18 reads true
    // and 17 reads false.
    return v->asInt() > o->asInt();
}

std::int32_t SaveData::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const Value *v, *o;
    if (!ReadMasked(key, "int", true, v, o)) return defaultValue;
    // The low 32 bits of the 64-bit difference, as the stored sum was made in 64 bits.
    std::uint64_t diff = static_cast<std::uint64_t>(v->asInt()) - static_cast<std::uint64_t>(o->asInt());
    // A long read as an int keeps its low half: 4294967301, which is 2^32 + 5, comes back as 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(diff));
}

std::int64_t SaveData::GetLong(std::string_view key, std::int64_t defaultValue) const {
    const Value *v, *o;
    if (!ReadMasked(key, "long", true, v, o)) return defaultValue;
    // Subtracting as unsigned wraps instead of overflowing, which would be undefined for signed
    // numbers if a loaded file held extreme values.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v->asInt()) - static_cast<std::uint64_t>(o->asInt()));
}

float SaveData::GetFloat(std::string_view key, float defaultValue) const {
    const Value *v, *o;
    if (!ReadMasked(key, "float", false, v, o)) return defaultValue;
    // The subtraction runs in double and is narrowed last, so the offset does not eat into the
    // float's own digits.
    return static_cast<float>(v->asNumber() - o->asNumber());
}

double SaveData::GetDouble(std::string_view key, double defaultValue) const {
    const Value *v, *o;
    if (!ReadMasked(key, "double", false, v, o)) return defaultValue;
    return v->asNumber() - o->asNumber();
}

// Missing and null give the same result, and neither is logged, unlike in GetString.
std::optional<std::string> SaveData::GetOptionalString(std::string_view key) const {
    const ValueMap* map = m_Raw.ifMap();
    const Value* v = map ? map->find(ValueKeyOf(PrefixedKeys(key))) : nullptr;
    if (!v || v->isNone()) return std::nullopt;
    if (const std::string* text = v->ifText()) return *text;
    return ParseApi::TextForm(*v);
}

std::string SaveData::GetString(std::string_view key, const std::string& defaultValue) const {
    const ValueMap* map = m_Raw.ifMap();
    const Value* v = map ? map->find(ValueKeyOf(PrefixedKeys(key))) : nullptr;
    if (!v) {
        WarnMissingKey("Get string data failed! key=", key);
        return defaultValue;
    }
    if (v->isNone()) {
        LsDebug::LogErrorFormat(TAG, "Parse string data failed! key={0},error={1}", key,
                                "the stored value is null");
        return defaultValue;
    }
    // No offset is subtracted here: an int 7 masked with 42 is stored as 49, and 49 is what its
    // text form shows.
    if (const std::string* text = v->ifText()) return *text;
    try {
        return ParseApi::TextForm(*v);
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Parse string data failed! key={0},error={1}", key, e.what());
        return defaultValue;
    }
}

engine::DateTime SaveData::GetDateTime(std::string_view key, engine::DateTime defaultValue) const {
    // A missing or malformed entry yields the default's own ticks, which pass the range check, so
    // that default comes back with kind Unspecified. Only the damaged-ticks branch returns
    // defaultValue unchanged.
    std::int64_t ticks = GetLong(key, defaultValue.ticks());
    if (ticks < 0 || ticks > engine::DateTime::MaxTicks) {
        // A damaged stamp is no date: the caller's default, and said so.
        LsDebug::LogErrorFormat(TAG, "Get date failed! key={0},error=the stored ticks {1} are no date", key, ticks);
        return defaultValue;
    }
    return engine::DateTime(ticks, engine::DateTimeKind::Unspecified);
}

ValueMap* SaveData::Writable(std::string_view key) {
    ValueMap* map = m_Raw.ifMap();
    if (!map) LsDebug::LogError(TAG, "Set data failed! key=" + std::string(key) + ",error=the save is unreadable");
    return map;
}

// Replaces both entries together, since a new value beside an old offset would read back as a
// different number. The prefixed views stay valid up to the last set because nothing in between
// calls PrefixedKeys.
void SaveData::SetMasked(std::string_view key, Value value, Value offset) {
    ValueMap* map = Writable(key);
    if (!map) return;
    // The keys are copied only when an entry is new.
    const std::string_view offsetKey = PrefixedKeys(key);
    const std::string_view valueKey = ValueKeyOf(offsetKey);
    if (Value* v = map->find(valueKey)) {
        *v = std::move(value);
    } else {
        map->set(std::string(valueKey), std::move(value));
    }
    if (Value* o = map->find(offsetKey)) {
        *o = std::move(offset);
    } else {
        map->set(std::string(offsetKey), std::move(offset));
    }
    UpdateTimestamp();
}

void SaveData::SetBool(std::string_view key, bool value) {
    std::int64_t r = PositiveOffset();
    // Setting true with offset 17 stores 18 and 17.
    SetMasked(key, Value(r + (value ? 1 : 0)), Value(r));
}

void SaveData::SetInt(std::string_view key, std::int32_t value) {
    // Keeps the sum within 32 bits: up to 2147473647 a positive offset adds at most 9998, giving
    // 2147483645, while anything larger is moved down instead.
    std::int64_t r = value <= std::numeric_limits<std::int32_t>::max() - 10000 ? PositiveOffset() : NegativeOffset();
    SetMasked(key, Value(static_cast<std::int64_t>(value) + r), Value(r));
}

void SaveData::SetLong(std::string_view key, std::int64_t value) {
    // Here the choice prevents real overflow, as the sum is made in 64 bits. Negative values take
    // a positive offset, so they move towards zero and cannot underflow.
    std::int64_t r = value <= std::numeric_limits<std::int64_t>::max() - 10000 ? PositiveOffset() : NegativeOffset();
    SetMasked(key, Value(value + r), Value(r));
}

void SaveData::SetFloat(std::string_view key, float value) {
    // The largest finite float already equals its maximum minus 9999 in float precision; NaN
    // fails the comparison and takes a negative offset too.
    std::int64_t r = value < std::numeric_limits<float>::max() ? PositiveOffset() : NegativeOffset();
    double offset = static_cast<double>(r);
    // The offset is stored as a double too, so value and offset are of the same kind.
    SetMasked(key, Value(static_cast<double>(value) + offset), Value(offset));
}

void SaveData::SetDouble(std::string_view key, double value) {
    std::int64_t r = value < std::numeric_limits<double>::max() ? PositiveOffset() : NegativeOffset();
    double offset = static_cast<double>(r);
    // The sum is rounded to a double, so a read returns the value to the precision left at the
    // sum's size: near 9000 the steps are about 1.8e-12.
    SetMasked(key, Value(value + offset), Value(offset));
}

// Stores the text as it is, with no offset entry, and restamps the save. SequenceText,
// dictionaries and mapped records all end up here.
void SaveData::SetString(std::string_view key, std::string_view value) {
    ValueMap* map = Writable(key);
    if (!map) return;
    const std::string_view valueKey = ValueKeyOf(PrefixedKeys(key));
    if (Value* v = map->find(valueKey)) {
        *v = Value(value);
    } else {
        map->set(std::string(valueKey), Value(value));
    }
    UpdateTimestamp();
}

void SaveData::SetString(std::string_view key, const std::optional<std::string>& value) {
    if (value) return SetString(key, std::string_view(*value));
    ValueMap* map = Writable(key);
    if (!map) return;
    // The entry exists but holds null: HasKey says true, GetOptionalString gives none, and
    // GetString logs an error and returns its default.
    map->set(ValueKey(key), Value::null());
    UpdateTimestamp();
}

// Only the ticks are kept; the date's kind is lost, which is why GetDateTime returns Unspecified.
void SaveData::SetDateTime(std::string_view key, engine::DateTime value) { SetLong(key, value.ticks()); }

engine::DateTime SaveData::LastUpdateTime() const {
    try {
        const ValueMap* map = m_Raw.ifMap();
        if (!map) throw std::runtime_error("the save is unreadable");
        const Value* stamp = map->find(STAMP_KEY);
        // Never having been stamped is an ordinary state, so this path logs nothing. The throws
        // around it are caught below and end in the same date with an error line.
        if (!stamp) return NeverStamped();
        std::int64_t ticks = ParseApi::ParseObject<std::int64_t>(*stamp);
        if (ticks < 0 || ticks > engine::DateTime::MaxTicks)
            throw std::out_of_range("Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
        return engine::DateTime(ticks, engine::DateTimeKind::Unspecified);
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Parse last update time failed, error = {0}", e.what());
        return NeverStamped();
    }
}

void SaveData::SetLastUpdateTime(engine::DateTime value) {
    // The setters stamp through here, so turning the switch off lets them change entries while the
    // old stamp stays.
    if (!m_EnableLastUpdateTime) return;
    ValueMap* map = m_Raw.ifMap();
    if (!map) return;
    if (Value* stamp = map->find(STAMP_KEY)) {
        *stamp = Value(value.ticks());
    } else {
        map->set(std::string(STAMP_KEY), Value(value.ticks()));
    }
}

bool SaveData::CheckEqual(const SaveData* saveDataObj, bool showDebugInfo) const {
    const ValueMap* first = RawData();
    const ValueMap* second = saveDataObj ? saveDataObj->RawData() : nullptr;
    if (!first || !second) {
        if (showDebugInfo)
            engine::Log::info("[SaveDataHelper] rawData1=" + Serialize() +
                              ",saveDataObj=" + (saveDataObj ? saveDataObj->Serialize() : std::string("null")));
        return false;
    }
    try {
        // Works on copies, because the stamps and each compared pair are erased along the way; the
        // getters below still read the untouched originals.
        ValueMap copy1 = *first;
        ValueMap copy2 = *second;
        copy1.erase(STAMP_KEY);
        copy2.erase(STAMP_KEY);
        // Comes after the stamps are gone, so a stamped and an unstamped save can be equal. It
        // also catches extra entries in the second save, as the loop below walks only the first
        // one's offsets.
        if (copy1.size() != copy2.size()) {
            if (showDebugInfo)
                engine::Log::info("[SaveDataHelper] rawData1.Count=" + std::to_string(copy1.size()) +
                                  ",rawData2.Count=" + std::to_string(copy2.size()));
            return false;
        }
        // The offset keys are gathered beforehand because the loop erases from copy1, which must
        // not happen while iterating over it.
        std::vector<std::string> keys;
        for (const auto& entry : copy1)
            if (entry.first.starts_with("__")) keys.push_back(entry.first);
        auto entryOf = [](const ValueMap& map, const std::string& k) -> const Value& {
            const Value* v = map.find(k);
            // An entry present in only one save ends up here. The catch below turns it into false
            // with an error line, whatever showDebugInfo says.
            if (!v) throw std::out_of_range("The given key '" + k + "' was not present in the dictionary.");
            return *v;
        };
        for (const std::string& offsetKey : keys) {
            std::string key = offsetKey.substr(2);
            std::string valueKey = ValueKey(key);
            const Value& offset1 = entryOf(copy1, offsetKey);
            if (offset1.isNone()) throw std::invalid_argument("the offset of '" + key + "' is absent");
            ValueKind kind = offset1.kind();
            // Offsets of kinds outside the conversion table say nothing about the value.
            if (kind != ValueKind::Bool && kind != ValueKind::Int && kind != ValueKind::Double) continue;
            const Value& value1 = entryOf(copy1, valueKey);
            const Value& value2 = entryOf(copy2, valueKey);
            const Value& offset2 = entryOf(copy2, offsetKey);
            bool equal = true;
            std::string detail;
            // When a value and its offset differ in kind, the pair is compared through GetFloat,
            // which accepts any mix of numbers but only tells values apart to float precision.
            if (value1.kind() != offset1.kind() || value2.kind() != offset2.kind()) {
                float a = GetFloat(key, 0), b = saveDataObj->GetFloat(key, 0);
                equal = a == b;
                detail = ",float1=" + engine::formatGeneral(a) + ",float2=" + engine::formatGeneral(b);
            } else if (kind == ValueKind::Bool) {
                bool a = GetBool(key, false), b = saveDataObj->GetBool(key, false);
                equal = a == b;
                detail = ",bool1=" + engine::formatBool(a) + ",bool2=" + engine::formatBool(b);
            } else if (kind == ValueKind::Int) {
                // Entries 49 and 42 in one save equal 12 and 5 in the other, as both read back as
                // 7.
                std::int64_t a = GetLong(key, 0), b = saveDataObj->GetLong(key, 0);
                equal = a == b;
                detail = ",long1=" + std::to_string(a) + ",long2=" + std::to_string(b);
            } else {
                double a = GetDouble(key, 0), b = saveDataObj->GetDouble(key, 0);
                equal = a == b;
                detail = ",double1=" + engine::formatGeneral(a) + ",double2=" + engine::formatGeneral(b);
            }
            if (!equal) {
                if (showDebugInfo) engine::Log::info("[SaveDataHelper] key=" + key + detail);
                return false;
            }
            // Pairs found equal are taken out, so their differing offsets cannot spoil the text
            // comparison that follows.
            copy1.erase(valueKey);
            copy1.erase(offsetKey);
            copy2.erase(valueKey);
            copy2.erase(offsetKey);
        }
        // What remains is texts, nulls and entries without a numeric offset, compared by their
        // written JSON.
        std::string text1 = engine::Json::write(Value(copy1)).value();
        std::string text2 = engine::Json::write(Value(copy2)).value();
        if (text1 != text2) {
            if (showDebugInfo) engine::Log::info("[SaveDataHelper] Serialize1=" + text1 + ",Serialize2=" + text2);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        engine::Log::error(std::string("[SaveDataHelper] CheckEqual failed: ") + e.what());
        return false;
    }
}

}  // namespace Larkspan
