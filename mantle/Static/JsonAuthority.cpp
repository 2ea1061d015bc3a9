/*
 * Holds one process-wide set of JSON settings and routes reading and writing by the provider
 * chosen there. Reads and writes ask Active() for a route: None treats text as plain text and
 * parses nothing, while Mini and Utility both end in MiniJson and differ only in warnings and in
 * how exceptions are handled. Path look-up, field reflection, validity checks and CSV go straight
 * to MiniJson whatever the provider. A Scope saves the settings, changes them, and puts them back
 * in Dispose, and the Deserialize family wraps the newer readers in such a scope.
 */
#include "mantle/Static/JsonAuthority.h"

#include <utility>

#include "engine/core/ProcessRegistry.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/MiniJson.h"
#include "mantle/Static/Parsing.h"
#include "mantle/Static/TypeMembers.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

std::string_view JsonProviderName(JsonProvider provider) {
    switch (provider) {
        case JsonProvider::None: return "None";
        case JsonProvider::MiniJson: return "MiniJson";
        case JsonProvider::NewtonsoftJson: return "NewtonsoftJson";
        case JsonProvider::JsonUtility: return "JsonUtility";
        case JsonProvider::Default: return "Default";
    }
    // Reached only by a value outside the enum; Active() sends such a value to MiniJson too, so
    // name and route agree.
    return "MiniJson";
}

namespace {

// The member initialisers are the defaults both at first use and after a reset, which assigns a
// fresh Settings over the old one.
struct Settings {
    JsonProvider provider = JsonAuthority::DefaultProvider;
    bool pretty = false;
    std::vector<const Type*> whiteTypes;
    JsonAuthority::ObjMaker objMaker = &JsonAuthority::DefaultObjMaker;
    JsonAuthority::ArrMaker arrMaker = &JsonAuthority::DefaultArrMaker;
};

// Built on first call, so use during static start-up is fine. The reset assigns into the same
// object, so references handed out by the accessors below stay valid but show the new values.
Settings& S() {
    static Settings s_Settings;
    static engine::ResetOnTestReset s_Reset{"JsonAuthority", [] { s_Settings = Settings{}; }};
    return s_Settings;
}

// What an operation has to tell apart: MiniJson, Default and unknown values all become Mini.
enum class Route { None, Mini, Utility };

// Every operation first refuses an outside library that is not carried.
Route Active() {
    JsonProvider p = S().provider;
    if (p == JsonProvider::NewtonsoftJson) {
        // The provider is put back before the throw, so the call that finds the bad setting fails
        // and the next one runs on MiniJson. Only the unchecked Provider setter can store this
        // value, since TrySetProvider refuses to switch to it.
        S().provider = JsonProvider::MiniJson;
        throw UnanticipatedException("Provider should have never been set to NewtonsoftJson if it isn't available.");
    }
    if (p == JsonProvider::None) return Route::None;
    if (p == JsonProvider::JsonUtility) return Route::Utility;
    return Route::Mini;
}

// Lets a console message point at a type instead of a live object; Alive is false for a null type.
ConsoleContext TypeContext(const Type* type) {
    ConsoleContext ctx;
    ctx.Identity = type;
    ctx.Alive = type != nullptr;
    ctx.Name = TypeMembers::NiceName(type);
    ctx.TypeName = "Type";
    return ctx;
}

// The types that can hold a text: the text itself and "object".
bool CanHoldText(const Type* type) {
    return type == TypeOf<std::string>() || type == TypeOf<JsonValue>();
}

// Call only after CanHoldText has said yes: any type other than std::string is taken to be a
// JsonValue, and the cast is not checked.
void StoreText(const Type* type, void* obj, std::string text) {
    if (type == TypeOf<std::string>()) *static_cast<std::string*>(obj) = std::move(text);
    else *static_cast<JsonValue*>(obj) = JsonValue(std::move(text));
}

// Copies a freshly made object of the type over obj. With a null type, a type without a copy
// function, or one that cannot be boxed, obj silently keeps its old value, so callers cannot count
// on a cleared object in those cases.
void ResetToDefault(const Type* type, void* obj) {
    if (type == nullptr || type->copy == nullptr) return;
    Object fresh = detail::MakeBoxed(type);
    if (fresh) type->copy(obj, fresh.get());
}

// The plain-text spelling used on the None route: a string comes out without quotes or escapes,
// true becomes True rather than JSON's true, and numbers, objects and arrays become compact JSON
// whatever the pretty setting.
std::string TextForm(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::None: return {};
        case JsonValue::Kind::String: return v.AsString();
        case JsonValue::Kind::Bool: return v.AsBool() ? "True" : "False";
        default: return MiniJson::Serialize(v, false);
    }
}

}  // namespace

