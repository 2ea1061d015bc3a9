/*
 * Gathers an event's attributes and dimensions through chained calls, then hands it to
 * HalcyonCloud as a log or as a template. A map is taken from the pool when first needed, and from
 * then on copies of the builder share it, so a value set through one shows in the others. An empty
 * name is reported on construction and again stops both hand-overs.
 */
#include "analytics/vireo/EventBuilder.h"

#include "analytics/vireo/HalcyonCloud.h"
#include "analytics/vireo/InternalPools.h"
#include "analytics/vireo/VireoClientException.h"
#include "mantle/Types/IOResult.h"

namespace Larkspan::Vireo {

EventBuilder::EventBuilder(std::string eventName, Dict attributes)
    : EventName(std::move(eventName)), Attributes(std::move(attributes)) {
    if (EventName.empty())
        ReportNonFatal(Mantle::ArgumentException("only non-empty strings are valid event names", "eventName"));
}

EventBuilder EventBuilder::Attribute(const std::string& attributeName, JsonValue value) {
    // The map is stored in this builder before the copy is returned, so the value is kept even if
    // the caller ignores the result.
    if (!Attributes) Attributes = InternalPools::GetMap();
    Attributes->Set(attributeName, std::move(value));
    return *this;
}

EventBuilder EventBuilder::Attribute(const std::string& attributeName, Getter getter) {
    return Attribute(attributeName, FromGetter(std::move(getter)));
}

EventBuilder EventBuilder::Dimension(const std::string& dimensionName, JsonValue value) {
    if (!Dimensions) Dimensions = InternalPools::GetMap();
    Dimensions->Set(dimensionName, std::move(value));
    return *this;
}

JsonValue EventBuilder::operator[](const std::string& attributeName) const {
    if (!Attributes) return {};
    const JsonValue* value = Attributes->Find(attributeName);
    return value ? *value : JsonValue();
}

void EventBuilder::SetAsTemplate() {
    if (EventName.empty()) {
        ReportNonFatal(VireoClientException::About(*this, "called SetAsTemplate() with empty/default EventName"));
        return;
    }
    // With both maps made before the template is stored, copies looked up later share them instead
    // of each making its own.
    if (!Attributes) Attributes = InternalPools::GetMap();
    if (!Dimensions) Dimensions = InternalPools::GetMap();
    IsTemplate = true;
    HalcyonCloud::ReceiveEventTemplate(*this);
}

void EventBuilder::LogNow() {
    if (EventName.empty()) {
        ReportNonFatal(VireoClientException::About(*this, "called LogNow() with empty/default EventName"));
        return;
    }
    try {
        HalcyonCloud::ReceiveLogEvent(*this, false);
    } catch (...) {
        ReportCurrent(HalcyonCloud::Agent());
    }
}

namespace {

Dict CloneMap(const Dict& from) {
    // A null map stays null, and Attribute or Dimension makes one if it is needed.
    if (!from) return nullptr;
    MapPtr copy = InternalPools::GetMap(static_cast<int32_t>(from->Count()));
    if (VireoMap* pooled = AsPooledMap(from)) copy->Entries().Union(pooled->Entries(), false);
    else from->Each([&](const std::string& key, const JsonValue& value) { copy->Entries().Set(key, value); });
    return copy;
}

}  // namespace

// The same name gives a copy that shares the maps and keeps IsTemplate. A new name gets its own
// maps and is no template, so its maps may go back to the pool once it is logged.
EventBuilder EventBuilder::MakeClone(const std::string& newName) const {
    if (newName == EventName) return *this;
    EventBuilder clone(newName, nullptr);
    clone.Attributes = CloneMap(Attributes);
    clone.Dimensions = CloneMap(Dimensions);
    return clone;
}

}  // namespace Larkspan::Vireo
