#include "app/bot/ScreenReader.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace bot {

namespace {

// Below this the eye no longer reads it.
constexpr float kVisibleAlpha = 0.5f;

// The enabled components of a type on active objects, in creation order, into a kept buffer.
template <class T>
void Gather(std::vector<T*>& out) {
    engine::World::get().enabledOfType(out);
    auto byCreation = [](const T* a, const T* b) { return a->instanceId() < b->instanceId(); };
    if (!std::is_sorted(out.begin(), out.end(), byCreation)) std::sort(out.begin(), out.end(), byCreation);
}

std::optional<engine::Vector2> Centre(const engine::RectGeometry& geometry) {
    const engine::Rect bounds = geometry.screenBounds();
    if (bounds.width <= 0 || bounds.height <= 0) return std::nullopt;
    return bounds.center();
}

std::optional<engine::Vector2> Centre(const engine::SceneObject& object) {
    const engine::RectTransform* rect = object.getComponent<engine::RectTransform>();
    if (!rect) return std::nullopt;
    return Centre(engine::rectGeometry(*rect));
}

bool SameBits(const engine::RectGeometry& a, const engine::RectGeometry& b) {
    return std::memcmp(&a.local, &b.local, sizeof a.local) == 0 && std::memcmp(&a.toScreen, &b.toScreen, sizeof a.toScreen) == 0;
}

// The texts a screen is named by, in the order NameScreen asks for them.
enum Phrase {
    kRateMe, kThankYou, kContinue, kTapToRestart, kScore, kLevelComplete, kDailyChallenge, kTime, kLevelReward,
    kHoldToSmash, kTapToContinue, kTapToCollect, kNone, kFull, kPhrases
};
constexpr std::string_view kPhraseTexts[kPhrases] = {
    "Enjoying the game?", "Thank you!", "CONTINUE?", "TAP TO RESTART", "SCORE", "LEVEL COMPLETE", "DAILY CHALLENGE",
    "TIME", "Level reward", "HOLD TO SMASH", "TAP TO CONTINUE", "TAP TO COLLECT", "0%", "100%"};

bool IsBelow(const engine::SceneObject* object, const engine::SceneObject& ancestor) {
    for (; object; object = object->parent())
        if (object == &ancestor) return true;
    return false;
}

}  // namespace

// The alpha the canvas groups above it leave (a group that ignores its parents stops the walk).
// The screens hold few groups, so each level of the walk looks through all of them.
float ScreenReader::GroupAlpha(const engine::SceneObject& object) const {
    float alpha = 1;
    for (const engine::SceneObject* o = &object; o; o = o->parent()) {
        for (const engine::CanvasGroup* group : m_Groups) {
            if (&group->sceneObject() != o) continue;
            alpha *= group->alpha();
            if (group->ignoreParentGroups()) return alpha;
        }
    }
    return alpha;
}

// The labels below a button that can be seen, in creation order, joined by a space.
std::string ScreenReader::LabelOf(const engine::SceneObject& button) const {
    std::string label;
    for (const engine::Text* text : m_AllTexts) {
        if (!IsBelow(&text->sceneObject(), button)) continue;
        const std::string shown = text->visibleText();
        if (shown.empty()) continue;
        if (!label.empty()) label += ' ';
        label += shown;
    }
    return label;
}

// Where the text's centre is on the screen, worked out again only when its rectangle or the map
// to the screen has changed.
std::optional<engine::Vector2> ScreenReader::Placed(KeptText& kept) {
    const engine::RectTransform* rect = kept.text->sceneObject().getComponent<engine::RectTransform>();
    if (!rect) return std::nullopt;
    const engine::RectGeometry geometry = engine::rectGeometry(*rect);
    if (!kept.placed || !SameBits(geometry, kept.geometry)) {
        kept.geometry = geometry;
        kept.centre = Centre(geometry);
        kept.placed = true;
    }
    return kept.centre;
}

// What the player reads of the text, parsed again only when its string changed.
const std::string& ScreenReader::Shown(KeptText& kept) {
    const engine::Text& text = *kept.text;
    if (kept.read && kept.rich == text.supportRichText() && kept.markup == text.text()) return kept.shown;
    kept.markup = text.text();
    kept.rich = text.supportRichText();
    kept.read = true;
    // Markup starts with a tag's '<': a string without one reads as it is.
    if (!kept.rich || kept.markup.find('<') == std::string::npos)
        kept.shown = kept.markup;
    else
        kept.shown = text.visibleText();
    return kept.shown;
}

