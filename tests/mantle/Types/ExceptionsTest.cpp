/*
 * Checks the exception types that hide, merge or flag other exceptions, and the helpers that read
 * them back. Everything is passed as std::exception_ptr, whose equality means the same exception
 * object, not an equal message. The tests rely on that to tell a pointer that was passed through
 * from one that was wrapped.
 */
#include "mantle/Types/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Larkspan::Mantle {
namespace {

std::exception_ptr Runtime(const char* msg) { return std::make_exception_ptr(std::runtime_error(msg)); }

TEST(FauxException, MessagesFollowHowItWasMade) {
    EXPECT_STREQ(FauxException().what(), "(faux exception, please disregard)");
    // The cast names the C string constructor. A null text falls back to the default message.
    EXPECT_STREQ(FauxException(static_cast<const char*>(nullptr)).what(), FauxException::DEFAULT_MSG);
    EXPECT_STREQ(FauxException("brief").what(), "brief");
    FauxException wrapper(Runtime("inner"));
    EXPECT_STREQ(wrapper.what(), "(inner exception has been silenced)");
    EXPECT_EQ(Exceptions::MessageOf(wrapper.InnerException()), "inner");
}

TEST(FauxException, SilenceKeepsFauxWrapsOthersAndDefaultsMissing) {
    // A missing exception becomes the shared default object, so both calls return the same
    // pointer.
    EXPECT_EQ(FauxException::Silence(nullptr), FauxException::Default());
    EXPECT_EQ(Exceptions::Silenced(nullptr), FauxException::Default());

    auto faux = std::make_exception_ptr(FauxException("quiet"));
    // A faux exception is already silent and comes back as the same object, without a second
    // wrapper.
    EXPECT_EQ(FauxException::Silence(faux), faux);

    auto real = Runtime("loud");
    auto silenced = Exceptions::Silenced(real);
    ASSERT_TRUE(Exceptions::Is<FauxException>(silenced));
    EXPECT_EQ(Exceptions::MessageOf(silenced), FauxException::DEFAULT_MASK_MSG);
    // The masking message hides the text "loud", but the original stays reachable as the inner
    // exception.
    EXPECT_EQ(Exceptions::InnerOf(silenced), real);
}

TEST(MultiException, MessageListsEachMemberOnceByName) {
    auto a = Runtime("first");
    auto b = std::make_exception_ptr(UnanticipatedException("second"));
    auto c = std::make_exception_ptr(std::logic_error("third"));
    auto d = std::make_exception_ptr(FauxException("fourth"));

    struct Case {
        const char* name;
        std::exception_ptr merged;
        std::string expected;
    };
    // Each line is the type name without its namespace, a colon and the message. In the last case
    // the merge passed second comes first: (c, d) and (a, b) give first, second, third, fourth.
    // The inner merges add no line or name of their own.
    const Case cases[] = {
        {"two", MultiException::Create(a, b), "runtime_error: first\nUnanticipatedException: second"},
        {"four in order", MultiException::Create(a, b, {c, d}),
         "runtime_error: first\nUnanticipatedException: second\nlogic_error: third\nFauxException: fourth"},
        {"merge of merges adds no names",
         std::make_exception_ptr(MultiException(MultiException::Create(c, d), MultiException::Create(a, b))),
         "runtime_error: first\nUnanticipatedException: second\nlogic_error: third\nFauxException: fourth"},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(Exceptions::MessageOf(tc.merged), tc.expected) << tc.name;
        EXPECT_TRUE(Exceptions::Is<MultiException>(tc.merged)) << tc.name;
    }
    // A merge of several exceptions reports the first one as its inner exception.
    EXPECT_EQ(Exceptions::InnerOf(MultiException::Create(a, b, {c, d})), a);
}

TEST(UnanticipatedException, MessagesAndBase) {
    EXPECT_STREQ(UnanticipatedException().what(), "??? (no details provided; ping Corwin?)");
    EXPECT_STREQ(UnanticipatedException(std::string("map misuse")).what(), "map misuse");
    auto inner = Runtime("why");
    UnanticipatedException wrapped(inner);
    EXPECT_STREQ(wrapped.what(), "Unanticipated exception case!");
    EXPECT_EQ(wrapped.InnerException(), inner);
    // Binding to the base shows that a handler for std::logic_error also catches this type.
    const std::logic_error& base = wrapped;
    EXPECT_STREQ(base.what(), "Unanticipated exception case!");
}

}  // namespace
}  // namespace Larkspan::Mantle
