#pragma once

#include "engine/core/Math.h"

#include <optional>
#include <string>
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

    const std::vector<Seen>& Texts() const { return m_Texts; }
    const std::vector<Seen>& Buttons() const;
    bool Shows(const std::string& text) const;
    // The centre of a pressable button whose label is the text (marks after it aside).
    std::optional<engine::Vector2> Button(const std::string& label) const;
    // Where a seen text stands.
    std::optional<engine::Vector2> Text(const std::string& text) const;

    // The screen a player would name from what is seen: "menu", "hud", "revive offer", "lite
    // game over", "game over", "lite win", "win", "rate me", "thank you", or "" for none of them.
    const std::string& ScreenName() const { return m_ScreenName; }

private:
    std::string NameScreen();
    float GroupAlpha(const engine::SceneObject& object) const;
    std::string LabelOf(const engine::SceneObject& button) const;

    void ReadButtons() const;

    std::vector<Seen> m_Texts;
    mutable std::vector<Seen> m_Buttons;
    mutable bool m_ButtonsRead = false;
    std::string m_ScreenName;
    // What each read walks, kept between reads.
    std::vector<engine::Text*> m_AllTexts;
    mutable std::vector<engine::Button*> m_AllButtons;
    std::vector<engine::CanvasGroup*> m_Groups;
    std::vector<long> m_Numbers;
};

}  // namespace bot
