/*
 * Builds, merges and inspects exceptions held as std::exception_ptr. FauxException wraps an error
 * to mark it as silenced, and MultiException joins two errors into one whose message lists both.
 * The Exceptions helpers look inside a pointer by rethrowing it and catching it on the spot; the
 * wrapping and merging code relies on them for type tests, names and messages.
 */
#include "mantle/Types/Exceptions.h"

#include "mantle/Static/TypeNames.h"

#include <utility>

namespace Larkspan::Mantle {

FauxException::FauxException() : m_Message(DEFAULT_MSG) {}

FauxException::FauxException(const char* message) : m_Message(message ? message : DEFAULT_MSG) {}

FauxException::FauxException(std::string message) : m_Message(std::move(message)) {}

FauxException::FauxException(std::exception_ptr inner)
    : m_Message(DEFAULT_MASK_MSG), m_Inner(std::move(inner)) {}

const std::exception_ptr& FauxException::Default() {
    // One shared instance serves every call, so silencing a null error makes no new exception.
    static const std::exception_ptr s_Default = std::make_exception_ptr(FauxException());
    return s_Default;
}

std::exception_ptr FauxException::Silence(std::exception_ptr other) {
    if (!other) return Default();
    // An error that is already a FauxException is returned as it is, so silencing twice does not
    // nest wrappers.
    if (Exceptions::Is<FauxException>(other)) return other;
    return std::make_exception_ptr(FauxException(std::move(other)));
}

// The message must be made before inner is moved from, which requires m_Message to be declared
// ahead of m_Inner. In the other order inner would be empty and its line would read "null: ".
MultiException::MultiException(std::exception_ptr outer, std::exception_ptr inner)
    : m_Message(MakeMessage(inner, outer)), m_Inner(std::move(inner)) {}

std::string MultiException::MakeMessage(const std::exception_ptr& inner,
                                        const std::exception_ptr& outer) {
    // A merge already lists its members by name, so merging merges adds no second name.
    auto line = [](const std::exception_ptr& ex) {
        if (Exceptions::Is<MultiException>(ex)) return Exceptions::MessageOf(ex);
        return Exceptions::TypeNameOf(ex) + ": " + Exceptions::MessageOf(ex);
    };
    return line(inner) + "\n" + line(outer);
}

std::exception_ptr MultiException::Create(std::exception_ptr top, std::exception_ptr next,
                                          std::vector<std::exception_ptr> theRest) {
    // The tail is folded from the back so that messages read in order of priority. With theRest =
    // {c, d, e}, the chain goes e, then d over e, then c over those; next and top go on last, and
    // the lines read top, next, c, d, e.
    if (!theRest.empty()) {
        std::exception_ptr chain = theRest.back();
        for (std::size_t i = theRest.size() - 1; i-- > 0;)
            chain = std::make_exception_ptr(MultiException(chain, theRest[i]));
        next = std::make_exception_ptr(MultiException(chain, next));
    }
    return std::make_exception_ptr(MultiException(next, top));
}

UnanticipatedException::UnanticipatedException()
    : std::logic_error("??? (no details provided; ping Corwin?)") {}

UnanticipatedException::UnanticipatedException(std::string message)
    : std::logic_error(std::move(message)) {}

UnanticipatedException::UnanticipatedException(std::exception_ptr inner)
    : std::logic_error("Unanticipated exception case!"), m_Inner(std::move(inner)) {}

std::exception_ptr Exceptions::Silenced(std::exception_ptr ex) {
    return FauxException::Silence(std::move(ex));
}

std::string Exceptions::MessageOf(const std::exception& ex) { return ex.what(); }

// Does not let the held exception out: a null pointer, or a thrown value not derived from
// std::exception, gives an empty text.
std::string Exceptions::MessageOf(const std::exception_ptr& ex) {
    if (!ex) return {};
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

std::string Exceptions::TypeNameOf(const std::exception& ex) { return TypeNames::Of(typeid(ex)); }

std::string Exceptions::TypeNameOf(const std::exception_ptr& ex) {
    if (!ex) return "null";
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        // Catching by reference keeps the dynamic type, so typeid names the class that was thrown,
        // not std::exception.
        return TypeNames::Of(typeid(e));
    } catch (...) {
        return "object";
    }
}

// Goes one level down, so a caller walks a chain by repeating the call until it gets null. Null
// also answers for an exception that none of the typed handlers matches.
std::exception_ptr Exceptions::InnerOf(const std::exception_ptr& ex) {
    if (!ex) return nullptr;
    try {
        std::rethrow_exception(ex);
    } catch (const FauxException& e) {
        return e.InnerException();
    } catch (const MultiException& e) {
        return e.InnerException();
    } catch (const UnanticipatedException& e) {
        return e.InnerException();
    } catch (const std::nested_exception& e) {
        return e.nested_ptr();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace Larkspan::Mantle
