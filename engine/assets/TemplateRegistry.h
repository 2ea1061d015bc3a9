#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class SceneObject;

// Templates are C++ builders registered by name, as scenes are; the catalogue names the builder
// of each template key. A builder fills the template's root (a template object, outside every
// scene): its components, and children made under it.
class TemplateRegistry {
public:
    using Builder = std::function<void(SceneObject& root)>;
    // Registering a name again replaces its builder. Builders are code: a test reset keeps them.
    static void add(std::string name, Builder builder);
    static bool has(std::string_view name);
    // Null when none is registered under the name.
    static const Builder* find(std::string_view name);
};

// Registers a template builder for the life of a static.
struct TemplateRegistration {
    TemplateRegistration(std::string name, TemplateRegistry::Builder builder) {
        TemplateRegistry::add(std::move(name), std::move(builder));
    }
};

}  // namespace engine
