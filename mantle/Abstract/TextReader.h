#pragma once

#include <string>
#include <string_view>

namespace Larkspan::Mantle {

// A reader of text, one character (byte of UTF-8) at a time with one character of look-ahead.
class TextReader {
public:
    virtual ~TextReader() = default;
    // The next character as 0..255, or -1 at the end.
    virtual int Peek() = 0;
    virtual int Read() = 0;
    virtual std::string ReadToEnd() = 0;
    virtual void Close() {}
};

// Reads a text it holds.
class StringReader final : public TextReader {
public:
    explicit StringReader(std::string text) : m_Text(std::move(text)) {}
    int Peek() override { return m_Pos < m_Text.size() ? static_cast<unsigned char>(m_Text[m_Pos]) : -1; }
    int Read() override { return m_Pos < m_Text.size() ? static_cast<unsigned char>(m_Text[m_Pos++]) : -1; }
    std::string ReadToEnd() override {
        std::string rest = m_Text.substr(m_Pos < m_Text.size() ? m_Pos : m_Text.size());
        m_Pos = m_Text.size();
        return rest;
    }
    void Close() override {
        m_Text.clear();
        m_Pos = 0;
        m_Closed = true;
    }
    bool IsClosed() const { return m_Closed; }
    // The parser reads a string reader's text in place.
    std::string_view Remaining() const { return std::string_view(m_Text).substr(m_Pos); }
    void Advance(std::size_t n) { m_Pos += n; }

private:
    std::string m_Text;
    std::size_t m_Pos = 0;
    bool m_Closed = false;
};

}  // namespace Larkspan::Mantle
