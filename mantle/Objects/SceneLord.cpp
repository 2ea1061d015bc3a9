/*
 * Starts additive scene loads by index and, for two of its entry points, lets one run at a time. A
 * shared index marks the load in progress; its callback frees the mark, then activates the new
 * scene and, if asked, unloads the previous one. AddScene bypasses that mark.
 */
#include "mantle/Objects/SceneLord.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/scene/Scene.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/EditorBridge.h"

namespace Larkspan::Mantle {

namespace {

// -1 means that no guarded load is running.
int s_CurrentLoadAsync = -1;
engine::ResetOnTestReset s_ResetLoad{"Mantle.SceneLord", [] { s_CurrentLoadAsync = -1; }};

enum class Then { MakeActive, ReplaceActive };

void LoadOneAtATime(int index, Then then) {
    // While scene 3 loads, another request for 3 is silently ignored, and one for 5 is dropped
    // with a warning, not queued.
    if (index == s_CurrentLoadAsync) return;
    if (s_CurrentLoadAsync >= 0) {
        MConsole::WarnOnce("Already loading scene #" + std::to_string(s_CurrentLoadAsync) +
                               ", can't queue another one!",
                           SceneLord::Current());
        return;
    }
    // Set before the call, so a callback running inside it would not have its reset overwritten.
    s_CurrentLoadAsync = index;
    auto op = engine::SceneManager::loadSceneAsync(
        engine::SceneRegistry::nameAt(index), engine::LoadSceneMode::Additive, [then](engine::Scene loaded) {
            // Freed before the loaded check, so a failed load does not block later ones.
            s_CurrentLoadAsync = -1;
            if (!loaded.isLoaded()) return;
            // Read before activation, which would otherwise make this the new scene.
            const engine::Scene previous = engine::SceneManager::activeScene();
            if (then == Then::MakeActive) {
                engine::SceneManager::setActiveScene(loaded);
                return;
            }
            if (previous == loaded) return;
            engine::SceneManager::setActiveScene(loaded);
            engine::SceneManager::unloadSceneAsync(previous);
        });
    // An unknown index fails at once and never calls back.
    if (op && op->isDone()) s_CurrentLoadAsync = -1;
}

}  // namespace

int SceneLord::CurrentLoad() { return s_CurrentLoadAsync; }

void SceneLord::AppQuit() { engine::Application::requestQuit(); }

void SceneLord::AddScene(int index) {
    engine::SceneManager::loadSceneAsync(engine::SceneRegistry::nameAt(index), engine::LoadSceneMode::Additive);
}

void SceneLord::AddSceneBuildOnly(int index) {
    if (!EditorBridge::IS_EDITOR) AddScene(index);
}

void SceneLord::AddActiveScene(int index) { LoadOneAtATime(index, Then::MakeActive); }

void SceneLord::LoadScene(int index) { LoadOneAtATime(index, Then::ReplaceActive); }

}  // namespace Larkspan::Mantle
