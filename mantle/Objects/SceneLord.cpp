#include "mantle/Objects/SceneLord.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "engine/scene/Scene.h"
#include "mantle/Objects/MConsole.h"

namespace Larkspan::Mantle {

namespace {
int s_CurrentLoadAsync = -1;
engine::ResetOnTestReset s_ResetLoad{"Mantle.SceneLord", [] { s_CurrentLoadAsync = -1; }};
}  // namespace

int SceneLord::CurrentLoad() { return s_CurrentLoadAsync; }

void SceneLord::AppQuit() { engine::Application::requestQuit(); }

void SceneLord::LoadScene(int index) {
    if (index == s_CurrentLoadAsync) return;
    if (s_CurrentLoadAsync >= 0) {
        MConsole::WarnOnce("Already loading scene #" + std::to_string(s_CurrentLoadAsync) +
                               ", can't queue another one!",
                           Current());
        return;
    }
    const std::string name = engine::SceneRegistry::nameAt(index);
    s_CurrentLoadAsync = index;
    // The engine's load replaces the active scene, unloading the previous one with it.
    auto op = engine::SceneManager::loadSceneAsync(name, [] { s_CurrentLoadAsync = -1; });
    if (op && op->isDone()) s_CurrentLoadAsync = -1;
}

}  // namespace Larkspan::Mantle
