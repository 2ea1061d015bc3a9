// The typed half of the JSON dialect: tree values into described types.
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "engine/text/Utf16.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/DateTimes.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/MiniJson.h"
#include "mantle/Static/Parsing.h"
#include "mantle/Static/TypeMembers.h"

namespace Larkspan::Mantle {

// --- the tree's own types -------------------------------------------------------------------

const Type* TypeDescriber<JsonValue>::Describe() {
    // The tree value carries the same Object code as any record, so a switch on the code cannot
    // pick it out; the conversions below recognise it by comparing Type pointers with
    // TypeOf<JsonValue>().
    auto* t = new Type();
    t->name = "Object";
    t->ns = "System";
    t->code = TypeCode::Object;
    t->flags = TypePublicCtor;
    detail::FillOps<JsonValue>(*t);
    t->writeTree = [](RecursiveSerializer& s, const void* v) { s.WriteValue(*static_cast<const JsonValue*>(v)); };
    return t;
}

const Type* TypeDescriber<JsonObjectPtr>::Describe() {
    using P = JsonObjectPtr;
    auto* t = new Type();
    t->name = "IDictionary`2";
    t->ns = "System.Collections.Generic";
    t->flags = TypeGeneric | TypeDictionary | TypePublicCtor;
    t->genericArgs = {TypeOf<std::string>(), TypeOf<JsonValue>()};
    detail::FillOps<P>(*t);
    // Makes a live, empty dictionary rather than a null pointer, so an object built through this
    // can be filled at once.
    t->construct = [](void* at) { new (at) P(JsonAuthority::JsonObjMaker()(16)); };
    t->writeTree = [](RecursiveSerializer& s, const void* v) { s.WriteValue(JsonValue(*static_cast<const P*>(v))); };
    // Adds a none value under the key and returns its address for the caller to fill. Null means
    // Add refused the key, and ReflectFields then passes over the entry. Find gives a const
    // pointer, but the dictionary here is the caller's own mutable one, which is why the cast is
    // allowed.
    t->dictSlot = [](void* d, const std::string& key) -> void* {
        P& p = *static_cast<P*>(d);
        if (!p) p = JsonAuthority::JsonObjMaker()(16);
        if (!p->Add(key, JsonValue())) return nullptr;
        return const_cast<JsonValue*>(p->Find(key));
    };
    // A null dictionary pointer answers like an empty one.
    t->dictHas = [](const void* d, const std::string& key) {
        const P& p = *static_cast<const P*>(d);
        return p && p->ContainsKey(key);
    };
    return t;
}

const Type* TypeDescriber<JsonArrayPtr>::Describe() {
    using P = JsonArrayPtr;
    auto* t = new Type();
    t->name = "List`1";
    t->ns = "System.Collections.Generic";
    t->flags = TypeGeneric | TypeList | TypePublicCtor;
    t->elementType = TypeOf<JsonValue>();
    t->genericArgs = {t->elementType};
    detail::FillOps<P>(*t);
    t->construct = [](void* at) { new (at) P(JsonAuthority::JsonArrMaker()(4)); };
    t->writeTree = [](RecursiveSerializer& s, const void* v) { s.WriteValue(JsonValue(*static_cast<const P*>(v))); };
    // Appends a none element and returns its address. The callers fill each slot before asking for
    // the next, so no slot address has to outlive a later append.
    t->listAppend = [](void* l) -> void* {
        P& p = *static_cast<P*>(l);
        if (!p) p = JsonAuthority::JsonArrMaker()(4);
        return &p->emplace_back();
    };
    t->listClear = [](void* l) {
        if (P& p = *static_cast<P*>(l)) p->clear();
    };
    return t;
}

// --- conversion -----------------------------------------------------------------------------

namespace {

// The number is used only in error texts. Object, Array and Boxed share 1, so a message cannot
// tell those three apart.
int ValueKindCode(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::None: return 0;
        case JsonValue::Kind::Bool: return 3;
        case JsonValue::Kind::Int: return 11;
        case JsonValue::Kind::Double: return 14;
        case JsonValue::Kind::String: return 18;
        default: return 1;
    }
}

[[noreturn]] void CannotConvert(const Type* lhs, const JsonValue& v) {
    throw std::invalid_argument("Invalid cast from '" + std::to_string(ValueKindCode(v)) + "' to '" +
                                TypeMembers::NiceName(lhs) + "'.");
}

[[noreturn]] void Overflow(const Type* lhs) {
    throw std::overflow_error("Value was either too large or too small for " + TypeMembers::NiceName(lhs) + ".");
}

// Puts a target back to its default by copying a freshly boxed value over it. The target must
// already be a live object. With no type, no copy operation or no box it keeps what it held,
// without an error.
void AssignDefault(const Type* type, void* dest) {
    if (type == nullptr || type->copy == nullptr) return;
    Object fresh = detail::MakeBoxed(type);
    if (fresh) type->copy(dest, fresh.get());
}

// Turns a scalar into an integer of exactly this width or throws. The result is gathered in a
// local and stored on the last line, so a throw leaves the target as it was; ReflectFields counts
// on that when it converts straight into a field.
template <class I>
void StoreInt(const Type* lhs, const JsonValue& v, void* dest) {
    I out{};
    switch (v.kind()) {
        case JsonValue::Kind::Bool: out = v.AsBool() ? 1 : 0; break;
        case JsonValue::Kind::String: {
            const std::string& s = v.AsString();
            // Empty text means zero, but text of blanks alone is a format error, because it only
            // becomes empty after this test.
            if (s.empty()) {
                out = 0;
                break;
            }
            // Blanks around and a leading sign, nothing else.
            int64_t wide = 0;
            std::string_view t = s;
            while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r'))) t.remove_prefix(1);
            while (!t.empty() && (t.back() == ' ' || (t.back() >= '\t' && t.back() <= '\r'))) t.remove_suffix(1);
            bool neg = !t.empty() && t.front() == '-';
            if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
            if (t.empty()) throw std::invalid_argument("Input string was not in a correct format.");
            // Checking against 2^64 after each digit keeps the 128-bit accumulator far from
            // wrapping, however long the text is, while still letting through the full range of
            // uint64_t.
            unsigned __int128 acc = 0;
            for (char c : t) {
                if (c < '0' || c > '9') throw std::invalid_argument("Input string was not in a correct format.");
                acc = acc * 10 + static_cast<unsigned>(c - '0');
                if (acc > (static_cast<unsigned __int128>(1) << 64)) Overflow(lhs);
            }
            // The sign is applied before the range test, so both ends of a signed type are exact:
            // for int8_t "-128" passes, while "128" gives 128 > 127 and overflows. For unsigned
            // types "-0" is accepted and "-1" is not.
            __int128 signedAcc = neg ? -static_cast<__int128>(acc) : static_cast<__int128>(acc);
            if (signedAcc < static_cast<__int128>(std::numeric_limits<I>::min()) ||
                signedAcc > static_cast<__int128>(std::numeric_limits<I>::max()))
                Overflow(lhs);
            (void)wide;
            out = static_cast<I>(signedAcc);
            break;
        }
        case JsonValue::Kind::Int: {
            int64_t x = v.AsInt();
            if constexpr (std::is_unsigned_v<I>) {
                // The negative test has to come first, since the cast would turn -1 into the
                // largest uint64_t.
                if (x < 0 || static_cast<uint64_t>(x) > std::numeric_limits<I>::max()) Overflow(lhs);
            } else {
                if (x < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                    x > static_cast<int64_t>(std::numeric_limits<I>::max()))
                    Overflow(lhs);
            }
            out = static_cast<I>(x);
            break;
        }
        case JsonValue::Kind::Double: {
            double d = v.AsDouble();
            if (std::isnan(d)) Overflow(lhs);
            double r = std::nearbyint(d);  // ties to even in the default rounding mode
            // The upper bound is exclusive and one past the maximum. For uint8_t, 255.4 rounds to
            // 255 and passes, while 255.5 rounds to the even 256 and overflows. For int64_t the
            // maximum itself becomes 2^63 as a double, so 2^63 is still refused. Infinities fail
            // here too.
            if (r < static_cast<double>(std::numeric_limits<I>::min()) ||
                r >= static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
                Overflow(lhs);
            out = static_cast<I>(r);
            break;
        }
        default: CannotConvert(lhs, v);
    }
    *static_cast<I*>(dest) = out;
}

// Float counterpart of StoreInt, with a wider grammar for text: TryParseDouble accepts separators
// and exponents, so "1,234.5" gives 1234.5 here but is a format error for an integer target. Empty
// text stores zero.
template <class F>
void StoreFloat(const Type* lhs, const JsonValue& v, void* dest) {
    F out{};
    switch (v.kind()) {
        case JsonValue::Kind::Bool: out = v.AsBool() ? F(1) : F(0); break;
        case JsonValue::Kind::String: {
            if (v.AsString().empty()) break;
            double d = 0;
            if (!Parsing::TryParseDouble(v.AsString(), d)) throw std::invalid_argument("Input string was not in a correct format.");
            out = static_cast<F>(d);
            break;
        }
        case JsonValue::Kind::Int: out = static_cast<F>(v.AsInt()); break;
        case JsonValue::Kind::Double: {
            double d = v.AsDouble();
            // Compiled in only where F is wider than double, so float and double targets skip the
            // range test.
            if constexpr (sizeof(F) > sizeof(double)) {
                // decimal must lie in its range
                if (std::isnan(d) || std::fabs(d) >= 7.9228162514264338e28) Overflow(lhs);
            }
            out = static_cast<F>(d);
            break;
        }
        default: CannotConvert(lhs, v);
    }
    *static_cast<F*>(dest) = out;
}

// The text a string target receives. Containers give a fixed type name, not their JSON, and a
// boxed value uses its type's own text form if it has one, otherwise the type's name with its
// namespace in front.
std::string TextFormOf(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::Bool: return v.AsBool() ? "true" : "false";
        case JsonValue::Kind::Int: return std::to_string(v.AsInt());
        case JsonValue::Kind::Double: return MiniJson::ToReversible(v.AsDouble());
        case JsonValue::Kind::String: return v.AsString();
        case JsonValue::Kind::Object: return "System.Collections.Generic.IDictionary`2[System.String,System.Object]";
        case JsonValue::Kind::Array: return "System.Collections.Generic.List`1[System.Object]";
        case JsonValue::Kind::Boxed: {
            const Object& o = v.AsBoxed();
            if (o.type() && o.type()->textForm) return o.type()->textForm(o.get());
            return o.type() ? (o.type()->ns.empty() ? o.type()->name : o.type()->ns + "." + o.type()->name) : std::string();
        }
        default: return {};
    }
}

// Wraps a scalar so that it can be passed as a constructor argument. An already boxed value goes
// through as it is; none, objects and arrays give an empty Object.
Object BoxScalar(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::Bool: return Object::Box(v.AsBool());
        case JsonValue::Kind::Int: return Object::Box(v.AsInt());
        case JsonValue::Kind::Double: return Object::Box(v.AsDouble());
        case JsonValue::Kind::String: return Object::Box(v.AsString());
        case JsonValue::Kind::Boxed: return v.AsBoxed();
        default: return {};
    }
}

