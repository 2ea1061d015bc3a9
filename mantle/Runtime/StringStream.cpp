/*
 * Puts one stream face on either a string under construction or a writer; each factory sets one
 * target, and reads try the string first.
 */
#include "mantle/Runtime/StringStream.h"

#include <utility>

#include "mantle/Runtime/RecycledStringBuilder.h"

namespace Larkspan::Mantle {

StringStream StringStream::ForBuilder() {
    // Borrowed from the shared builder pool; the last copy of the stream to let go of it
    // hands it back.
    StringStream s;
    s.m_Owned = std::shared_ptr<std::string>(RecycledStringBuilder::Borrow().release(), [](std::string* b) {
        RecycledStringBuilder::Return(std::unique_ptr<std::string>(b));
    });
    s.m_Builder = s.m_Owned.get();
    return s;
}

// Nothing is owned here, so the caller's string must outlive the stream and its copies.
StringStream StringStream::ForBuilder(std::string* builder) {
    StringStream s;
    s.m_Builder = builder;
    return s;
}

StringStream StringStream::ForWriter(TextWriter* writer) {
    StringStream s;
    s.m_Writer = writer;
    return s;
}

std::string StringStream::ToString() const {
    if (m_Builder) return *m_Builder;
    // A writer of another kind, or no target at all, yields empty text.
    if (auto* sw = dynamic_cast<StringWriter*>(m_Writer)) return sw->Text();
    return {};
}

std::string StringStream::TakeString() {
    if (!m_Builder) return ToString();
    // The builder stays attached but emptied, whereas text from a writer is only copied.
    return std::exchange(*m_Builder, std::string());
}

void StringStream::Dispose() {
    m_Builder = nullptr;
    m_Owned.reset();
    if (m_Writer) {
        TextWriter* w = std::exchange(m_Writer, nullptr);
        w->Close();
    }
}

void StringStream::Abandon() {
    // Detached first, so Dispose finds no writer and does not Close a discarded one.
    if (TextWriter* w = std::exchange(m_Writer, nullptr)) w->Discard();
    Dispose();
}

}  // namespace Larkspan::Mantle
