#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/android/JavaValue.h"

namespace engine {

class JavaClassDefinition;

// One object on the Java side: its class, its Java fields and the private state its stand-in
// keeps (an intent's action and extras, a file's path).
class JavaInstance {
public:
    JavaInstance(const JavaClassDefinition& definition, int id);

    const std::string& className() const { return m_ClassName; }
    // Numbers objects in creation order, for the call records ("android.content.Intent#3").
    int id() const { return m_Id; }

    std::map<std::string, JavaValue> fields;
    std::map<std::string, JavaValue> state;
    // The state under that key, or null.
    const JavaValue& stateOf(const std::string& key) const;

private:
    std::string m_ClassName;
    int m_Id;
};

// What a stand-in's method receives: the object it runs on (none for a static member) and the
// arguments, with checked reads that raise a BridgeError naming the member.
struct JavaCall {
    const std::string& className;
    const std::string& member;
    const std::shared_ptr<JavaInstance>& self;
    const JavaArgs& args;

    size_t arity() const { return args.size(); }
    // Raises NoSuchMethodError unless there are exactly `count` arguments.
    void expectArity(size_t count) const;
    bool boolean(size_t index) const;
    int32_t int32(size_t index) const;
    int64_t int64(size_t index) const;
    std::string string(size_t index) const;
    // An object argument of that class (any class when empty); null is refused.
    std::shared_ptr<JavaInstance> object(size_t index, std::string_view className = {}) const;
    std::shared_ptr<JavaProxy> proxy(size_t index) const;
    [[noreturn]] void noSuchMethod(std::string_view why) const;
};

using JavaMethod = std::function<JavaValue(const JavaCall&)>;

// A stand-in for one Java class: its constructor, methods and fields by name. Overloads share a
// name and tell themselves apart by the arguments. Tests change a definition to script answers:
//   JavaRuntime::define("android.provider.Settings$Secure")
//       .staticMethod("getString", JavaRuntime::raises("java.lang.SecurityException", "denied"));
class JavaClassDefinition {
public:
    explicit JavaClassDefinition(std::string name) : m_Name(std::move(name)) {}

    const std::string& name() const { return m_Name; }

    // Without one the class cannot be constructed (NoSuchMethodError).
    JavaClassDefinition& constructor(std::function<void(const JavaCall&)> construct);
    JavaClassDefinition& staticMethod(std::string name, JavaMethod method);
    JavaClassDefinition& method(std::string name, JavaMethod method);
    JavaClassDefinition& staticField(std::string name, JavaValue value);
    // A static field whose value is read afresh each time (a fact the test scripts); setting it
    // stores a plain value in its place.
    JavaClassDefinition& staticField(std::string name, std::function<JavaValue()> read);
    // Every new instance starts with this field at this value.
    JavaClassDefinition& field(std::string name, JavaValue initial);

    const std::function<void(const JavaCall&)>* findConstructor() const;
    const JavaMethod* findStaticMethod(std::string_view name) const;
    const JavaMethod* findMethod(std::string_view name) const;
    // The field's value; false when there is no such field.
    bool readStaticField(std::string_view name, JavaValue& out) const;
    bool writeStaticField(std::string_view name, JavaValue value);
    const std::map<std::string, JavaValue, std::less<>>& fields() const { return m_Fields; }

private:
    std::string m_Name;
    std::function<void(const JavaCall&)> m_Constructor;
    std::map<std::string, JavaMethod, std::less<>> m_StaticMethods;
    std::map<std::string, JavaMethod, std::less<>> m_Methods;
    struct StaticField {
        JavaValue value;
        std::function<JavaValue()> read;
    };
    std::map<std::string, StaticField, std::less<>> m_StaticFields;
    std::map<std::string, JavaValue, std::less<>> m_Fields;
};

// One thing the game did across the bridge, in order, for tests to check.
struct JavaCallRecord {
    enum class Kind { FindClass, Construct, CallStatic, Call, GetStatic, SetStatic, Get, Set, Dispose, Proxy };
    Kind kind = Kind::Call;
    std::string className;  // the interface for a proxy call
    std::string member;     // empty for FindClass, Construct and Dispose
    JavaArgs args;          // the value written for Set and SetStatic
    int objectId = 0;       // the instance for Call, Get, Set and Dispose
    bool found = true;      // FindClass: whether the class exists

    // "new android.content.Intent()", "android.content.Intent#1.setType(\"image/png\")",
    // "android.os.Build$VERSION.SDK_INT", "java.io.File#2.dispose()",
    // "proxy java.lang.Runnable.run()".
    std::string describe() const;
};

// The Java side of the bridge: the stand-in classes by fully qualified name and the record of
// every call. Main thread only. A test reset brings back the shipped stand-ins with their
// default answers (AndroidSystem) and an empty record.
class JavaRuntime {
public:
    // The definition of a class, made empty when the class is missing.
    static JavaClassDefinition& define(const std::string& className);
    // Makes a class missing, as on a device without the plug-in.
    static void remove(std::string_view className);
    static JavaClassDefinition* find(std::string_view className);

    // Makes an object of a defined class without running its constructor (what stand-ins hand
    // out: a system service, a result object). Not recorded.
    static std::shared_ptr<JavaInstance> make(std::string_view className);

    static const std::vector<JavaCallRecord>& calls();
    // describe() of every record, in order.
    static std::vector<std::string> callTexts();
    // Records of calls to this member of this class (static or on its objects).
    static std::vector<JavaCallRecord> callsTo(std::string_view className, std::string_view member);
    static void clearCalls();

    // Stand-in methods for scripting.
    static JavaMethod returns(JavaValue value);
    static JavaMethod raises(std::string javaClass, std::string message);

    // For the bridge.
    static void record(JavaCallRecord record);
};

}  // namespace engine