// Lets a type's own reader try first. It works on a separate object that is copied over only on
// success, so a refusal leaves the target untouched and the caller can go on to its next rule.
bool ReadsJsonInto(const Type* lhs, const JsonValue& v, void* dest) {
    if (!lhs->readJson) return false;
    Object made = TypeMembers::ConstructDefault(lhs, true);
    if (!made) return false;
    if (!lhs->readJson(made.get(), v)) return false;
    lhs->copy(dest, made.get());
    return true;
}

// Tries the routes from the most specific to the most general: the type's own reader, the layer
// mask, the tree type, then a constructor taking the value. Throws when none of them fits.
void ObjectFromScalar(const Type* lhs, const JsonValue& v, void* dest) {
    if (ReadsJsonInto(lhs, v, dest)) return;
    // A mask is converted as a plain int32_t and written through an int32_t pointer, so a type
    // with this flag must be laid out as that integer.
    if (lhs->is(TypeLayerMask)) {
        int32_t mask = 0;
        MiniJson::ConvertValue(TypeOf<int32_t>(), v, &mask);
        *static_cast<int32_t*>(dest) = mask;
        return;
    }
    if (lhs == TypeOf<JsonValue>()) {
        *static_cast<JsonValue*>(dest) = v;
        return;
    }
    // A string reaches the constructor lookup boxed as std::string and a bool as bool; the lookup
    // gets the value's own type, not one adapted to the target.
    Object made = TypeMembers::ConstructWith(lhs, BoxScalar(v));
    if (!made) throw std::invalid_argument("No constructor of " + TypeMembers::NiceName(lhs) + " takes that value.");
    lhs->copy(dest, made.get());
}