JsonProvider JsonAuthority::Provider() { return S().provider; }
// Stores the value unchecked, unlike TrySetProvider; setting NewtonsoftJson here makes the next
// operation that calls Active() throw.
void JsonAuthority::Provider(JsonProvider provider) { S().provider = provider; }
bool JsonAuthority::PrettyPrint() { return S().pretty; }
void JsonAuthority::PrettyPrint(bool pretty) { S().pretty = pretty; }
// Hands out the live list, not a copy. A Scope removes its entries from the tail by count, so code
// that edits the list inside a scope must leave the length as it found it.
std::vector<const Type*>& JsonAuthority::s_WhiteObjectTypes() { return S().whiteTypes; }
const JsonAuthority::ObjMaker& JsonAuthority::JsonObjMaker() { return S().objMaker; }
const JsonAuthority::ArrMaker& JsonAuthority::JsonArrMaker() { return S().arrMaker; }

JsonObjectPtr JsonAuthority::DefaultObjMaker(int capacity) {
    // A zero or negative capacity becomes 0; cast directly, -1 would turn into a huge unsigned
    // size.
    return std::make_shared<JsonMap>(capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
}

JsonArrayPtr JsonAuthority::DefaultArrMaker(int capacity) {
    auto a = std::make_shared<JsonArray>();
    if (capacity > 0) a->reserve(static_cast<std::size_t>(capacity));
    return a;
}

bool JsonAuthority::TrySetProvider(JsonProvider provider) {
    // Compared first, so asking for the provider already active succeeds whatever it is. The scope
    // constructors that pass S().provider rely on this to never log an error.
    if (provider == S().provider) return true;
    if (provider == JsonProvider::NewtonsoftJson) return false;
    S().provider = provider;
    return true;
}

// --- scopes ---------------------------------------------------------------------------------

void JsonAuthority::Scope::Make(JsonProvider provider, bool prettyPrint, ObjMaker objMaker, ArrMaker arrMaker) {
    m_Disposable = true;
    m_Provider = S().provider;
    m_WasPretty = S().pretty;
    S().pretty = prettyPrint;
    if (!TrySetProvider(provider)) {
        ConsoleContext ctx;
        ctx.Identity = this;
        ctx.Alive = true;
        ctx.Name = "JsonAuthority.Scope";
        ctx.TypeName = "JsonAuthority.Scope";
        MConsole::Error("Failed to set Provider to " + std::string(JsonProviderName(provider)) + "; " +
                            std::string(JsonProviderName(S().provider)) + " will remain as the active Provider.",
                        ctx);
    }
    // Copied rather than moved out, because a null factory argument means the current one stays in
    // use, including one set by an enclosing scope.
    m_ObjMaker = S().objMaker;
    if (objMaker) S().objMaker = std::move(objMaker);
    m_ArrMaker = S().arrMaker;
    if (arrMaker) S().arrMaker = std::move(arrMaker);
    m_NumWhiteTypes = 0;
}

JsonAuthority::Scope::Scope(JsonProvider provider, bool prettyPrint, ObjMaker objMaker, ArrMaker arrMaker) {
    Make(provider, prettyPrint, std::move(objMaker), std::move(arrMaker));
}

JsonAuthority::Scope::Scope(ObjMaker objMaker, ArrMaker arrMaker) {
    Make(S().provider, S().pretty, std::move(objMaker), std::move(arrMaker));
}

JsonAuthority::Scope::Scope(bool prettyPrint) {
    Make(S().provider, prettyPrint, nullptr, nullptr);
}

JsonAuthority::Scope::Scope(JsonProvider provider) {
    Make(provider, S().pretty, nullptr, nullptr);
}

// Make has zeroed the count, so it is recorded only after the entries are really in the list.
// Duplicates are added again and counted, which keeps the removal by count exact.
JsonAuthority::Scope::Scope(const std::vector<const Type*>& allowEngineTypes) {
    Make(S().provider, S().pretty, nullptr, nullptr);
    if (!allowEngineTypes.empty()) {
        auto& list = S().whiteTypes;
        list.insert(list.end(), allowEngineTypes.begin(), allowEngineTypes.end());
        m_NumWhiteTypes = static_cast<int>(allowEngineTypes.size());
    }
}

// The source loses its disposable flag, so only one of the two objects restores the settings. Its
// other members may stay stale, because Dispose returns before looking at them.
JsonAuthority::Scope::Scope(Scope&& other) noexcept
    : m_Disposable(std::exchange(other.m_Disposable, false)),
      m_Provider(other.m_Provider),
      m_WasPretty(other.m_WasPretty),
      m_ObjMaker(std::move(other.m_ObjMaker)),
      m_ArrMaker(std::move(other.m_ArrMaker)),
      m_NumWhiteTypes(other.m_NumWhiteTypes) {}

JsonAuthority::Scope& JsonAuthority::Scope::operator=(Scope&& other) noexcept {
    if (this != &other) {
        // This scope's own changes are undone first; its saved values are about to be overwritten
        // and could not be restored later.
        Dispose();
        m_Disposable = std::exchange(other.m_Disposable, false);
        m_Provider = other.m_Provider;
        m_WasPretty = other.m_WasPretty;
        m_ObjMaker = std::move(other.m_ObjMaker);
        m_ArrMaker = std::move(other.m_ArrMaker);
        m_NumWhiteTypes = other.m_NumWhiteTypes;
    }
    return *this;
}

void JsonAuthority::Scope::Dispose() {
    if (!m_Disposable) return;
    // Cleared before the work, so an explicit Dispose followed by the destructor restores the
    // settings once and cannot undo changes made in between.
    m_Disposable = false;
    Settings& s = S();
    s.provider = m_Provider;
    s.pretty = m_WasPretty;
    s.objMaker = std::move(m_ObjMaker);
    s.arrMaker = std::move(m_ArrMaker);
    // Entries are taken off by count, not by value: a scope that added 2 types pops the last 2.
    // That is why inner scopes must be gone first. The empty check covers a list that was
    // shortened meanwhile, or cleared by a reset.
    for (int i = 0; i < m_NumWhiteTypes && !s.whiteTypes.empty(); ++i) s.whiteTypes.pop_back();
    m_NumWhiteTypes = 0;
}

// --- writing --------------------------------------------------------------------------------

std::string JsonAuthority::Write(const JsonValue& data) {
    // TextForm gives an empty string for a None value, so the word null is supplied here.
    if (Active() == Route::None) return data.IsNone() ? "null" : TextForm(data);
    return MiniJson::Serialize(data, S().pretty);
}

std::string JsonAuthority::WriteTyped(const Type* type, const void* data) {
    if (Active() == Route::None) {
        if (type == nullptr || data == nullptr) return "null";
        // On the None route a type's own text form wins, then a JsonValue goes through the untyped
        // Write to get its plain spelling, and the rest falls back to compact JSON.
        if (type->textForm) return type->textForm(data);
        if (type == TypeOf<JsonValue>()) return Write(*static_cast<const JsonValue*>(data));
        return MiniJson::SerializeTyped(type, data, false);
    }
    return MiniJson::SerializeTyped(type, data, S().pretty);
}

TextWriter& JsonAuthority::Write(const JsonValue& data, TextWriter& writer) {
    if (Active() == Route::None) {
        // A None value writes nothing at all here, while the overload that returns a string gives
        // null.
        if (!data.IsNone()) writer.Write(TextForm(data));
        return writer;
    }
    MiniJson::SerializeTo(writer, data, S().pretty);
    return writer;
}

TextWriter& JsonAuthority::WriteTypedTo(const Type* type, const void* data, TextWriter& writer) {
    if (Active() == Route::None) {
        // The null check comes first because WriteTyped would turn a null into the word null; on
        // this route the writer should receive nothing.
        if (type != nullptr && data != nullptr) writer.Write(WriteTyped(type, data));
        return writer;
    }
    MiniJson::SerializeTypedTo(writer, type, data, S().pretty);
    return writer;
}

// --- reading into trees ---------------------------------------------------------------------

JsonObjectPtr JsonAuthority::ReadDictionary(std::string_view json) {
    switch (Active()) {
        case Route::None: {
            // Without a parser the whole text is kept under one key: {"a":1} becomes a map whose
            // only entry, json, holds that text as a string. The factory's result is used
            // unchecked, so a custom one must not return null.
            JsonObjectPtr d = S().objMaker(1);
            d->Set("json", JsonValue(std::string(json)));
            return d;
        }
        case Route::Utility: {
            ConsoleContext ctx;
            ctx.Name = "JsonProvider";
            MConsole::Warn("JsonUtility cannot support ReadDictionary -> IDictionary; falling back to Provider MiniJson.", ctx);
            break;
        }
        case Route::Mini: break;
    }
    JsonValue v = MiniJson::Deserialize(json);
    return v.IsObject() ? v.AsObject() : nullptr;
}

JsonArrayPtr JsonAuthority::ReadArray(std::string_view json) {
    switch (Active()) {
        case Route::None: {
            // Same idea as in ReadDictionary: [1,2] becomes an array of one element, the string
            // [1,2].
            JsonArrayPtr a = S().arrMaker(1);
            a->push_back(JsonValue(std::string(json)));
            return a;
        }
        case Route::Utility: {
            ConsoleContext ctx;
            ctx.Name = "JsonProvider";
            MConsole::Warn("JsonUtility cannot support ReadArray -> IList; falling back to Provider MiniJson.", ctx);
            break;
        }
        case Route::Mini: break;
    }
    JsonValue v = MiniJson::Deserialize(json);
    return v.IsArray() ? v.AsArray() : nullptr;
}

JsonValue JsonAuthority::Read(std::string_view json, const Type* type) {
    // The braces matter: with parentheses this line would declare a function instead of a reader.
    StringReader reader{std::string(json)};
    return Read(reader, type);
}

JsonValue JsonAuthority::Read(TextReader& reader, const Type* type) {
    // Tested before the provider, so an engine type is refused on every route and the reader is
    // left unread.
    if (type != nullptr && type->isEngineObject()) {
        MConsole::Error("EngineEngine.Object types cannot be passed to JsonAuthority.Read(*). Use TryPopulate(*) instead.",
                        TypeContext(type));
        return {};
    }
    switch (Active()) {
        case Route::None: {
            std::string text = reader.ReadToEnd();
            reader.Close();
            // Only a warning: the caller still gets the raw text as a string value, not an object
            // of the requested type.
            if (type != nullptr && !CanHoldText(type)) {
                MConsole::Warn("JsonProvider is set to None", TypeContext(type));
            }
            return JsonValue(std::move(text));
        }
        case Route::Utility:
            if (type == nullptr || type->isGeneric()) {
                ConsoleContext ctx;
                ctx.Name = "JsonProvider";
                MConsole::Warn("JsonUtility cannot support Read -> (anonymous/generic type); falling back to Provider MiniJson.",
                               ctx);
            }
            break;
        case Route::Mini: break;
    }
    return MiniJson::DeserializeStream(reader, type);
}

// --- typed reading --------------------------------------------------------------------------

bool JsonAuthority::TryReadTyped(const Type* type, std::string_view json, void* obj) {
    StringReader reader{std::string(json)};
    // Empty input is a failure only for a parsing provider. With None it is a legitimate empty
    // text, and with NewtonsoftJson it must reach Active() so that the exception is thrown; both
    // go on to the reader overload. An engine type also goes there, to get its error logged.
    if (json.empty() && Provider() != JsonProvider::None && Provider() != JsonProvider::NewtonsoftJson) {
        if (type != nullptr && type->isEngineObject()) return TryReadTyped(type, reader, obj);
        ResetToDefault(type, obj);
        return false;
    }
    return TryReadTyped(type, reader, obj);
}

bool JsonAuthority::TryReadTyped(const Type* type, TextReader& reader, void* obj) {
    if (type != nullptr && type->isEngineObject()) {
        MConsole::Error("EngineEngine.Object types cannot be passed to JsonAuthority.TryRead(*). Use TryPopulate(*) instead.",
                        TypeContext(type));
        ResetToDefault(type, obj);
        return false;
    }
    switch (Active()) {
        case Route::None:
            if (CanHoldText(type)) {
                StoreText(type, obj, reader.ReadToEnd());
                reader.Close();
                return true;
            }
            ResetToDefault(type, obj);
            return false;
        // On this route an exception from the parser is reported, obj is reset and the result is
        // false; on the Mini route the same exception reaches the caller. Active() runs outside
        // the try, so its own exception escapes on either route.
        case Route::Utility:
            try {
                return MiniJson::TryDeserializeStreamTyped(type, reader, obj);
            } catch (...) {
                MConsole::NFE(std::current_exception());
                ResetToDefault(type, obj);
                return false;
            }
        case Route::Mini: break;
    }
    return MiniJson::TryDeserializeStreamTyped(type, reader, obj);
}

bool JsonAuthority::TryPopulateTyped(const Type* type, std::string_view json, void* obj) {
    // Returns before the provider is looked at, so obj keeps its contents. This differs from
    // TryReadTyped, which resets obj or, with None, stores the empty text.
    if (json.empty()) return false;
    StringReader reader{std::string(json)};
    return TryPopulateTyped(type, reader, obj);
}

// Fills an existing object, so the failure paths here do not reset it as TryReadTyped does. There
// is no engine-type refusal either: the error messages above send those types here.
bool JsonAuthority::TryPopulateTyped(const Type* type, TextReader& reader, void* obj) {
    switch (Active()) {
        case Route::None:
            if (CanHoldText(type)) {
                StoreText(type, obj, reader.ReadToEnd());
                reader.Close();
                return true;
            }
            return false;
        case Route::Utility:
            try {
                return MiniJson::TryDeserializeStreamOverwriteTyped(type, reader, obj);
            } catch (...) {
                MConsole::NFE(std::current_exception());
                return false;
            }
        case Route::Mini: break;
    }
    return MiniJson::TryDeserializeStreamOverwriteTyped(type, reader, obj);
}

// --- other ----------------------------------------------------------------------------------

bool JsonAuthority::IsValidJson(std::string_view json) {
    // A None tree counts as a failed parse, but the literal null also parses to None, so that
    // exact text is accepted separately.
    return !MiniJson::Deserialize(json).IsNone() || json == "null";
}

bool JsonAuthority::ReflectFieldsTyped(const Type* type, const JsonObject& data, void* obj) {
    if (type != nullptr && TypeMembers::IsDefaultConstructible(type, false) &&
        (type->is(TypeSerializable) || type->isValueType())) {
        try {
            // Clears first so that fields the data does not set hold defaults rather than the
            // caller's old values. The reset in the catch does the same for an object left half
            // filled by an exception.
            ResetToDefault(type, obj);
            return MiniJson::ReflectFields(type, data, obj);
        } catch (...) {
            MConsole::NFE(std::current_exception());
            ResetToDefault(type, obj);
            return false;
        }
    }
    ResetToDefault(type, obj);
    return false;
}

// Walks the tree one dotted part at a time, then turns the value reached into the requested type.
// For a.b[1] the first part is a, from 0 to the dot at 1; the next starts at 2, finds no dot, and
// is b[1]. An empty path leaves current at start.
bool JsonAuthority::ResolvePathTyped(const Type* type, const JsonValue& start, std::string_view path, void* value) {
    ResetToDefault(type, value);
    if (!start.IsObject() && !start.IsArray()) return false;
    JsonValue current = start;
    JsonObject* dict = start.GetObject();
    JsonArray* list = start.GetArray();
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t dot = path.find('.', pos);
        std::string_view part = path.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // One past the end marks the last part as taken and stops the loop. A trailing dot leaves
        // pos equal to the size, which is still a valid start for substr and yields an empty part.
        pos = dot == std::string_view::npos ? path.size() + 1 : dot + 1;
        // Empty parts are skipped, so a..b and .a.b resolve like a.b.
        if (part.empty()) continue;
        int idx = -1, bracket = -1;
        if (Parsing::TryParseLastIndex(part, idx, bracket)) {
            // For an object, the name before the bracket is looked up first: b[1] fetches b, then
            // element 1. If current is itself an array, dict is null and list already points to
            // it, so [1] indexes it directly.
            if (dict != nullptr) {
                const JsonValue& member = (*dict)[part.substr(0, static_cast<std::size_t>(bracket))];
                list = member.GetArray();
            }
            if (list == nullptr || idx < 0 || static_cast<std::size_t>(idx) >= list->size()) break;
            current = (*list)[static_cast<std::size_t>(idx)];
        } else {
            if (dict == nullptr) break;
            current = (*dict)[part];
        }
        // Both pointers must follow current after each step, since they decide how the next part
        // is read.
        dict = current.GetObject();
        list = current.GetArray();
        if (dict == nullptr && list == nullptr) break;
    }
    // The order matters: a value that already has the wanted type is handed over as it is, an
    // object is then reflected field by field, and only a scalar is tried for conversion.
    if (MiniJson::TreeIsA(current, type, value)) return true;
    if (dict != nullptr) return ReflectFieldsTyped(type, *dict, value);
    bool convertible = current.IsBool() || current.IsInt() || current.IsDouble() || current.IsString();
    bool primitive = type != nullptr && type->code != TypeCode::Object && type->code != TypeCode::Empty &&
                     type->code != TypeCode::DBNull;
    // Conversion may throw, for example on text that is no number, so a failure becomes false with
    // value back at its default.
    if (primitive && convertible) {
        try {
            MiniJson::ConvertValue(type, current, value);
            return true;
        } catch (...) {
            ResetToDefault(type, value);
            return false;
        }
    }
    return false;
}

