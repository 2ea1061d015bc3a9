#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "mantle/Runtime/Comparator.h"

namespace Larkspan::Mantle {

// The comparator for engine objects, which can be destroyed while handles to them remain: a
// destroyed object is None, and the hash is the object's instance id (0 for none).
//
// It is also a comparator of boxed objects, so that it can key maps of plain objects: on that
// face only the None test is its own (a boxed engine object is None once destroyed, whatever
// the boxed handle's type).
template <class T>
class EngineSavvyComparator : public Comparator<Object>, public IComparator<engine::Handle<T>> {
public:
    using Handle = engine::Handle<T>;

    bool IsNone(const Object& obj) const override {
        if (const auto* h = obj.as<Handle>()) return !h->alive();
        return Comparator<Object>::IsNone(obj);
    }
    using Comparator<Object>::GetTypeCode;
    using Comparator<Object>::Equals;
    using Comparator<Object>::GetHashCode;
    using Comparator<Object>::Compare;

    static const EngineSavvyComparator Default;

    constexpr EngineSavvyComparator() = default;

    TypeCode GetTypeCode(const Handle&) const override { return static_cast<TypeCode>(1); }
    bool IsNone(const Handle& obj) const override { return !obj.alive(); }
    bool Equals(const Handle& a, const Handle& b) const override { return m_ObjComparator->Equals(a, b); }
    int32_t GetHashCode(const Handle& obj) const override { return obj.instanceId(); }
    int32_t Compare(const Handle& a, const Handle& b) const override { return m_ObjComparator->Compare(a, b); }
    using IComparator<Handle>::Equals;

private:
    const IComparator<Handle>* m_ObjComparator = &Comparator<Handle>::Default;
};

template <class T>
const EngineSavvyComparator<T> EngineSavvyComparator<T>::Default{};

}  // namespace Larkspan::Mantle
