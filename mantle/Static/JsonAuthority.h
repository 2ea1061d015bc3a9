#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mantle/Abstract/TextReader.h"
#include "mantle/Abstract/TextWriter.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Runtime/StringStream.h"
#include "mantle/Types/JsonProvider.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// The JSON facade the rest of the system calls: the process's JSON settings (provider,
// pretty print, the reader's container factories, the writer's white list of engine-object
// types) and writing, reading, path look-up and CSV, routed to the active provider.
class JsonAuthority {
public:
    using ObjMaker = std::function<JsonObjectPtr(int capacity)>;
    using ArrMaker = std::function<JsonArrayPtr(int capacity)>;

    static constexpr JsonProvider DefaultProvider = JsonProvider::MiniJson;
    static constexpr bool HARD_BAN_DEPRECATIONS = false;

    static JsonProvider Provider();
    static void Provider(JsonProvider provider);
    static bool PrettyPrint();
    static void PrettyPrint(bool pretty);
    static std::vector<const Type*>& s_WhiteObjectTypes();
    static const ObjMaker& JsonObjMaker();
    static const ArrMaker& JsonArrMaker();
    static JsonObjectPtr DefaultObjMaker(int capacity);
    static JsonArrayPtr DefaultArrMaker(int capacity);

    // Changes settings for the span of a block; disposal (or destruction) puts them back.
    // Scopes nest and must be disposed in reverse order of making.
    class Scope {
    public:
        Scope() = default;  // does nothing on disposal
        Scope(JsonProvider provider, bool prettyPrint, ObjMaker objMaker = nullptr, ArrMaker arrMaker = nullptr);
        Scope(ObjMaker objMaker, ArrMaker arrMaker);
        explicit Scope(bool prettyPrint);
        explicit Scope(JsonProvider provider);
        explicit Scope(const std::vector<const Type*>& allowEngineTypes);
        ~Scope() { Dispose(); }
        Scope(Scope&& other) noexcept;
        Scope& operator=(Scope&& other) noexcept;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        void Dispose();

    private:
        void Make(JsonProvider provider, bool prettyPrint, ObjMaker objMaker, ArrMaker arrMaker);

        bool m_Disposable = false;
        JsonProvider m_Provider = JsonProvider::None;
        bool m_WasPretty = false;
        ObjMaker m_ObjMaker;
        ArrMaker m_ArrMaker;
        int m_NumWhiteTypes = 0;
    };

    // True when the provider is now active; NewtonsoftJson is refused.
    static bool TrySetProvider(JsonProvider provider);

    // --- writing ------------------------------------------------------------------------
    static std::string Write(const JsonValue& data);
    template <class T>
    static std::string Write(const T& data) {
        return WriteTyped(TypeOf<T>(), &data);
    }
    static std::string WriteTyped(const Type* type, const void* data);
    // Writes to the writer (which is closed afterwards) and returns it.
    static TextWriter& Write(const JsonValue& data, TextWriter& writer);
    template <class T>
    static TextWriter& Write(const T& data, TextWriter& writer) {
        return WriteTypedTo(TypeOf<T>(), &data, writer);
    }
    static TextWriter& WriteTypedTo(const Type* type, const void* data, TextWriter& writer);

    // --- reading into trees -------------------------------------------------------------
    // Null when the text is not a JSON object (or array).
    static JsonObjectPtr ReadDictionary(std::string_view json);
    static JsonArrayPtr ReadArray(std::string_view json);
    // The tree of the text, or an object of the type filled from it (boxed).
    static JsonValue Read(std::string_view json, const Type* type = nullptr);
    static JsonValue Read(TextReader& reader, const Type* type = nullptr);

    // --- typed reading and populating ---------------------------------------------------
    template <class T>
    static bool TryRead(std::string_view json, T& obj);
    template <class T>
    static bool TryRead(TextReader& reader, T& obj);
    template <class T>
    static bool TryPopulate(std::string_view json, T& obj);
    template <class T>
    static bool TryPopulate(TextReader& reader, T& obj);
    static bool TryReadTyped(const Type* type, std::string_view json, void* obj);
    static bool TryReadTyped(const Type* type, TextReader& reader, void* obj);
    static bool TryPopulateTyped(const Type* type, std::string_view json, void* obj);
    static bool TryPopulateTyped(const Type* type, TextReader& reader, void* obj);

    // --- other --------------------------------------------------------------------------
    static bool IsValidJson(std::string_view json);
    template <class T>
    static bool ReflectFields(const JsonObject& data, T& obj) {
        return ReflectFieldsTyped(TypeOf<T>(), data, &obj);
    }
    static bool ReflectFieldsTyped(const Type* type, const JsonObject& data, void* obj);
    // A value by dotted path with bracketed indices ("a.b[1]").
    template <class T>
    static bool ResolvePath(const JsonValue& objectOrArray, std::string_view path, T& value) {
        return ResolvePathTyped(TypeOf<T>(), objectOrArray, path, &value);
    }
    static bool ResolvePathTyped(const Type* type, const JsonValue& objectOrArray, std::string_view path, void* value);

    static void WriteCSV(StringStream& stream, const std::vector<std::string>* colNames,
                         const std::vector<JsonObjectPtr>& rows);
    static std::string WriteCSV(const std::vector<std::string>* colNames, const std::vector<JsonObjectPtr>& rows);
    static std::string WriteCSV(const std::vector<JsonObjectPtr>& rows, const std::vector<std::string>* colNames);

    // --- older names that forward ---------------------------------------------------------
    static std::string Serialize(const JsonValue& data) { return Write(data); }
    static TextWriter& SerializeTo(TextWriter& writer, const JsonValue& data) { return Write(data, writer); }
    static TextWriter& Write(TextWriter& writer, const JsonValue& data) { return Write(data, writer); }
    // Each runs its newer form inside a scope made with the two factories.
    static JsonValue Deserialize(std::string_view json, ObjMaker mapMaker = nullptr, ArrMaker listMaker = nullptr);
    static JsonValue DeserializeObject(std::string_view json, const Type* type, ObjMaker mapMaker = nullptr,
                                       ArrMaker listMaker = nullptr);
    static JsonObjectPtr DeserializeObject(std::string_view json, ObjMaker mapMaker = nullptr,
                                           ArrMaker listMaker = nullptr);
    static JsonArrayPtr DeserializeArray(std::string_view json, ObjMaker mapMaker = nullptr,
                                         ArrMaker listMaker = nullptr);
    static JsonValue DeserializeStream(TextReader& reader, const Type* type, ObjMaker mapMaker = nullptr,
                                       ArrMaker listMaker = nullptr);
    static JsonObjectPtr GenericParse(std::string_view rawJson, ObjMaker mapMaker = nullptr,
                                      ArrMaker listMaker = nullptr);
    static JsonObjectPtr Genericize(JsonObjectPtr dict) { return dict; }
    static JsonArrayPtr Genericize(JsonArrayPtr list) { return list; }

    // The reader's end-of-input and similar failures go to the console silenced: nothing is
    // printed, but a listener of non-fatal failures still sees them.
    static void ReportSilencedParseFailure(std::string_view cause);
    // How the writer spells a date (ISO 8601 in UTC).
    static std::string DateToISO8601(const DateTime& value);
};

}  // namespace Larkspan::Mantle

#include "mantle/Static/JsonAuthority.inl"
