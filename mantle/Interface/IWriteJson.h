#pragma once

#include <string>

namespace Larkspan::Mantle {

// A type that writes its own complete JSON text; the writer inserts it unchanged.
class IWriteJson {
public:
    virtual ~IWriteJson() = default;
    virtual std::string WriteJson(bool pretty) const = 0;
};

}  // namespace Larkspan::Mantle
