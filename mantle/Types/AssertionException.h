#pragma once

#include <stdexcept>
#include <string>

namespace Larkspan::Mantle {

// What a failed assertion raises when the console's policy says so: the short header as the
// message and the decorated line as the user message. The engine has no assertion error of its
// own, so the core library carries it.
class AssertionException final : public std::runtime_error {
public:
    AssertionException(std::string message, std::string userMessage)
        : std::runtime_error(std::move(message)), m_UserMessage(std::move(userMessage)) {}

    const std::string& UserMessage() const noexcept { return m_UserMessage; }

private:
    std::string m_UserMessage;
};

}  // namespace Larkspan::Mantle
