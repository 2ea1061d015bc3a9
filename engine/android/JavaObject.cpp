/*
 * Carries out what C++ code asks of Java objects, classes and proxies against the definitions held
 * by JavaRuntime. A request is written to the call record, its handler is looked up by name and
 * run with a JavaCall, and javaResult then turns the answer into the C++ type the caller expects.
 * Definitions are looked up anew at each use, so a redefined member also applies to existing
 * objects. Objects refuse a call once disposed or when null, before anything is recorded; classes
 * record first and check afterwards.
 */
#include "engine/android/JavaObject.h"

#include "engine/android/JavaRuntime.h"

namespace engine {

namespace detail {
namespace {

// Java finds a method by its full signature, return type included, so expecting the wrong type is
// reported as a missing method.
[[noreturn]] void wrongResult(const std::string& what, const char* declared, const JavaValue& value) {
    throw BridgeError("java.lang.NoSuchMethodError",
                      what + " answers a " + javaKindName(value.kind()) + ", not a " + declared);
}

// Replaces the getter's own BridgeError with one that names the member and both types. wrongResult
// doesn't return, so the catch branch needs no value.
template <class F>
auto read(const JavaValue& value, const std::string& what, const char* declared, F get) {
    try {
        return get(value);
    } catch (const BridgeError&) {
        wrongResult(what, declared, value);
    }
}

}  // namespace

// Accepts and drops whatever the method answered, so a caller may ignore a result.
template <>
void javaResult<void>(const JavaValue&, const std::string&) {}

template <>
bool javaResult<bool>(const JavaValue& value, const std::string& what) {
    return read(value, what, "boolean", [](const JavaValue& v) { return v.asBool(); });
}

template <>
int32_t javaResult<int32_t>(const JavaValue& value, const std::string& what) {
    return read(value, what, "int", [](const JavaValue& v) { return v.asInt(); });
}

template <>
int64_t javaResult<int64_t>(const JavaValue& value, const std::string& what) {
    return read(value, what, "long", [](const JavaValue& v) { return v.asLong(); });
}

template <>
float javaResult<float>(const JavaValue& value, const std::string& what) {
    return read(value, what, "float", [](const JavaValue& v) { return v.asFloat(); });
}

template <>
double javaResult<double>(const JavaValue& value, const std::string& what) {
    return read(value, what, "double", [](const JavaValue& v) { return v.asDouble(); });
}

template <>
std::string javaResult<std::string>(const JavaValue& value, const std::string& what) {
    return read(value, what, "String", [](const JavaValue& v) { return v.asString(); });
}

template <>
JavaObject javaResult<JavaObject>(const JavaValue& value, const std::string& what) {
    // A text asked for as an object is a java.lang.String object, as on a device.
    if (value.kind() == JavaKind::String) {
        auto text = JavaRuntime::make("java.lang.String");
        text->state["value"] = value;
        return JavaObject(std::move(text));
    }
    return JavaObject(read(value, what, "object", [](const JavaValue& v) { return v.asObject(); }));
}

}  // namespace detail

// [SECTION] objects

namespace {

// The arguments are taken by value, so the record owns its copy while the caller goes on to pass
// its own to the handler.
void note(JavaCallRecord::Kind kind, const std::string& className, std::string_view member = {}, JavaArgs args = {},
          int objectId = 0, bool found = true) {
    JavaCallRecord record;
    record.kind = kind;
    record.className = className;
    record.member = std::string(member);
    record.args = std::move(args);
    record.objectId = objectId;
    record.found = found;
    JavaRuntime::record(std::move(record));
}

}  // namespace

// A null instance leaves m_Ref empty, which is what isNull tests. The disposed flag lives in the
// Ref: objects sharing it are disposed together, while a second JavaObject made from the same
// instance gets its own flag.
JavaObject::JavaObject(std::shared_ptr<JavaInstance> instance) {
    if (instance) m_Ref = std::make_shared<Ref>(Ref{std::move(instance)});
}

// The attempt is recorded before the checks, so a failed construction shows up too. A class
// defined without a constructor cannot be made this way, though JavaRuntime::make still makes one,
// as it does for the activity.
JavaObject JavaObject::construct(std::string_view className, JavaArgs args) {
    JavaClassDefinition* definition = JavaRuntime::find(className);
    note(JavaCallRecord::Kind::Construct, std::string(className), {}, args);
    if (!definition) throw BridgeError("java.lang.ClassNotFoundException", std::string(className));
    const auto* construct = definition->findConstructor();
    if (!construct) throw BridgeError("java.lang.NoSuchMethodError", std::string(className) + " has no constructor");
    // The bare instance exists before the constructor runs, because the handler fills in its state
    // through self.
    auto self = JavaRuntime::make(className);
    const std::string member = "<init>";
    (*construct)(JavaCall{definition->name(), member, self, args});
    return JavaObject(std::move(self));
}

bool JavaObject::isNull() const { return !m_Ref; }

const std::string& JavaObject::className() const {
    // The function returns a reference, so a null object needs an empty string that outlives the
    // call.
    static const std::string none;
    return m_Ref ? m_Ref->instance->className() : none;
}

// Null raises the exception Java would raise, disposal a BridgeError for misuse of the bridge. The
// returned reference points into m_Ref and is good only as long as this object holds it.
const std::shared_ptr<JavaInstance>& JavaObject::live(std::string_view what) const {
    if (!m_Ref) throw JavaException("java.lang.NullPointerException", std::string(what) + " on a null object");
    if (m_Ref->disposed)
        throw BridgeError("java.lang.IllegalStateException",
                          m_Ref->instance->className() + "." + std::string(what) + " after dispose");
    return m_Ref->instance;
}

JavaValue JavaObject::invoke(std::string_view method, JavaArgs args) {
    const auto& self = live(method);
    // Recorded once the object has proved usable but before the method is looked up, so an unknown
    // method leaves a record and a call on a null object does not.
    note(JavaCallRecord::Kind::Call, self->className(), method, args, self->id());
    JavaClassDefinition* definition = JavaRuntime::find(self->className());
    const JavaMethod* handler = definition ? definition->findMethod(method) : nullptr;
    if (!handler) {
        // Every object answers toString, as in Java.
        if (method == "toString" && args.empty()) {
            // Reached only when the class has no toString of its own, as Locale has. A Uri answers
            // its text; an Intent with id 7 answers "android.content.Intent@7".
            const JavaValue& text = self->stateOf("value");
            return text.kind() == JavaKind::String ? text
                                                   : JavaValue(self->className() + "@" + std::to_string(self->id()));
        }
        throw BridgeError("java.lang.NoSuchMethodError", self->className() + "." + std::string(method));
    }
    const std::string member(method);
    return (*handler)(JavaCall{self->className(), member, self, args});
}

JavaValue JavaObject::getField(std::string_view field) {
    const auto& self = live(field);
    note(JavaCallRecord::Kind::Get, self->className(), field, {}, self->id());
    auto it = self->fields.find(std::string(field));
    if (it == self->fields.end())
        throw BridgeError("java.lang.NoSuchFieldError", self->className() + "." + std::string(field));
    return it->second;
}

// Changes an existing field and cannot add one. The kinds must match unless either side is null:
// targetSdkVersion refuses a text, while a field that was set to null accepts any kind next.
void JavaObject::set(std::string_view field, JavaValue value) {
    const auto& self = live(field);
    // The value is copied into the record here, before it is moved into the field at the end.
    note(JavaCallRecord::Kind::Set, self->className(), field, {value}, self->id());
    auto it = self->fields.find(std::string(field));
    if (it == self->fields.end())
        throw BridgeError("java.lang.NoSuchFieldError", self->className() + "." + std::string(field));
    if (!value.isNull() && !it->second.isNull() && value.kind() != it->second.kind())
        throw BridgeError("java.lang.IllegalArgumentException",
                          self->className() + "." + std::string(field) + " is a " + javaKindName(it->second.kind()) +
                              ", not a " + javaKindName(value.kind()));
    it->second = std::move(value);
}

void JavaObject::dispose() {
    // Disposing a null object or disposing twice does nothing and leaves no second record.
    if (!m_Ref || m_Ref->disposed) return;
    m_Ref->disposed = true;
    note(JavaCallRecord::Kind::Dispose, m_Ref->instance->className(), {}, {}, m_Ref->instance->id());
}

bool JavaObject::disposed() const { return m_Ref && m_Ref->disposed; }

// Does not check for disposal, so a disposed object can still be converted and passed as an
// argument; only its own members are closed.
std::shared_ptr<JavaInstance> JavaObject::instance() const { return m_Ref ? m_Ref->instance : nullptr; }

JavaObject::operator JavaValue() const { return JavaValue(instance()); }

// [SECTION] classes

JavaClass::JavaClass(std::string className) : m_Name(std::move(className)) {
    // A missing class doesn't throw here. The outcome goes into the record, and definition()
    // throws at the first use.
    m_Found = JavaRuntime::find(m_Name) != nullptr;
    note(JavaCallRecord::Kind::FindClass, m_Name, {}, {}, 0, m_Found);
}

// The check for disposal comes first, so a disposed class reports that even when it was never
// defined.
JavaClassDefinition& JavaClass::definition() const {
    if (m_Disposed) throw BridgeError("java.lang.IllegalStateException", m_Name + " used after dispose");
    JavaClassDefinition* definition = JavaRuntime::find(m_Name);
    if (!definition) throw BridgeError("java.lang.ClassNotFoundException", m_Name.empty() ? "no class" : m_Name);
    return *definition;
}

JavaValue JavaClass::invokeStatic(std::string_view method, JavaArgs args) {
    note(JavaCallRecord::Kind::CallStatic, m_Name, method, args);
    JavaClassDefinition& cls = definition();
    const JavaMethod* handler = cls.findStaticMethod(method);
    if (!handler) throw BridgeError("java.lang.NoSuchMethodError", m_Name + "." + std::string(method));
    // A static call has no receiver, so its handler gets an empty self and must not use it.
    static const std::shared_ptr<JavaInstance> none;
    const std::string member(method);
    return (*handler)(JavaCall{cls.name(), member, none, args});
}

JavaValue JavaClass::getStaticField(std::string_view field) {
    note(JavaCallRecord::Kind::GetStatic, m_Name, field);
    JavaValue value;
    if (!definition().readStaticField(field, value))
        throw BridgeError("java.lang.NoSuchFieldError", m_Name + "." + std::string(field));
    return value;
}

void JavaClass::setStatic(std::string_view field, JavaValue value) {
    // Copies the value for the record before the next line moves it away.
    note(JavaCallRecord::Kind::SetStatic, m_Name, field, {value});
    if (!definition().writeStaticField(field, std::move(value)))
        throw BridgeError("java.lang.NoSuchFieldError", m_Name + "." + std::string(field));
}

void JavaClass::dispose() {
    // A JavaClass with an empty name stands for no class, so there is nothing to dispose or
    // record.
    if (m_Disposed || m_Name.empty()) return;
    m_Disposed = true;
    note(JavaCallRecord::Kind::Dispose, m_Name);
}

// [SECTION] proxies

JavaValue JavaProxy::invoke(std::string_view method, const JavaArgs& args) {
    // Calls from the Java side arrive here, for example when the main-thread queue invokes "run"
    // on a posted runnable. They are recorded even when no handler is set.
    note(JavaCallRecord::Kind::Proxy, m_Interface, method, args);
    auto it = m_Handlers.find(method);
    if (it == m_Handlers.end())
        throw BridgeError("java.lang.NoSuchMethodError", "proxy of " + m_Interface + " has no " + std::string(method));
    return it->second(args);
}

// Wraps a handler without a result so that it answers null, which lets one map hold both sorts.
// Setting a method again replaces its handler.
void JavaProxy::on(std::string method, std::function<void(const JavaArgs&)> handler) {
    m_Handlers[std::move(method)] = [handler = std::move(handler)](const JavaArgs& args) {
        handler(args);
        return JavaValue();
    };
}

void JavaProxy::onReturning(std::string method, Handler handler) { m_Handlers[std::move(method)] = std::move(handler); }

// An empty function is allowed and does nothing when run; without the test, calling it would throw
// std::bad_function_call.
JavaRunnable::JavaRunnable(std::function<void()> run) : JavaProxy("java.lang.Runnable") {
    on("run", [run = std::move(run)](const JavaArgs&) {
        if (run) run();
    });
}

}  // namespace engine