// Handles objects, arrays and boxed values for a target with the Object code. New objects are
// built aside and copied over at the end, so an exception on the way leaves the target as it was.
void ObjectFromObject(const Type* lhs, const JsonValue& v, void* dest) {
    if (ReadsJsonInto(lhs, v, dest)) return;
    if (MiniJson::TreeIsA(v, lhs, dest)) return;
    if (const JsonObject* dict = v.GetObject()) {
        if (!TypeMembers::IsDefaultConstructible(lhs, true)) {
            AssignDefault(lhs, dest);  // none: no object can be made for it
            return;
        }
        Object made = TypeMembers::ConstructDefault(lhs, true);
        // The result is ignored on purpose of the flow here: an object in which no member matched
        // still yields a default-constructed target, not an error.
        MiniJson::ReflectFields(lhs, *dict, made.get());
        lhs->copy(dest, made.get());
        return;
    }
    // Only arrays and boxed values get this far. If the target is not a list they go the scalar
    // way, where a boxed value can still find a constructor but an array is boxed as an empty
    // Object.
    const Type* element = TypeMembers::GetListElementType(lhs);
    if (element == nullptr || lhs->listAppend == nullptr) {
        ObjectFromScalar(lhs, v, dest);
        return;
    }
    Object made = detail::MakeBoxed(lhs);
    if (!made) throw std::invalid_argument("Cannot make " + TypeMembers::NiceName(lhs) + ".");
    if (const JsonArray* list = v.GetArray()) {
        // One element that does not convert gives up the whole list: for a list of int32_t, [1,
        // "x"] throws at "x" and the copy below is never reached.
        for (const JsonValue& e : *list) {
            void* slot = lhs->listAppend(made.get());
            if (element == TypeOf<JsonValue>()) *static_cast<JsonValue*>(slot) = e;
            else MiniJson::ConvertValue(element, e, slot);
        }
    }
    lhs->copy(dest, made.get());
}

}  // namespace