void JsonAuthority::WriteCSV(StringStream& stream, const std::vector<std::string>* colNames,
                             const std::vector<JsonObjectPtr>& rows) {
    if (colNames == nullptr || colNames->empty()) return;
    const std::size_t n = colNames->size();
    for (std::size_t i = 0; i < n; ++i) {
        stream.Put('"');
        stream.Put((*colNames)[i]);
        // Closes the quote and adds a comma, or a newline after the last column: columns a and b
        // give "a","b" and a line end.
        stream.Put(i + 1 < n ? "\"," : "\"\n");
    }
    for (const JsonObjectPtr& row : rows) {
        for (std::size_t i = 0; i < n; ++i) {
            stream.Put('"');
            // A null row still writes its empty quoted cells, so each line keeps n columns; with
            // two columns it is "","".
            if (row) stream.Put(MiniJson::ConvertValue<std::string>((*row)[(*colNames)[i]]));
            stream.Put(i + 1 < n ? "\"," : "\"\n");
        }
    }
}

std::string JsonAuthority::WriteCSV(const std::vector<std::string>* colNames, const std::vector<JsonObjectPtr>& rows) {
    StringStream s = StringStream::ForBuilder();
    WriteCSV(s, colNames, rows);
    std::string text = s.TakeString();
    s.Dispose();
    return text;
}

