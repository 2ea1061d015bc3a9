/*
 * Keeps the template builders in one map by name, shared by registration and lookup.
 */
#include "engine/assets/TemplateRegistry.h"

#include <map>
#include <utility>

namespace engine {
namespace {

// Created on first use, so statics in other source files can register builders before main
// whatever their initialisation order.
std::map<std::string, TemplateRegistry::Builder, std::less<>>& builders() {
    static std::map<std::string, TemplateRegistry::Builder, std::less<>> b;
    return b;
}

}  // namespace

void TemplateRegistry::add(std::string name, Builder builder) { builders()[std::move(name)] = std::move(builder); }

bool TemplateRegistry::has(std::string_view name) { return find(name) != nullptr; }

const TemplateRegistry::Builder* TemplateRegistry::find(std::string_view name) {
    auto it = builders().find(name);
    return it == builders().end() ? nullptr : &it->second;
}

}  // namespace engine
