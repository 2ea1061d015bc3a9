#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mantle/Interface/IReadJson.h"
#include "mantle/Interface/IWriteJson.h"

namespace Larkspan::Mantle {

// A version text (1.4.2, 2021.3.5f1, API-30) kept as given apart from trimming, with the
// integer parts read from it and an optional tag. Versions compare part by part; a "-pre"
// tag sorts below the same parts without it.
class SerialVersion : public IReadJson, public IWriteJson {
public:
    static const SerialVersion None;  // the single part 0 (text "0")
    static constexpr const char* SEPARATOR = ".";
    static constexpr std::string_view BASIC_CHARSET = ".0123456789v";
    static constexpr std::string_view TAG_DELIMS = " -+/abfrp";
    static constexpr std::string_view TRIM_CHARS = "vV-+ \t\n";

    SerialVersion() = default;
    SerialVersion(std::string_view version);  // NOLINT: converts from text as the platform did
    SerialVersion(const char* version) : SerialVersion(std::string_view(version ? version : "")) {}
    explicit SerialVersion(std::vector<int32_t> versionParts);
    // From the platform's four-number version record (negative build or revision: absent).
    static SerialVersion FromRuntimeVersion(int32_t major, int32_t minor, int32_t build = -1, int32_t revision = -1);
    static SerialVersion ExtractOSVersion(std::string_view from);

    int Length() const;
    int32_t operator[](int i) const { return i >= 0 && i < Length() ? m_Vers[static_cast<std::size_t>(i)] : 0; }
    int32_t Major() const { return (*this)[0]; }
    int32_t Minor() const { return (*this)[1]; }
    int32_t Patch() const { return (*this)[2]; }
    bool IsValid() const { return !m_String.empty() && !m_Vers.empty(); }
    bool IsNone() const { return m_String.empty() || m_String == "0"; }
    bool HasTag() const { return m_TagIndex > 0; }
    std::string Tag() const { return HasTag() ? m_String.substr(static_cast<std::size_t>(m_TagIndex)) : std::string(); }
    bool Contains(const std::string* substring) const {
        return substring != nullptr && m_String.find(*substring) != std::string::npos;
    }

    const std::string& ToString() const { return m_String; }
    std::string ToString(bool stripExtras) const;
    std::string ToSemverString(bool stripExtras = false) const;
    operator std::string() const { return m_String; }  // NOLINT

    int CompareTo(const SerialVersion* other) const { return other == nullptr ? 1 : DeepCompareTo(*other, false); }
    int DeepCompareTo(const SerialVersion& other, bool ignoreTag = false) const;
    bool Equals(const SerialVersion* other) const;
    bool DeepEquals(const SerialVersion& other, bool ignoreTag = false) const;
    int32_t GetHashCode() const;

    // The operators with a missing side (null), which sorts below every version.
    static bool Eq(const SerialVersion* a, const SerialVersion* b);
    static bool Lt(const SerialVersion* a, const SerialVersion* b);
    static bool Le(const SerialVersion* a, const SerialVersion* b);
    static bool Gt(const SerialVersion* a, const SerialVersion* b) { return Lt(b, a); }
    static bool Ge(const SerialVersion* a, const SerialVersion* b) { return Le(b, a); }
    friend bool operator==(const SerialVersion& a, const SerialVersion& b) { return Eq(&a, &b); }
    friend bool operator!=(const SerialVersion& a, const SerialVersion& b) { return !Eq(&a, &b); }
    friend bool operator<(const SerialVersion& a, const SerialVersion& b) { return Lt(&a, &b); }
    friend bool operator<=(const SerialVersion& a, const SerialVersion& b) { return Le(&a, &b); }
    friend bool operator>(const SerialVersion& a, const SerialVersion& b) { return Gt(&a, &b); }
    friend bool operator>=(const SerialVersion& a, const SerialVersion& b) { return Ge(&a, &b); }

    // The engine's serialisation notifications: after loading, the text is parsed again.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() { Parse(m_String); }

    bool ReadJson(const JsonValue& json) override;
    std::string WriteJson(bool pretty) const override;

    // The text split into (piece, index) pairs; the count of pairs.
    int SplitParts(std::vector<std::pair<std::string, int>>& parts) const;

    const std::vector<int32_t>& RawParts() const { return m_Vers; }

private:
    void Parse(std::string_view text);
    std::string TagWithDelimiter() const {
        return HasTag() ? m_String.substr(static_cast<std::size_t>(m_TagIndex - 1)) : std::string();
    }

    std::string m_String;
    std::vector<int32_t> m_Vers;
    int m_TagIndex = -1;
};

}  // namespace Larkspan::Mantle
