#include "engine/android/JavaRuntime.h"

#include <utility>

#include "engine/android/AndroidSystem.h"
#include "engine/android/JavaObject.h"
#include "engine/core/ProcessRegistry.h"

namespace engine {
namespace {

struct RuntimeState {
    std::map<std::string, std::unique_ptr<JavaClassDefinition>, std::less<>> classes;
    std::vector<JavaCallRecord> calls;
    int nextObjectId = 1;
    bool installed = false;
};

RuntimeState& runtime() {
    static RuntimeState s;
    static ResetOnTestReset reset{"engine.JavaRuntime", [] { s = RuntimeState{}; }};
    if (!s.installed) {
        // Flagged first: installing defines classes, which comes back here.
        s.installed = true;
        detail::installAndroidStandIns();
    }
    return s;
}

std::string joinArgs(const JavaArgs& args) {
    std::string out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += args[i].describe();
    }
    return out;
}

}  // namespace

// [SECTION] instances and calls

JavaInstance::JavaInstance(const JavaClassDefinition& definition, int id) : m_ClassName(definition.name()), m_Id(id) {
    for (const auto& [name, initial] : definition.fields()) fields.emplace(name, initial);
}

// The shared static null lets a missing key be answered by reference without adding an entry to
// the map.
const JavaValue& JavaInstance::stateOf(const std::string& key) const {
    static const JavaValue null;
    auto it = state.find(key);
    return it == state.end() ? null : it->second;
}

void JavaCall::expectArity(size_t count) const {
    if (args.size() != count)
        noSuchMethod("takes " + std::to_string(count) + " arguments, not " + std::to_string(args.size()));
}

void JavaCall::noSuchMethod(std::string_view why) const {
    throw BridgeError("java.lang.NoSuchMethodError", className + "." + member + " " + std::string(why));
}

namespace {
// Indexes count from 0 but messages count from 1: index 1 with a single argument reports "is
// missing argument 2".
const JavaValue& argument(const JavaCall& call, size_t index) {
    if (index >= call.args.size()) call.noSuchMethod("is missing argument " + std::to_string(index + 1));
    return call.args[index];
}

// Runs one typed read and rethrows its kind mismatch as a NoSuchMethodError naming the member and
// the argument position, since in Java a call with the wrong argument types matches no overload.
// The catch needs no return because noSuchMethod never comes back.
template <class F>
auto checked(const JavaCall& call, size_t index, F read) {
    try {
        return read(argument(call, index));
    } catch (const BridgeError& e) {
        call.noSuchMethod("argument " + std::to_string(index + 1) + ": " + e.what());
    }
}
}  // namespace

bool JavaCall::boolean(size_t index) const {
    return checked(*this, index, [](const JavaValue& v) { return v.asBool(); });
}

int32_t JavaCall::int32(size_t index) const {
    return checked(*this, index, [](const JavaValue& v) { return v.asInt(); });
}

int64_t JavaCall::int64(size_t index) const {
    return checked(*this, index, [](const JavaValue& v) { return v.asLong(); });
}

std::string JavaCall::string(size_t index) const {
    return checked(*this, index, [](const JavaValue& v) { return v.asString(); });
}

std::shared_ptr<JavaInstance> JavaCall::object(size_t index, std::string_view wanted) const {
    auto object = checked(*this, index, [](const JavaValue& v) { return v.asObject(); });
    // Null is a valid object value to asObject, so it is refused here, as a plain JavaException
    // and not a BridgeError: the call was possible, but the Java code would have failed on null.
    if (!object) throw JavaException("java.lang.NullPointerException", className + "." + member + " was given null");
    // Class names are compared exactly; there is no notion of a subclass or an implemented
    // interface.
    if (!wanted.empty() && object->className() != wanted)
        noSuchMethod("argument " + std::to_string(index + 1) + " is a " + object->className() + ", not a " +
                     std::string(wanted));
    return object;
}

// Unlike object(), null has no branch of its own here: asProxy rejects it as a wrong kind, so it
// ends as a NoSuchMethodError.
std::shared_ptr<JavaProxy> JavaCall::proxy(size_t index) const {
    return checked(*this, index, [](const JavaValue& v) { return v.asProxy(); });
}

// [SECTION] class definitions

JavaClassDefinition& JavaClassDefinition::constructor(std::function<void(const JavaCall&)> construct) {
    m_Constructor = std::move(construct);
    return *this;
}

// Registering a name again replaces the earlier callable, so one callable has to serve all
// overloads of that name.
JavaClassDefinition& JavaClassDefinition::staticMethod(std::string name, JavaMethod method) {
    m_StaticMethods[std::move(name)] = std::move(method);
    return *this;
}

JavaClassDefinition& JavaClassDefinition::method(std::string name, JavaMethod method) {
    m_Methods[std::move(name)] = std::move(method);
    return *this;
}

JavaClassDefinition& JavaClassDefinition::staticField(std::string name, JavaValue value) {
    m_StaticFields[std::move(name)] = StaticField{std::move(value), {}};
    return *this;
}

// The stored value stays null here; readStaticField ignores it while a reader is set.
JavaClassDefinition& JavaClassDefinition::staticField(std::string name, std::function<JavaValue()> read) {
    m_StaticFields[std::move(name)] = StaticField{{}, std::move(read)};
    return *this;
}

