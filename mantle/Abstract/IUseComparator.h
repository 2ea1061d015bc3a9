#pragma once

#include "mantle/Abstract/IComparator.h"

namespace Larkspan::Mantle {

// A collection that says which comparator it compares its elements with, so that another
// collection can tell whether the two compare alike.
template <class T>
class IUseComparator {
public:
    virtual ~IUseComparator() = default;
    virtual const IComparator<T>* Comparator() const = 0;
};

}  // namespace Larkspan::Mantle