// Tests for an exact match, without widening or narrowing: an Int tree is an int64_t but not an
// int32_t, which is left to ConvertValue. The target is written only when the answer is true, and
// a none tree is of no type.
bool MiniJson::TreeIsA(const JsonValue& tree, const Type* type, void* dest) {
    if (type == nullptr || tree.IsNone()) return false;
    if (type == TypeOf<JsonValue>()) {
        *static_cast<JsonValue*>(dest) = tree;
        return true;
    }
    switch (tree.kind()) {
        case JsonValue::Kind::Object:
            // The pointer is assigned, so the target and the tree share one dictionary; a change
            // made through either shows in both.
            if (type != TypeOf<JsonObjectPtr>()) return false;
            *static_cast<JsonObjectPtr*>(dest) = tree.AsObject();
            return true;
        case JsonValue::Kind::Array:
            if (type != TypeOf<JsonArrayPtr>()) return false;
            *static_cast<JsonArrayPtr*>(dest) = tree.AsArray();
            return true;
        case JsonValue::Kind::String:
            if (type != TypeOf<std::string>()) return false;
            *static_cast<std::string*>(dest) = tree.AsString();
            return true;
        case JsonValue::Kind::Int:
            // Where int64_t is long, long long is a separate type of the same 64 bits, so both
            // descriptions have to be accepted.
            if (type != TypeOf<int64_t>() && type != TypeOf<long long>()) return false;
            *static_cast<int64_t*>(dest) = tree.AsInt();
            return true;
        case JsonValue::Kind::Double:
            if (type != TypeOf<double>()) return false;
            *static_cast<double*>(dest) = tree.AsDouble();
            return true;
        case JsonValue::Kind::Bool:
            if (type != TypeOf<bool>()) return false;
            *static_cast<bool*>(dest) = tree.AsBool();
            return true;
        case JsonValue::Kind::Boxed: {
            const Object& o = tree.AsBoxed();
            // The one case that accepts a derived type. The copy is the target type's own
            // operation, since the target's storage is of that type and not of the boxed one.
            if (!o.type() || !o.type()->derivesFrom(type) || !type->copy) return false;
            type->copy(dest, o.get());
            return true;
        }
        default: return false;
    }
}

