#pragma once

#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Larkspan::Mantle {

// A placeholder failure that the console never prints: passes a failure on without it being
// logged a second time.
class FauxException final : public std::exception {
public:
    static constexpr const char* DEFAULT_MSG = "(faux exception, please disregard)";
    static constexpr const char* DEFAULT_MASK_MSG = "(inner exception has been silenced)";

    FauxException();
    // A null message falls back to DEFAULT_MSG.
    explicit FauxException(const char* message);
    explicit FauxException(std::string message);
    // Wraps (silences) another exception.
    explicit FauxException(std::exception_ptr inner);

    const char* what() const noexcept override { return m_Message.c_str(); }
    const std::string& Message() const noexcept { return m_Message; }
    const std::exception_ptr& InnerException() const noexcept { return m_Inner; }

    // One shared instance, made on first use.
    static const std::exception_ptr& Default();
    // Default for a missing exception, a FauxException itself, or a new one wrapping any other.
    static std::exception_ptr Silence(std::exception_ptr other);

private:
    std::string m_Message;
    std::exception_ptr m_Inner;
};

// Several failures as one: its message lists every merged exception, one per line.
class MultiException final : public std::exception {
public:
    MultiException(std::exception_ptr outer, std::exception_ptr inner);

    const char* what() const noexcept override { return m_Message.c_str(); }
    const std::string& Message() const noexcept { return m_Message; }
    const std::exception_ptr& InnerException() const noexcept { return m_Inner; }

    // All exceptions must be present; a missing one is the caller's fault.
    static std::exception_ptr Create(std::exception_ptr top, std::exception_ptr next,
                                     std::vector<std::exception_ptr> theRest = {});
    static std::string MakeMessage(const std::exception_ptr& inner, const std::exception_ptr& outer);

private:
    std::string m_Message;
    std::exception_ptr m_Inner;
};

// A case that should never happen. Its base is the closest standard kin of "not implemented".
class UnanticipatedException final : public std::logic_error {
public:
    UnanticipatedException();
    explicit UnanticipatedException(std::string message);
    explicit UnanticipatedException(std::exception_ptr inner);

    const char* Message() const noexcept { return what(); }
    const std::exception_ptr& InnerException() const noexcept { return m_Inner; }

private:
    std::exception_ptr m_Inner;
};

// Operations on any exception, caught or held.
struct Exceptions {
    // Same as FauxException::Silence.
    static std::exception_ptr Silenced(std::exception_ptr ex);
    // The message of the held exception ("" for none or a non-standard one).
    static std::string MessageOf(const std::exception_ptr& ex);
    static std::string MessageOf(const std::exception& ex);
    // The readable name of the held exception's dynamic type.
    static std::string TypeNameOf(const std::exception_ptr& ex);
    static std::string TypeNameOf(const std::exception& ex);
    // The exception it wraps, when it is one of ours or a std::nested_exception.
    static std::exception_ptr InnerOf(const std::exception_ptr& ex);

    template <typename E>
    static bool Is(const std::exception_ptr& ex) {
        if (!ex) return false;
        try {
            std::rethrow_exception(ex);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

}  // namespace Larkspan::Mantle
