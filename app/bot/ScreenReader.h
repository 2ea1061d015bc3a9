#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Canvas.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Button;
class CanvasGroup;
class SceneObject;
class Text;
}  // namespace engine

namespace bot {

// What the screens show a player at this frame, read from the canvases: the texts that can be
// seen (active, not faded out) and the buttons a finger can press (seen, interactable and the
// front hit at their centre, so nothing covers them), each with its label and screen point.
class ScreenReader {
public:
    struct Seen {
        std::string text;
        engine::Vector2 point;  // the centre on the screen, in pixels
    };

    // Reads the frame's canvases. The buttons are read at the first ask after it: ask in the same
    // frame (a player in play looks at the screen's texts alone).
    void Read();

    std::span<const Seen> Texts() const { return {m_Texts.data(), m_TextCount}; }
    const std::vector<Seen>& Buttons() const;
    bool Shows(std::string_view text) const;
    // The centre of a pressable button whose label is the text (marks after it aside).
    std::optional<engine::Vector2> Button(std::string_view label) const;
    // Where a seen text stands.
    std::optional<engine::Vector2> Text(std::string_view text) const;

    // The screen a player would name from what is seen: "menu", "hud", "revive offer", "lite
    // game over", "game over", "lite win", "win", "rate me", "thank you", or "" for none of them.
    const std::string& ScreenName() const { return m_ScreenName; }

private:
    // A text kept from one read to the next with what it showed then.
    struct KeptText {
        engine::Text* text = nullptr;
        std::string markup;  // its string when last read
        bool rich = false;
        bool read = false;
        std::string shown;  // what the player reads of it
        // Where it lay on the screen when last read, and its centre there.
        bool placed = false;
        engine::RectGeometry geometry;
        std::optional<engine::Vector2> centre;
    };
    const std::string& Shown(KeptText& kept);
    std::optional<engine::Vector2> Placed(KeptText& kept);
    std::string NameScreen();
    float GroupAlpha(const engine::SceneObject& object) const;
    std::string LabelOf(const engine::SceneObject& button) const;

    void ReadButtons() const;

    // The first m_TextCount are this frame's; the rest keep their room for later frames.
    std::vector<Seen> m_Texts;
    std::size_t m_TextCount = 0;
    mutable std::vector<Seen> m_Buttons;
    mutable bool m_ButtonsRead = false;
    std::string m_ScreenName;
    bool m_Named = false;
    // What each read walks, gathered again when engine::textShowChanges() moves.
    std::vector<engine::Text*> m_AllTexts;
    std::vector<KeptText> m_Kept;  // the first m_AllTexts.size(), one per text
    uint64_t m_TextChanges = 0;
    bool m_Gathered = false;
    mutable std::vector<engine::Button*> m_AllButtons;
    std::vector<engine::CanvasGroup*> m_Groups;
    std::vector<long> m_Numbers;
};

}  // namespace bot
