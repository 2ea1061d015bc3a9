#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "mantle/Runtime/Comparator.h"

namespace Larkspan::Mantle {

// The comparator for engine objects, which can be destroyed while handles to them remain: a
// destroyed object is None, and the hash is the object's instance id (0 for none).
template <class T>
class EngineSavvyComparator : public IComparator<engine::Handle<T>> {
public:
    using Handle = engine::Handle<T>;

    static const EngineSavvyComparator Default;

    constexpr EngineSavvyComparator() = default;

    TypeCode GetTypeCode(const Handle&) const override { return static_cast<TypeCode>(1); }
    bool IsNone(const Handle& obj) const override { return !obj.alive(); }
    bool Equals(const Handle& a, const Handle& b) const override { return m_ObjComparator->Equals(a, b); }
    int32_t GetHashCode(const Handle& obj) const override { return obj.alive() ? obj->instanceId() : 0; }
    int32_t Compare(const Handle& a, const Handle& b) const override { return m_ObjComparator->Compare(a, b); }
    using IComparator<Handle>::Equals;

private:
    const IComparator<Handle>* m_ObjComparator = &Comparator<Handle>::Default;
};

template <class T>
const EngineSavvyComparator<T> EngineSavvyComparator<T>::Default{};

}  // namespace Larkspan::Mantle
