#pragma once

#include <stdexcept>
#include <string>

namespace Larkspan::Mantle {

// The platform failures that the core library raises on misuse. Range failures (argument or
// index out of range) are std::out_of_range.
class InvalidOperationException : public std::logic_error {
public:
    explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
};

class NullReferenceException : public std::logic_error {
public:
    explicit NullReferenceException(const std::string& message) : std::logic_error(message) {}
};

class NotSupportedException : public std::logic_error {
public:
    explicit NotSupportedException(const std::string& message = "Specified method is not supported.")
        : std::logic_error(message) {}
};

}  // namespace Larkspan::Mantle
