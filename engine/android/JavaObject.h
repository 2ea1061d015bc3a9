#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/android/JavaValue.h"

namespace engine {

class JavaClassDefinition;
class JavaInstance;

namespace detail {
// The declared result of a call: void, bool, int32_t, int64_t, float, double, std::string or
// JavaObject. A result of another kind is a BridgeError; null gives "" for a text.
template <class R>
R javaResult(const JavaValue& value, const std::string& what);
}  // namespace detail

// The game's reference to a Java object. Copies refer to the same object; dispose() releases it
// for all of them (a disposed reference raises a BridgeError when used). A null reference (a
// method that answered null) raises java.lang.NullPointerException when called.
//   JavaObject intent = JavaObject::create("android.content.Intent", "android.intent.action.VIEW", uri);
//   intent.call("setType", "image/png");
//   std::string action = intent.call<std::string>("getAction");
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<JavaInstance> instance);

    // Runs the class's constructor with the arguments; a BridgeError for a missing class or
    // constructor.
    template <class... A>
    static JavaObject create(std::string_view className, A&&... args) {
        return construct(className, JavaArgs{JavaValue(std::forward<A>(args))...});
    }
    static JavaObject construct(std::string_view className, JavaArgs args);

    bool isNull() const;
    explicit operator bool() const { return !isNull(); }
    // "" for null.
    const std::string& className() const;

    template <class R = void, class... A>
    R call(std::string_view method, A&&... args) {
        return detail::javaResult<R>(invoke(method, JavaArgs{JavaValue(std::forward<A>(args))...}),
                                     std::string(method));
    }
    template <class R>
    R get(std::string_view field) {
        return detail::javaResult<R>(getField(field), std::string(field));
    }
    void set(std::string_view field, JavaValue value);

    // Safe to call again, and on null.
    void dispose();
    bool disposed() const;

    // The object as the Java side holds it (stand-ins and tests read its state).
    std::shared_ptr<JavaInstance> instance() const;
    operator JavaValue() const;

private:
    JavaValue invoke(std::string_view method, JavaArgs args);
    JavaValue getField(std::string_view field);
    const std::shared_ptr<JavaInstance>& live(std::string_view what) const;

    struct Ref {
        std::shared_ptr<JavaInstance> instance;
        bool disposed = false;
    };
    std::shared_ptr<Ref> m_Ref;
};

// The game's handle to a Java class by its fully qualified name ("android.os.Build$VERSION").
// Resolving never raises: a missing class gives a handle that is not valid, and calls on it
// raise java.lang.ClassNotFoundException as a BridgeError.
class JavaClass {
public:
    JavaClass() = default;
    explicit JavaClass(std::string className);

    bool valid() const { return m_Found && !m_Disposed; }
    const std::string& name() const { return m_Name; }

    template <class R = void, class... A>
    R callStatic(std::string_view method, A&&... args) {
        return detail::javaResult<R>(invokeStatic(method, JavaArgs{JavaValue(std::forward<A>(args))...}),
                                     std::string(method));
    }
    template <class R>
    R getStatic(std::string_view field) {
        return detail::javaResult<R>(getStaticField(field), std::string(field));
    }
    void setStatic(std::string_view field, JavaValue value);
    void dispose();

private:
    JavaValue invokeStatic(std::string_view method, JavaArgs args);
    JavaValue getStaticField(std::string_view field);
    JavaClassDefinition& definition() const;

    std::string m_Name;
    bool m_Found = false;
    bool m_Disposed = false;
};

// A game-side object implementing a Java interface: the Java side calls its methods by name.
//   struct Listener : JavaProxy {
//       Listener() : JavaProxy("com.example.Listener") { on("onDone", [this](const JavaArgs&) { ... }); }
//   };
class JavaProxy {
public:
    explicit JavaProxy(std::string interfaceName) : m_Interface(std::move(interfaceName)) {}
    virtual ~JavaProxy() = default;
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    const std::string& interfaceName() const { return m_Interface; }

    // What the Java side does: recorded, then routed to the handler of that name. A method the
    // proxy does not handle raises java.lang.NoSuchMethodError (a BridgeError).
    JavaValue invoke(std::string_view method, const JavaArgs& args = {});

protected:
    using Handler = std::function<JavaValue(const JavaArgs&)>;
    void on(std::string method, std::function<void(const JavaArgs&)> handler);
    void onReturning(std::string method, Handler handler);

private:
    std::string m_Interface;
    std::map<std::string, Handler, std::less<>> m_Handlers;
};

// A java.lang.Runnable whose run() calls a function (what runOnUiThread takes).
class JavaRunnable final : public JavaProxy {
public:
    explicit JavaRunnable(std::function<void()> run);
};

}  // namespace engine
