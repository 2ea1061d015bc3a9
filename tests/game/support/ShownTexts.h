#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "plugins/localization/LocalizationHelper.h"

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace game_testing {

// Whether a label reads like a localization key rather than a text for a player: one word
// joined by underscores ("LEVEL_NO_RECORD") or with a capital inside it ("QuitAlertTitle"), or a
// key of the loaded table whose text is another.
inline bool LooksLikeKey(const std::string& shown) {
    const auto& table = Larkspan::LocalizationHelper::GetLanguageTable();
    if (auto it = table.find(shown); it != table.end() && it->second != shown) return true;
    bool underscore = false, hump = false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        if (std::isspace(c)) return false;
        if (c == '_' && i > 0 && i + 1 < shown.size()) underscore = true;
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(shown[i - 1]))) hump = true;
    }
    return underscore || hump;
}

// The object's place in the scene, for a fault's line: "Hub/WarningPanel/Box/Title".
inline std::string ScenePath(const engine::SceneObject& object) {
    std::string path = object.name();
    for (const engine::SceneObject* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
    return path;
}

// The alpha the canvas groups above the object leave.
inline float GroupAlpha(const engine::SceneObject& object) {
    float alpha = 1;
    for (const engine::SceneObject* o = &object; o; o = o->parent()) {
        const auto* group = o->getComponent<engine::CanvasGroup>();
        if (!group) continue;
        alpha *= group->alpha();
        if (group->ignoreParentGroups()) break;
    }
    return alpha;
}

// Every label a player can see now (active, enabled, on an enabled canvas, not faded out) that
// reads empty or as a localization key, one line each ("path: why"); none when every shown
// screen is filled. An input field's own text may be empty (its placeholder shows then);
// `mayBeEmpty` lets a caller allow other empty labels it knows of.
inline std::vector<std::string> ShownTextFaults(const std::function<bool(const engine::Text&)>& mayBeEmpty = {}) {
    engine::Canvas::forceUpdateCanvases();
    std::vector<engine::Text*> texts;
    engine::World::get().enabledOfType(texts);
    std::vector<engine::InputField*> fields;
    engine::World::get().enabledOfType(fields);
    std::vector<std::string> faults;
    for (const engine::Text* text : texts) {
        if (!text->alive() || !text->isActiveAndEnabled()) continue;
        const engine::Canvas* canvas = text->canvas();
        if (!canvas || !canvas->isActiveAndEnabled()) continue;
        if (text->color().a <= 0 || GroupAlpha(text->sceneObject()) <= 0) continue;
        const std::string shown = text->visibleText();
        const bool blank = shown.find_first_not_of(" \t\r\n") == std::string::npos;
        if (blank) {
            bool fieldText = false;
            for (const engine::InputField* field : fields) fieldText = fieldText || field->textComponent() == text;
            if (fieldText || (mayBeEmpty && mayBeEmpty(*text))) continue;
            faults.push_back(ScenePath(text->sceneObject()) + ": an empty label");
        } else if (LooksLikeKey(shown)) {
            faults.push_back(ScenePath(text->sceneObject()) + ": shows the key \"" + shown + "\"");
        }
    }
    return faults;
}

// The faults above as one text, for a test's message.
inline std::string Lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& fault : faults) out += fault + "\n";
    return out;
}

}  // namespace game_testing
