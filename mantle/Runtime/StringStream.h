#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mantle/Abstract/TextWriter.h"

namespace Larkspan::Mantle {

// A tiny text sink over a builder or a text writer, so one writer of JSON or CSV fills a
// string or a file alike. The stream owns its target for disposal: a pooled builder goes back
// to the shared pool, a caller's builder is forgotten, a writer closed.
class StringStream {
public:
    StringStream() = default;
    // Over a builder borrowed from the shared pool (empty, capacity at least 64).
    static StringStream ForBuilder();
    // Over the caller's builder, which stays the caller's.
    static StringStream ForBuilder(std::string* builder);
    static StringStream ForWriter(TextWriter* writer);

    void Put(char c, int count) {
        if (m_Builder) m_Builder->append(static_cast<std::size_t>(count > 0 ? count : 0), c);
        else if (m_Writer)
            for (int i = 0; i < count; ++i) m_Writer->Write(c);
    }
    void Put(char c) {
        if (m_Builder) m_Builder->push_back(c);
        else if (m_Writer) m_Writer->Write(c);
    }
    void Put(std::string_view text) {
        if (m_Builder) m_Builder->append(text);
        else if (m_Writer) m_Writer->Write(text);
    }
    void Put(const char* text) {
        if (text != nullptr) Put(std::string_view(text));
    }
    void Put(const std::string& text) { Put(std::string_view(text)); }

    // Builder: its text; an in-memory string writer: its text; any other writer: "".
    std::string ToString() const;
    // Builder streams: moves the text out (the builder is left empty).
    std::string TakeString();
    void Dispose();
    // Disposes after a failed write: a writer discards what it got rather than finishing it.
    void Abandon();

    std::string* Builder() const { return m_Builder; }
    TextWriter* Writer() const { return m_Writer; }

private:
    std::shared_ptr<std::string> m_Owned;  // copies of a stream share the target
    std::string* m_Builder = nullptr;
    TextWriter* m_Writer = nullptr;
};

}  // namespace Larkspan::Mantle
