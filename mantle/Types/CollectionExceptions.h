/*
 * Gives misuse of the core library distinct exception types, so a handler can pick out one case by
 * type. They differ in base class and default message, not in behaviour. All derive from
 * std::logic_error, ArgumentNullException by way of std::invalid_argument, so one handler for
 * std::logic_error catches the whole set.
 */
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

class InvalidCastException : public std::logic_error {
public:
    explicit InvalidCastException(const std::string& message = "Specified cast is not valid.")
        : std::logic_error(message) {}
};

class NotImplementedException : public std::logic_error {
public:
    explicit NotImplementedException(const std::string& message = "The method or operation is not implemented.")
        : std::logic_error(message) {}
};

// Keeps the bare parameter name beside the message, so a handler need not parse it: for "key",
// what() is "Value cannot be null.", a line break and "Parameter name: key".
class ArgumentNullException : public std::invalid_argument {
public:
    explicit ArgumentNullException(const std::string& paramName)
        : std::invalid_argument("Value cannot be null.\nParameter name: " + paramName), m_ParamName(paramName) {}
    const std::string& ParamName() const { return m_ParamName; }

private:
    std::string m_ParamName;
};

}  // namespace Larkspan::Mantle