// Chooses first by the target's code and then by the value's kind. Apart from the none and untyped
// cases handled up front, a pair with no rule ends in CannotConvert.
void MiniJson::ConvertValue(const Type* lhs, const JsonValue& v, void* dest) {
    // None resets the target to a default instead of skipping it, so a null member in the JSON
    // clears its field. If nothing can be constructed, AssignDefault tries a boxed default.
    if (v.IsNone()) {
        if (lhs == TypeOf<JsonValue>()) {
            *static_cast<JsonValue*>(dest) = JsonValue();
            return;
        }
        Object made = TypeMembers::ConstructDefault(lhs, false);
        if (made && lhs->copy) lhs->copy(dest, made.get());
        else AssignDefault(lhs, dest);
        return;
    }
    // An untyped target is logged and skipped without throwing. The kind is printed as two hex
    // digits, so an integer, code 11, shows as 0B and a string, code 18, as 12.
    if (lhs == nullptr) {
        char code[16];
        std::snprintf(code, sizeof code, "%02X", ValueKindCode(v));
        ConsoleContext ctx;
        ctx.Name = "MiniJson";
        MConsole::Error(std::string("how the heck is this field of empty type?! ") + code, ctx);
        return;
    }
    const bool objectValue = v.IsObject() || v.IsArray() || v.IsBoxed();
    // Runs before the switch so that a boxed value which already is of the target type is copied
    // directly, scalar targets included. Past this point a boxed value for most scalar codes
    // cannot be converted.
    if (v.IsBoxed() && TreeIsA(v, lhs, dest)) return;
    switch (lhs->code) {
        case TypeCode::Empty: return;
        case TypeCode::Object:
            if (objectValue) ObjectFromObject(lhs, v, dest);
            else ObjectFromScalar(lhs, v, dest);
            return;
        case TypeCode::DBNull: return;
        case TypeCode::Boolean: {
            bool out = false;
            switch (v.kind()) {
                case JsonValue::Kind::Bool: out = v.AsBool(); break;
                case JsonValue::Kind::Int: out = v.AsInt() != 0; break;
                case JsonValue::Kind::Double: out = v.AsDouble() != 0.0; break;
                case JsonValue::Kind::String: {
                    const std::string& s = v.AsString();
                    // Only the first character counts: empty text, "0", "false" and "F" are false,
                    // while "no" is true.
                    out = !(s.empty() || s[0] == '0' || s[0] == 'f' || s[0] == 'F');
                    break;
                }
                default: CannotConvert(lhs, v);
            }
            *static_cast<bool*>(dest) = out;
            return;
        }
        case TypeCode::Char: {
            uint32_t unit = 0;
            switch (v.kind()) {
                case JsonValue::Kind::Bool: unit = v.AsBool() ? 1 : 0; break;
                case JsonValue::Kind::String: unit = v.AsString().empty() ? 0 : engine::utf16At(v.AsString(), 0); break;
                case JsonValue::Kind::Int: {
                    int64_t x = v.AsInt();
                    // The limit follows the storage: one byte for char, one UTF-16 unit for
                    // char16_t. A larger or negative number overflows rather than being cut.
                    int64_t max = lhs->size == 1 ? 255 : 65535;
                    if (x < 0 || x > max) Overflow(lhs);
                    unit = static_cast<uint32_t>(x);
                    break;
                }
                default: CannotConvert(lhs, v);
            }
            if (lhs->size == 1) *static_cast<char*>(dest) = static_cast<char>(unit);
            else *static_cast<char16_t*>(dest) = static_cast<char16_t>(unit);
            return;
        }
        case TypeCode::SByte: StoreInt<int8_t>(lhs, v, dest); return;
        case TypeCode::Byte: StoreInt<uint8_t>(lhs, v, dest); return;
        case TypeCode::Int16: StoreInt<int16_t>(lhs, v, dest); return;
        case TypeCode::UInt16: StoreInt<uint16_t>(lhs, v, dest); return;
        case TypeCode::Int32: StoreInt<int32_t>(lhs, v, dest); return;
        case TypeCode::UInt32: StoreInt<uint32_t>(lhs, v, dest); return;
        case TypeCode::Int64: StoreInt<int64_t>(lhs, v, dest); return;
        case TypeCode::UInt64: StoreInt<uint64_t>(lhs, v, dest); return;
        case TypeCode::Single: StoreFloat<float>(lhs, v, dest); return;
        case TypeCode::Double: StoreFloat<double>(lhs, v, dest); return;
        case TypeCode::Decimal: StoreFloat<long double>(lhs, v, dest); return;
        case TypeCode::DateTime: {
            auto& out = *static_cast<engine::DateTime*>(dest);
            switch (v.kind()) {
                // The number's kind picks the reader: an integer is taken as the binary form of a
                // date, a double as Unix seconds. So 5 and 5.0 in the JSON can mean quite
                // different moments.
                case JsonValue::Kind::Int: {
                    auto when = engine::DateTime::fromBinary(v.AsInt());
                    if (!when) throw std::invalid_argument("The binary data is not a valid DateTime.");
                    out = *when;
                    return;
                }
                case JsonValue::Kind::Double: out = DateTimes::FromUnixSeconds(v.AsDouble()); return;
                case JsonValue::Kind::String: out = DateTimes::FromISO8601(v.AsString()); return;
                default: CannotConvert(lhs, v);
            }
        }
        // Text accepts every kind that gets here, so a string target never fails on the kind of
        // its value.
        case TypeCode::String: *static_cast<std::string*>(dest) = TextFormOf(v); return;
    }
}