void ScreenReader::Read() {
    m_ButtonsRead = false;
    // Which texts and groups are on changes seldom; what they show and where is read every time.
    if (!m_Gathered || m_TextChanges != engine::textShowChanges()) {
        Gather(m_AllTexts);
        Gather(m_Groups);
        if (m_Kept.size() < m_AllTexts.size()) m_Kept.resize(m_AllTexts.size());
        for (std::size_t i = 0; i < m_AllTexts.size(); ++i) {
            m_Kept[i].text = m_AllTexts[i];
            m_Kept[i].read = false;
            m_Kept[i].placed = false;
        }
        m_TextChanges = engine::textShowChanges();
        m_Gathered = true;
    }
    bool changed = !m_Named;
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_AllTexts.size(); ++i) {
        KeptText& kept = m_Kept[i];
        const engine::SceneObject& object = kept.text->sceneObject();
        if (GroupAlpha(object) * kept.text->color().a < kVisibleAlpha) continue;
        const std::string& shown = Shown(kept);
        if (shown.empty()) continue;
        const auto point = Placed(kept);
        if (!point) continue;
        if (count == m_Texts.size()) m_Texts.emplace_back();
        Seen& seen = m_Texts[count++];
        if (seen.text != shown) {
            seen.text = shown;
            changed = true;
        }
        seen.point = *point;
    }
    changed |= count != m_TextCount;
    m_TextCount = count;
    // The screen's name goes by the texts alone.
    if (changed) m_ScreenName = NameScreen();
    m_Named = true;
}

// Each button's hit test runs the pointer's raycast over every canvas: paid only when asked.
void ScreenReader::ReadButtons() const {
    m_Buttons.clear();
    m_ButtonsRead = true;
    Gather(m_AllButtons);
    for (const engine::Button* button : m_AllButtons) {
        const engine::SceneObject& object = button->sceneObject();
        if (!button->isInteractable() || GroupAlpha(object) < kVisibleAlpha) continue;
        const auto point = Centre(object);
        if (!point || !IsBelow(engine::EventSystem::objectAt(*point), object)) continue;
        m_Buttons.push_back({LabelOf(object), *point});
    }
}

const std::vector<ScreenReader::Seen>& ScreenReader::Buttons() const {
    if (!m_ButtonsRead) ReadButtons();
    return m_Buttons;
}

bool ScreenReader::Shows(std::string_view text) const { return Text(text).has_value(); }

std::optional<engine::Vector2> ScreenReader::Button(std::string_view label) const {
    // A mark drawn beside the label (a video's play sign) comes after it.
    const std::vector<Seen>& buttons = Buttons();
    auto it = std::find_if(buttons.begin(), buttons.end(), [&](const Seen& b) {
        return b.text == label || (b.text.size() > label.size() && b.text.starts_with(label) && b.text[label.size()] == ' ');
    });
    if (it == buttons.end()) return std::nullopt;
    return it->point;
}

std::optional<engine::Vector2> ScreenReader::Text(std::string_view text) const {
    const std::span<const Seen> texts = Texts();
    auto it = std::find_if(texts.begin(), texts.end(), [&](const Seen& t) { return t.text == text; });
    if (it == texts.end()) return std::nullopt;
    return it->point;
}

std::string ScreenReader::NameScreen() {
    // Which of the phrases are shown, in one pass over the texts.
    std::array<bool, kPhrases> shows{};
    m_Numbers.clear();
    for (const Seen& t : Texts()) {
        const std::string& s = t.text;
        for (int p = 0; p < kPhrases; ++p) shows[p] = shows[p] || s == kPhraseTexts[p];
        if (!s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            m_Numbers.push_back(std::stol(s));
    }
    if (shows[kRateMe]) return "rate me";
    if (shows[kThankYou]) return "thank you";
    if (shows[kContinue]) return "revive offer";
    if (shows[kTapToRestart]) return "game over";
    if (shows[kScore]) return "lite game over";
    if (shows[kLevelComplete] || shows[kDailyChallenge]) return "win";
    if (shows[kTime] || shows[kLevelReward]) return "lite win";
    if (shows[kHoldToSmash]) return "menu";
    // The skin-unlocker win screen names no level complete; its prompts are its own.
    if (shows[kTapToContinue] || shows[kTapToCollect]) return "win";
    // The HUD's level progress: the level's number beside the next one's, or a currency
    // level's "0%" and "100%".
    std::sort(m_Numbers.begin(), m_Numbers.end());
    bool hud = shows[kNone] && shows[kFull];
    for (long n : m_Numbers) hud = hud || std::binary_search(m_Numbers.begin(), m_Numbers.end(), n + 1);
    return hud ? "hud" : "";
}

}  // namespace bot
