#pragma once

#include <string>
#include <string_view>

namespace Larkspan::Mantle {

// A sink of text; closing it finishes whatever it writes into.
class TextWriter {
public:
    virtual ~TextWriter() = default;
    virtual void Write(char c) = 0;
    virtual void Write(std::string_view text) = 0;
    virtual void Close() {}
    // Ends the writer after a failed write. Writers that finish something on close (a file)
    // drop what they got instead; the others simply close.
    virtual void Discard() { Close(); }
};

// Collects the text in memory.
class StringWriter final : public TextWriter {
public:
    void Write(char c) override { m_Text += c; }
    void Write(std::string_view text) override { m_Text += text; }
    void Close() override { m_Closed = true; }
    const std::string& Text() const { return m_Text; }
    bool IsClosed() const { return m_Closed; }

private:
    std::string m_Text;
    bool m_Closed = false;
};

}  // namespace Larkspan::Mantle