// Without column names, the keys of the first row become the header, so a key that appears only in
// later rows is left out. No rows, or a null first row, gives an empty string.
std::string JsonAuthority::WriteCSV(const std::vector<JsonObjectPtr>& rows, const std::vector<std::string>* colNames) {
    if (colNames != nullptr) return WriteCSV(colNames, rows);
    if (rows.empty() || !rows.front()) return {};
    std::vector<std::string> keys;
    rows.front()->Each([&](const std::string& k, const JsonValue&) { keys.push_back(k); });
    return WriteCSV(&keys, rows);
}

// The result is computed while the scope is alive, and the scope's destructor restores the
// factories afterwards, also when Read throws. A null factory leaves the current one in place.
JsonValue JsonAuthority::Deserialize(std::string_view json, ObjMaker mapMaker, ArrMaker listMaker) {
    Scope scope(std::move(mapMaker), std::move(listMaker));
    return Read(json, nullptr);
}

JsonValue JsonAuthority::DeserializeObject(std::string_view json, const Type* type, ObjMaker mapMaker,
                                           ArrMaker listMaker) {
    Scope scope(std::move(mapMaker), std::move(listMaker));
    return Read(json, type);
}

JsonObjectPtr JsonAuthority::DeserializeObject(std::string_view json, ObjMaker mapMaker, ArrMaker listMaker) {
    Scope scope(std::move(mapMaker), std::move(listMaker));
    return ReadDictionary(json);
}