// --- filling objects ------------------------------------------------------------------------

namespace {

// The shared pointer is built over an empty owner, so it keeps nothing alive. A type's reader may
// use the value during the call but must copy whatever it wants to keep.
JsonValue Wrap(const JsonObject& data) {
    // A view of the caller's dictionary that does not own it.
    return JsonValue(JsonObjectPtr(std::shared_ptr<void>(), const_cast<JsonObject*>(&data)));
}

}  // namespace

// Fills by the first route the type offers: its own reader, its dictionary slots, or its fields by
// name. Exceptions do not leave this method: on the first two routes they give false, on the third
// they cost only the field concerned.
bool MiniJson::ReflectFields(const Type* type, const JsonObject& data, void* target) {
    if (target == nullptr || type == nullptr) return false;
    try {
        if (type->readJson) return type->readJson(target, Wrap(data));
        if (type->dictSlot) {
            // Without exactly two generic arguments the value type is unknown, and entries are
            // stored as plain tree values.
            const Type* valueType = type->genericArgs.size() == 2 ? type->genericArgs[1] : TypeOf<JsonValue>();
            bool ok = true;
            data.Each([&](const std::string& key, const JsonValue& value) {
                if (!ok) return;
                void* slot = type->dictSlot(target, key);
                if (slot == nullptr) return;  // the map keeps its entry
                if (valueType == TypeOf<JsonValue>()) *static_cast<JsonValue*>(slot) = value;
                else ConvertValue(valueType, value, slot);
            });
            return ok;
        }
    } catch (...) {
        // Entries filled before the exception stay in the target, and so does the slot already
        // added for the failing key.
        return false;
    }
    // Counts members that found a field, so the loop can stop early: with two members and ten
    // fields it ends right after the second hit.
    std::size_t matched = 0;
    const std::size_t members = data.Count();
    for (const Field* f : TypeMembers::FieldsInOrder(type)) {
        if (matched >= members) break;
        if (f->has(FieldNonSerialized)) continue;
        const JsonValue* member = data.Find(f->name);
        if (member == nullptr) continue;
        // Counted before the conversion, so a member whose value is refused still makes the result
        // true. True means that a name matched, not that a value was stored.
        ++matched;
        try {
            void* at = f->address(target);
            if (f->type->code == TypeCode::Object && f->type != TypeOf<JsonValue>()) {
                // Built aside, so a value that fails half-way leaves the field as it was.
                Object fresh = detail::MakeBoxed(f->type);
                if (!fresh) continue;
                // Starts from the field's present value, so a conversion that returns without
                // writing gives the old value back rather than a default.
                f->type->copy(fresh.get(), at);
                ConvertValue(f->type, *member, fresh.get());
                f->type->copy(at, fresh.get());
            } else {
                // No copy aside is needed here, because these conversions write the target as
                // their last step.
                ConvertValue(f->type, *member, at);
            }
        } catch (...) {
            // a value that does not convert leaves its field as it was
        }
    }
    return matched > 0;
}

JsonValue MiniJson::Deserialize(std::string_view json, const Type* type) {
    if (json.empty()) return {};
    StringReader reader{std::string(json)};
    return DeserializeStream(reader, type);
}

