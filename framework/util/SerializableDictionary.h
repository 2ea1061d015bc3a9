#pragma once

#include "engine/value/Record.h"
#include "framework/util/ParseApi.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace Larkspan {

// A map the JSON mapper can store as {"keys": [...], "values": [...]}: values[i] belongs to
// keys[i]. The lists are refreshed just before a write; the map is rebuilt right after a read.
template <class TKey, class TValue>
class SerializableDictionary : public std::map<TKey, TValue> {
public:
    SerializableDictionary() = default;
    explicit SerializableDictionary(const std::map<TKey, TValue>& dictionary) : std::map<TKey, TValue>(dictionary) {}
    // Empty; a negative capacity is refused.
    explicit SerializableDictionary(int capacity) {
        if (capacity < 0) throw std::invalid_argument("capacity must not be negative");
    }

    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        for (const auto& [key, value] : *this) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    // A repeated key (argument failure) or too few values (index failure) ends the rebuild with the
    // entries added so far; surplus values are ignored.
    void OnAfterDeserialize() {
        this->clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i >= values.size())
                throw ParseException(ParseException::Kind::Index, "index was out of range of the values list");
            if (!this->emplace(keys[i], values[i]).second)
                throw ParseException(ParseException::Kind::Argument, "an item with the same key has already been added");
        }
    }

    LS_RECORD(SerializableDictionary,
              LS_FIELD_MARKED(keys, engine::FieldMark::NonPublic | engine::FieldMark::SerializeField),
              LS_FIELD_MARKED(values, engine::FieldMark::NonPublic | engine::FieldMark::SerializeField))

private:
    std::vector<TKey> keys;
    std::vector<TValue> values;
};

}  // namespace Larkspan
