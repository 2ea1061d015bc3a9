#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Larkspan {

// The form fields of a request, kept in the order the caller added them (the order they are
// posted in). Names are unique: Add refuses a name that is already there.
class FormFields {
public:
    using Entry = std::pair<std::string, std::string>;

    FormFields() = default;
    FormFields(std::initializer_list<Entry> entries) {
        for (const auto& e : entries) Add(e.first, e.second);
    }

    // Throws std::invalid_argument when the name is already present.
    void Add(std::string name, std::string value) {
        if (ContainsKey(name)) throw std::invalid_argument("An item with the same key has already been added. Key: " + name);
        m_Entries.emplace_back(std::move(name), std::move(value));
    }
    // Adds or replaces in place.
    void Set(const std::string& name, std::string value) {
        for (auto& e : m_Entries)
            if (e.first == name) {
                e.second = std::move(value);
                return;
            }
        m_Entries.emplace_back(name, std::move(value));
    }
    bool ContainsKey(const std::string& name) const {
        for (const auto& e : m_Entries)
            if (e.first == name) return true;
        return false;
    }
    // The value under name, "" when missing.
    std::string Get(const std::string& name) const {
        for (const auto& e : m_Entries)
            if (e.first == name) return e.second;
        return "";
    }
    bool Remove(const std::string& name) {
        for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
            if (it->first == name) {
                m_Entries.erase(it);
                return true;
            }
        return false;
    }
    std::size_t Count() const { return m_Entries.size(); }
    std::vector<Entry>::const_iterator begin() const { return m_Entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_Entries.end(); }
    const std::vector<Entry>& Entries() const { return m_Entries; }

    friend bool operator==(const FormFields& a, const FormFields& b) { return a.m_Entries == b.m_Entries; }

private:
    std::vector<Entry> m_Entries;
};

}  // namespace Larkspan
