#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

// OpenGL objects made from engine data (meshes, textures) and kept while the data lives. An
// entry is made again when its data's version moves on, and freed once nobody holds the data.
// `Made` is a plain struct of object names; `Traits` has static `upload(const Source&, Made&)`
// (first upload and every later one) and `release(Made&)`.
template <class Source, class Made, class Traits>
class GlCache {
public:
    GlCache() = default;
    ~GlCache() { clear(); }
    GlCache(const GlCache&) = delete;
    GlCache& operator=(const GlCache&) = delete;

    const Made& get(const std::shared_ptr<Source>& source) {
        Entry& e = m_Entries[source.get()];
        // Same address, other data: the old one went away and a new one took its place.
        if (e.source.lock() != source) {
            if (e.uploaded) Traits::release(e.made);
            e = Entry{source, 0, Made{}, false};
        }
        if (!e.uploaded || e.version != source->version()) {
            Traits::upload(*source, e.made);
            e.version = source->version();
            e.uploaded = true;
        }
        return e.made;
    }

    // Frees the objects of data nobody holds any more.
    void sweep() {
        for (auto it = m_Entries.begin(); it != m_Entries.end();) {
            if (!it->second.source.expired()) {
                ++it;
                continue;
            }
            if (it->second.uploaded) Traits::release(it->second.made);
            it = m_Entries.erase(it);
        }
    }

    void clear() {
        for (auto& [key, e] : m_Entries)
            if (e.uploaded) Traits::release(e.made);
        m_Entries.clear();
    }

    size_t size() const { return m_Entries.size(); }

private:
    struct Entry {
        std::weak_ptr<Source> source;
        uint64_t version = 0;
        Made made{};
        bool uploaded = false;
    };
    std::unordered_map<const Source*, Entry> m_Entries;
};

}  // namespace engine
