#pragma once

namespace Larkspan::Mantle {

class JsonValue;

// A type that fills itself from any value of the untyped JSON tree.
class IReadJson {
public:
    virtual ~IReadJson() = default;
    virtual bool ReadJson(const JsonValue& json) = 0;
};

}  // namespace Larkspan::Mantle
