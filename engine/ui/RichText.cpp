/*
 * Turns markup into spans in one pass over the text. Characters gather in a pending string, and
 * each accepted tag first flushes that string with the look of the tags open so far, then changes
 * the list of open tags. Text that parseTag refuses stays in the output as ordinary characters.
 * Stripping runs the same parser, so both agree on what counts as markup.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/HtmlColor.h"

namespace engine {

namespace {

enum class Tag { Bold, Italic, Strike, Underline, Size, Color };

struct OpenTag {
    Tag tag;
    float size = 0;
    Color color;
};

// The size and colour are filled in only for an opening tag of that kind.
struct Parsed {
    bool closing = false;
    Tag tag = Tag::Bold;
    float size = 0;
    Color color;
};

// Names must match exactly, so <B> is plain text.
std::optional<Tag> simpleTag(std::string_view name) {
    if (name == "b") return Tag::Bold;
    if (name == "i") return Tag::Italic;
    if (name == "s") return Tag::Strike;
    if (name == "u") return Tag::Underline;
    if (name == "size") return Tag::Size;
    if (name == "color") return Tag::Color;
    return std::nullopt;
}

// The tag between '<' and '>' when it is one of ours.
std::optional<Parsed> parseTag(std::string_view body) {
    Parsed p;
    if (!body.empty() && body.front() == '/') {
        p.closing = true;
        body.remove_prefix(1);
    }
    std::string_view name = body, value;
    bool hasValue = false;
    if (auto eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
        hasValue = true;
    }
    auto tag = simpleTag(name);
    if (!tag) return std::nullopt;
    p.tag = *tag;
    bool wantsValue = *tag == Tag::Size || *tag == Tag::Color;
    // Settled before the value test below, so </size> passes without a value while </size=20> is
    // refused.
    if (p.closing) return hasValue ? std::nullopt : std::optional<Parsed>(p);
    // Refuses both <b=1> and <size>.
    if (wantsValue != hasValue) return std::nullopt;
    // Takes off one matching pair of quotes. The length test keeps a lone quote from serving as
    // both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (*tag == Tag::Size) {
        float size = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
        // The number must use up the whole value, so 20px is refused; writing the test as !(size >
        // 0) refuses NaN too.
        if (ec != std::errc() || end != value.data() + value.size() || !(size > 0) || !std::isfinite(size))
            return std::nullopt;
        p.size = size;
    } else if (*tag == Tag::Color) {
        auto color = parseHtmlColor(value);
        if (!color) return std::nullopt;
        p.color = *color;
    }
    return p;
}

TextSpan look(const std::vector<OpenTag>& open) {
    TextSpan s;
    // Runs from the outermost tag to the innermost, so the inner value wins: <size=30><size=20>
    // gives 20, and 30 again after one </size>.
    for (const OpenTag& t : open) {
        switch (t.tag) {
            case Tag::Bold: s.bold = true; break;
            case Tag::Italic: s.italic = true; break;
            case Tag::Strike: s.strikethrough = true; break;
            case Tag::Underline: s.underline = true; break;
            case Tag::Size: s.size = t.size; break;
            case Tag::Color: s.color = t.color; break;
        }
    }
    return s;
}

}  // namespace

std::vector<TextSpan> parseRichText(std::string_view markup) {
    std::vector<TextSpan> spans;
    std::vector<OpenTag> open;
    std::string pending;
    // Must run before the open tags change, because it gives the pending text the look they have
    // at that moment.
    auto flush = [&] {
        if (pending.empty()) return;
        TextSpan s = look(open);
        s.text = std::move(pending);
        // A moved-from string has no guaranteed content, so it is emptied before reuse.
        pending.clear();
        if (!spans.empty()) {
            TextSpan& last = spans.back();
            // Borrowing the neighbour's text makes the comparison one of looks alone. In a<b></b>b
            // both letters look the same and join into one span.
            TextSpan probe = s;
            probe.text = last.text;
            if (probe == last) {
                last.text += s.text;
                return;
            }
        }
        spans.push_back(std::move(s));
    };
    for (std::size_t i = 0; i < markup.size();) {
        if (markup[i] == '<') {
            std::size_t close = markup.find('>', i + 1);
            if (close != std::string_view::npos) {
                if (auto tag = parseTag(markup.substr(i + 1, close - i - 1))) {
                    if (!tag->closing) {
                        flush();
                        open.push_back({tag->tag, tag->size, tag->color});
                        i = close + 1;
                        continue;
                    }
                    // A closing tag ends the innermost open tag of its kind.
                    for (auto it = open.rbegin(); it != open.rend(); ++it) {
                        if (it->tag != tag->tag) continue;
                        flush();
                        // A reverse iterator's base lies one past its element, hence the next.
                        // Tags may close out of order: in <b><i></b> the bold goes and the italic
                        // stays.
                        open.erase(std::next(it).base());
                        i = close + 1;
                        break;
                    }
                    // Still false when no open tag matched, and the closing tag is then kept as
                    // text.
                    if (i == close + 1) continue;
                }
            }
        }
        // Takes one character only, so a tag right behind a stray '<' is still found: <<b>x gives
        // a plain '<' and a bold x.
        pending += markup[i];
        ++i;
    }
    flush();
    return spans;
}

std::string stripRichText(std::string_view markup) {
    std::string out;
    for (const TextSpan& s : parseRichText(markup)) out += s.text;
    return out;
}

}  // namespace engine
