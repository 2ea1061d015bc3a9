#pragma once

#include "engine/value/Record.h"

#include <stdexcept>
#include <vector>

namespace Larkspan {

// A list the JSON mapper can store: the working content is the list itself; the serialised field
// "list" is refreshed just before a write and the content rebuilt from it right after a read.
template <class T>
class SerializableList : public std::vector<T> {
public:
    SerializableList() = default;
    explicit SerializableList(const std::vector<T>& collection) : std::vector<T>(collection) {}
    // Empty, with room reserved; a negative capacity is refused.
    explicit SerializableList(int capacity) {
        if (capacity < 0) throw std::invalid_argument("capacity must not be negative");
        this->reserve(static_cast<std::size_t>(capacity));
    }

    void OnBeforeSerialize() { list = std::vector<T>(this->begin(), this->end()); }
    void OnAfterDeserialize() {
        this->clear();
        this->insert(this->end(), list.begin(), list.end());
    }

    LS_RECORD(SerializableList, LS_FIELD_MARKED(list, engine::FieldMark::NonPublic | engine::FieldMark::SerializeField))

private:
    std::vector<T> list;
};

}  // namespace Larkspan
