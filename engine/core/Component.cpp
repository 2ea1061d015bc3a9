/*
 * Implements the component calls that need the full owner, world or routine types. Each goes
 * through the owning object, the world or the routine system, and several have a fallback for a
 * component that has no owner yet.
 */
#include "engine/core/Component.h"

#include <typeinfo>

#include "engine/core/TypeName.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

Component::Component(const Component& other) : Object(other), m_Enabled(other.m_Enabled) {}

Component::~Component() {
    // Normally already stopped by the destroy; this covers a component freed by a reset.
    m_Routines.clear();
}

Transform& Component::transform() const { return m_Owner->transform(); }

const std::string& Component::name() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return m_Owner ? m_Owner->name() : none;
}

void Component::setEnabled(bool enabled) {
    // Without an owner the flag is simply stored, and the world is not told.
    if (!m_Owner) {
        m_Enabled = enabled;
        return;
    }
    World::get().setEnabled(*this, enabled);
}

RoutineHandle Component::startRoutine(Routine routine, RoutineOptions options) {
    return engine::startRoutine(*this, std::move(routine), std::move(options));
}

void Component::stopRoutine(RoutineHandle& handle) {
    // A handle to a routine hosted by another component is left alone.
    if (handle.host() == this) handle.stop();
}

int Component::sendMessage(std::string_view method, std::string_view argument) const {
    return m_Owner ? m_Owner->sendMessage(method, argument) : 0;
}

int Component::runningRoutineCount() const { return static_cast<int>(m_Routines.size()); }

std::string componentTypeName(const Component& component) { return typeName(typeid(component)); }

}  // namespace engine
