#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mantle/Abstract/TextReader.h"
#include "mantle/Abstract/TextWriter.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Runtime/StringStream.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// The writer of the core library's JSON dialect; exact to the byte.
class RecursiveSerializer {
public:
    RecursiveSerializer(StringStream stream, bool pretty);

    void WriteValue(const JsonValue& value);
    // A described value of any kind (dictionaries, lists, records, enumerations, dates...).
    void WriteTyped(const Type* type, const void* value);
    void WriteString(std::string_view text);
    void WriteDouble(double value);
    void WriteInt(int64_t value);
    void WriteUInt(uint64_t value);
    // The static fields and properties of a type (a "type object").
    void WriteTypeObject(const Type* type);

    // The stream, with everything written so far in it.
    StringStream& Stream() {
        Flush();
        return m_Stream;
    }
    bool Pretty() const { return m_Pretty; }
    void Dispose() {
        Flush();
        m_Stream.Dispose();
    }
    void Abandon() {
        Flush();
        m_Stream.Abandon();
    }

    // Trees nested deeper than this are refused: a value that contains itself has no text.
    static constexpr int MaxDepth = 512;

private:
    friend struct SerializerAccess;
    void OpenContainer(std::string_view opener);
    void BeginMember(bool& first);
    void CloseContainer(char closer);
    void WriteObject(const JsonObject& obj);
    void WriteArray(const JsonArray& arr);
    void WriteReflectedFields(const void* obj, const Type* type, bool nonPublic);
    void WriteEnum(const Type* type, const void* value);

    // A builder stream is written in place: while a write is open the builder holds its spare
    // room too, and a cursor runs through it; the builder gets its true length back when the
    // outermost write ends. Other streams take each piece as it comes.
    struct WriteScope;
    void Emit(char c);
    void Emit(std::string_view text);
    void EmitSlow(std::string_view text);
    void EmitRepeated(char c, int count);
    // The public writes without a scope of their own, for use inside an open write.
    void EmitValue(const JsonValue& value);
    void EmitString(std::string_view text);
    void EmitInt(int64_t value);
    void EmitDouble(double value);
    char* Room(std::size_t n);
    void Grow(std::size_t n);
    void Flush();

    StringStream m_Stream;
    std::string* m_Builder = nullptr;
    char* m_At = nullptr;  // null while no write is open on the builder
    char* m_End = nullptr;
    int m_Open = 0;
    int m_Indent = 0;
    bool m_Pretty = false;
    int m_IndentIncr = 2;
    std::string_view m_OpenObj;
    std::string_view m_OpenArr;
    std::string_view m_Comma;
    std::string_view m_Colon;
    int m_Depth = 0;
};

class MiniJson {
public:
    enum class TOKEN : int {
        NONE = 0,
        CURLY_OPEN = 1,
        CURLY_CLOSE = 2,
        SQUARED_OPEN = 3,
        SQUARED_CLOSE = 4,
        COLON = 5,
        COMMA = 6,
        STRING = 7,
        NUMBER = 8,
        TRUE = 9,
        FALSE = 10,
        NULL_ = 11,
    };

    // Containers nested deeper than this make the parse fail (none), rather than the stack.
    static constexpr int MaxDepth = 512;

    class RecursiveParser {
    public:
        // The tree read from the reader (none for bad JSON); the reader is closed afterwards.
        static JsonValue Parse(TextReader& reader);
        static JsonValue Parse(std::string_view text);
    };

    // None for the empty text.
    static JsonValue Deserialize(std::string_view json);
    static std::string Serialize(const JsonValue& obj, bool pretty = false);
    template <class T>
    static std::string Serialize(const T& obj, bool pretty = false) {
        return SerializeTyped(TypeOf<T>(), &obj, pretty);
    }
    static std::string SerializeTyped(const Type* type, const void* obj, bool pretty);
    // Writes to the writer, then closes it; a write that throws discards it instead.
    static void SerializeTo(TextWriter& writer, const JsonValue& obj, bool pretty = false);
    static void SerializeTypedTo(TextWriter& writer, const Type* type, const void* obj, bool pretty);

    // --- typed binding --------------------------------------------------------------------
    // The tree, or (boxed) an object of the type filled from it.
    static JsonValue Deserialize(std::string_view json, const Type* type);
    static JsonValue DeserializeStream(TextReader& reader, const Type* type);
    // Whether a T was produced; `obj` receives it.
    static bool TryDeserializeTyped(const Type* type, std::string_view json, void* obj);
    static bool TryDeserializeStreamTyped(const Type* type, TextReader& reader, void* obj);
    // Fills the existing object from a JSON object; whether anything was taken.
    static bool TryDeserializeOverwriteTyped(const Type* type, std::string_view json, void* obj);
    static bool TryDeserializeStreamOverwriteTyped(const Type* type, TextReader& reader, void* obj);
    template <class T>
    static bool TryDeserialize(std::string_view json, T& obj) {
        return TryDeserializeTyped(TypeOf<T>(), json, &obj);
    }
    template <class T>
    static bool TryDeserializeStream(TextReader& reader, T& obj) {
        return TryDeserializeStreamTyped(TypeOf<T>(), reader, &obj);
    }
    template <class T>
    static bool TryDeserializeOverwrite(std::string_view json, T& obj) {
        return TryDeserializeOverwriteTyped(TypeOf<T>(), json, &obj);
    }
    template <class T>
    static bool TryDeserializeStreamOverwrite(TextReader& reader, T& obj) {
        return TryDeserializeStreamOverwriteTyped(TypeOf<T>(), reader, &obj);
    }
    // Fills the target from a dictionary; whether any member matched a field.
    static bool ReflectFields(const Type* type, const JsonObject& data, void* target);
    // Converts a tree value for a target of the type, into live storage of that type. Throws
    // when the value does not convert (the callers inside the binding absorb it).
    static void ConvertValue(const Type* lhsType, const JsonValue& value, void* dest);
    template <class T>
    static T ConvertValue(const JsonValue& value) {
        T out{};
        ConvertValue(TypeOf<T>(), value, &out);
        return out;
    }
    // Whether the tree value already is of the type; copies it into `dest` when it is.
    static bool TreeIsA(const JsonValue& tree, const Type* type, void* dest);

    // The reversible text of a 64-bit float: 15 significant digits when they read back (the
    // shortest such for subnormal values), else 17; "E+15" style beyond them; NaN, Infinity and
    // -Infinity as bare words. The engine's reversible formatter writes it.
    static void AppendReversible(std::string& out, double value);
    static std::string ToReversible(double value);
};

}  // namespace Larkspan::Mantle