// Gives back the tree itself when no type is asked for, when the JSON is bad, or when the tree
// already is of the type; otherwise a boxed object. Callers have to look at the kind of the
// result.
JsonValue MiniJson::DeserializeStream(TextReader& reader, const Type* type) {
    JsonValue tree = RecursiveParser::Parse(reader);
    if (type == nullptr || tree.IsNone() || type == TypeOf<JsonValue>()) return tree;
    {
        // TreeIsA copies on a match and so needs live storage to write to. The probe is only that
        // scratch space; the tree is what is returned.
        Object probe = detail::MakeBoxed(type);
        if (probe && TreeIsA(tree, type, probe.get())) return tree;
    }
    Object made = TypeMembers::ConstructDefault(type, true);
    if (!made) {
        ConsoleContext ctx;
        ctx.Identity = type;
        ctx.Alive = true;
        ctx.Name = TypeMembers::NiceName(type);
        MConsole::Warn("Given type is not default constructible!", ctx);
        // The fallback is the unconverted tree, not none, so the warning is the only sign that no
        // object was made.
        return tree;
    }
    // The results are not looked at: if nothing matched, or the tree is an array and the type has
    // no reader, the caller gets a default-constructed object.
    if (type->readJson) type->readJson(made.get(), tree);
    else if (const JsonObject* dict = tree.GetObject()) ReflectFields(type, *dict, made.get());
    return JsonValue(made);
}

bool MiniJson::TryDeserializeTyped(const Type* type, std::string_view json, void* obj) {
    if (json.empty()) {
        // Even empty text resets the object, as the stream variant does before filling; the
        // overwrite variants leave it alone.
        AssignDefault(type, obj);
        return false;
    }
    StringReader reader{std::string(json)};
    return TryDeserializeStreamTyped(type, reader, obj);
}

bool MiniJson::TryDeserializeStreamTyped(const Type* type, TextReader& reader, void* obj) {
    JsonValue tree = RecursiveParser::Parse(reader);
    // Comes before the constructor check, so a type that cannot be constructed still works when
    // the tree already is of it.
    if (TreeIsA(tree, type, obj)) return true;
    // Throws instead of returning false, and does so for bad JSON as well, because a none tree
    // never matches above.
    if (type == nullptr || type->construct == nullptr || type->is(TypeAbstract)) {
        throw std::invalid_argument("No parameterless constructor defined for " + TypeMembers::NiceName(type) + ".");
    }
    // Clears old contents first, so members missing from the JSON end up with defaults. This is
    // the difference from the overwrite variant.
    AssignDefault(type, obj);
    if (type->readJson) return type->readJson(obj, tree);
    const JsonObject* dict = tree.GetObject();
    if (dict == nullptr) {
        if (tree.IsArray() && type->listAppend) {
            const Type* element = type->elementType ? type->elementType : TypeOf<JsonValue>();
            // Elements go straight into the object. If one does not convert, the exception leaves
            // this call with the earlier elements already appended.
            for (const JsonValue& e : *tree.AsArray()) {
                void* slot = type->listAppend(obj);
                if (element == TypeOf<JsonValue>()) *static_cast<JsonValue*>(slot) = e;
                else ConvertValue(element, e, slot);
            }
            return true;
        }
        // A JsonValue target gets here only with a none tree, since TreeIsA took every other; its
        // default value then counts as a result.
        return type == TypeOf<JsonValue>();
    }
    return ReflectFields(type, *dict, obj);
}

bool MiniJson::TryDeserializeOverwriteTyped(const Type* type, std::string_view json, void* obj) {
    if (json.empty()) return false;
    StringReader reader{std::string(json)};
    return TryDeserializeStreamOverwriteTyped(type, reader, obj);
}

bool MiniJson::TryDeserializeStreamOverwriteTyped(const Type* type, TextReader& reader, void* obj) {
    JsonValue tree = RecursiveParser::Parse(reader);
    const JsonObject* dict = tree.GetObject();
    // Only a JSON object can overwrite. For an array, a scalar or bad JSON the target stays
    // untouched.
    if (dict == nullptr || type == nullptr) return false;
    if (type->readJson) return type->readJson(obj, tree);
    // A dictionary pointer target is given the parsed dictionary as a whole here; its old keys are
    // not merged with the new ones.
    if (type != TypeOf<JsonValue>() && TreeIsA(tree, type, obj)) return true;
    return ReflectFields(type, *dict, obj);
}

}  // namespace Larkspan::Mantle
