#include "mantle/Runtime/StringStream.h"

#include <gtest/gtest.h>

#include <string>

#include "mantle/Abstract/TextWriter.h"

namespace Larkspan::Mantle {
namespace {

// A writer that is not an in-memory string writer (as a file writer is not).
class CountingWriter final : public TextWriter {
public:
    void Write(char) override { ++chars; }
    void Write(std::string_view text) override { chars += static_cast<int>(text.size()); }
    void Close() override { closed = true; }
    int chars = 0;
    bool closed = false;
};

TEST(StringStream, PutsIntoBuildersAndWritersAlike) {
    StringStream b = StringStream::ForBuilder();
    b.Put('x', 0);
    b.Put(static_cast<const char*>(nullptr));
    b.Put('-', 3);
    b.Put("ab");
    EXPECT_EQ(b.ToString(), "---ab");
    StringStream copy = b;  // copies share the target
    copy.Put('!');
    EXPECT_EQ(b.ToString(), "---ab!");
    b.Dispose();
    EXPECT_EQ(b.ToString(), "");
    b.Dispose();  // a second disposal does nothing

    std::string mine = "pre:";
    StringStream over = StringStream::ForBuilder(&mine);
    over.Put("v");
    over.Dispose();
    EXPECT_EQ(mine, "pre:v");

    StringWriter sw;
    StringStream w = StringStream::ForWriter(&sw);
    w.Put('a', 2);
    w.Put("bc");
    EXPECT_EQ(w.ToString(), "aabc");
    w.Dispose();
    EXPECT_TRUE(sw.IsClosed());

    CountingWriter file;
    StringStream f = StringStream::ForWriter(&file);
    f.Put('z', 4);
    f.Put("yy");
    EXPECT_EQ(f.ToString(), "");  // only an in-memory writer gives its text back
    EXPECT_EQ(file.chars, 6);
    f.Dispose();
    EXPECT_TRUE(file.closed);

    StringStream none;  // made over neither: only ToString and Dispose are good for it
    none.Put("lost");
    EXPECT_EQ(none.ToString(), "");
    none.Dispose();
}

}  // namespace
}  // namespace Larkspan::Mantle