JsonArrayPtr JsonAuthority::DeserializeArray(std::string_view json, ObjMaker mapMaker, ArrMaker listMaker) {
    Scope scope(std::move(mapMaker), std::move(listMaker));
    return ReadArray(json);
}

JsonValue JsonAuthority::DeserializeStream(TextReader& reader, const Type* type, ObjMaker mapMaker,
                                           ArrMaker listMaker) {
    Scope scope(std::move(mapMaker), std::move(listMaker));
    return Read(reader, type);
}

JsonObjectPtr JsonAuthority::GenericParse(std::string_view rawJson, ObjMaker mapMaker, ArrMaker listMaker) {
    Scope scope(std::move(mapMaker), std::move(listMaker));
    return ReadDictionary(rawJson);
}

void JsonAuthority::ReportSilencedParseFailure(std::string_view cause) {
    // The console drops silenced failures, so this prints nothing; the message is what a
    // listener of non-fatal failures would see.
    try {
        // Thrown and caught on the spot because std::current_exception only yields something while
        // an exception is being handled.
        throw std::runtime_error("Hey you, here's the most likely case: Somebody provided a string that is not valid JSON. (" +
                                 std::string(cause) + ")");
    } catch (...) {
        MConsole::NFE(Exceptions::Silenced(std::current_exception()));
    }
}

}  // namespace Larkspan::Mantle