JavaClassDefinition& JavaClassDefinition::field(std::string name, JavaValue initial) {
    m_Fields[std::move(name)] = std::move(initial);
    return *this;
}

// An empty std::function means no constructor was given, and is reported as nullptr so that
// callers needn't test the function itself.
const std::function<void(const JavaCall&)>* JavaClassDefinition::findConstructor() const {
    return m_Constructor ? &m_Constructor : nullptr;
}

// The pointer leads into the map, so it stays valid while the definition lives; registering the
// name again changes the callable behind it.
const JavaMethod* JavaClassDefinition::findStaticMethod(std::string_view name) const {
    auto it = m_StaticMethods.find(name);
    return it == m_StaticMethods.end() ? nullptr : &it->second;
}

const JavaMethod* JavaClassDefinition::findMethod(std::string_view name) const {
    auto it = m_Methods.find(name);
    return it == m_Methods.end() ? nullptr : &it->second;
}

bool JavaClassDefinition::readStaticField(std::string_view name, JavaValue& out) const {
    auto it = m_StaticFields.find(name);
    if (it == m_StaticFields.end()) return false;
    out = it->second.read ? it->second.read() : it->second.value;
    return true;
}

bool JavaClassDefinition::writeStaticField(std::string_view name, JavaValue value) {
    auto it = m_StaticFields.find(name);
    if (it == m_StaticFields.end()) return false;
    // The whole entry is replaced to drop the reader as well; otherwise the reader would win on
    // the next read and the written value would never show. An unknown name is refused above, not
    // created.
    it->second = StaticField{std::move(value), {}};
    return true;
}

// [SECTION] records

std::string JavaCallRecord::describe() const {
    // Ids start at 1, so 0 means there is no instance and the class name stands alone: id 3 gives
    // "java.io.File#3", id 0 gives "java.io.File".
    const std::string target = objectId ? className + "#" + std::to_string(objectId) : className;
    switch (kind) {
        case Kind::FindClass: return "class " + className + (found ? "" : " (missing)");
        case Kind::Construct: return "new " + className + "(" + joinArgs(args) + ")";
        case Kind::CallStatic:
        case Kind::Call: return target + "." + member + "(" + joinArgs(args) + ")";
        case Kind::GetStatic:
        case Kind::Get: return target + "." + member;
        case Kind::SetStatic:
        case Kind::Set: return target + "." + member + " = " + joinArgs(args);
        case Kind::Dispose: return target + ".dispose()";
        case Kind::Proxy: return "proxy " + className + "." + member + "(" + joinArgs(args) + ")";
    }
    return {};
}

// [SECTION] the runtime

JavaClassDefinition& JavaRuntime::define(const std::string& className) {
    auto& classes = runtime().classes;
    auto it = classes.find(className);
    if (it == classes.end()) it = classes.emplace(className, std::make_unique<JavaClassDefinition>(className)).first;
    return *it->second;
}

// Destroys the definition, so pointers and references to it dangle. Existing instances keep their
// own class name and fields. Removing an unknown name does nothing.
void JavaRuntime::remove(std::string_view className) {
    auto& classes = runtime().classes;
    if (auto it = classes.find(className); it != classes.end()) classes.erase(it);
}

JavaClassDefinition* JavaRuntime::find(std::string_view className) {
    auto& classes = runtime().classes;
    auto it = classes.find(className);
    return it == classes.end() ? nullptr : it->second.get();
}

std::shared_ptr<JavaInstance> JavaRuntime::make(std::string_view className) {
    JavaClassDefinition* definition = find(className);
    if (!definition) throw BridgeError("java.lang.ClassNotFoundException", std::string(className));
    return std::make_shared<JavaInstance>(*definition, runtime().nextObjectId++);
}

// A live view, not a snapshot: later records may reallocate the vector and invalidate iterators
// and element references.
const std::vector<JavaCallRecord>& JavaRuntime::calls() { return runtime().calls; }

std::vector<std::string> JavaRuntime::callTexts() {
    std::vector<std::string> out;
    for (const JavaCallRecord& record : runtime().calls) out.push_back(record.describe());
    return out;
}

// The kind isn't compared, so reads and writes of a field with that name are returned as well as
// method calls.
std::vector<JavaCallRecord> JavaRuntime::callsTo(std::string_view className, std::string_view member) {
    std::vector<JavaCallRecord> out;
    for (const JavaCallRecord& record : runtime().calls)
        if (record.className == className && record.member == member) out.push_back(record);
    return out;
}

// Object ids keep counting; only a reset starts them again at 1.
void JavaRuntime::clearCalls() { runtime().calls.clear(); }

// Each call answers with a copy of the value. For an object, the copies share one instance, so
// changes made through one answer show in the next.
JavaMethod JavaRuntime::returns(JavaValue value) {
    return [value = std::move(value)](const JavaCall&) { return value; };
}

JavaMethod JavaRuntime::raises(std::string javaClass, std::string message) {
    return [javaClass = std::move(javaClass), message = std::move(message)](const JavaCall&) -> JavaValue {
        throw JavaException(javaClass, message);
    };
}

void JavaRuntime::record(JavaCallRecord record) { runtime().calls.push_back(std::move(record)); }

}  // namespace engine
