#pragma once

#include "engine/core/Asset.h"

#include <string>

namespace Larkspan::Larkads {

// A switchable feature, kept as a configuration asset; enabled when made.
class Feature : public engine::Asset {
public:
    // The concrete type's name.
    virtual std::string ToString() const = 0;
    virtual bool IsEnabled() const { return _IsEnabled; }
    virtual void IsEnabled(bool value) { _IsEnabled = value; }

private:
    bool _IsEnabled = true;
};

}  // namespace Larkspan::Larkads
