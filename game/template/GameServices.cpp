#include "game/template/GameServices.h"

#include "framework/core/Installed.h"
#include "game/core/AddressableLoadManager.h"
#include "plugins/localization/LocalizationHelper.h"

namespace Orchard {

namespace {

// The downloaded table is taken in as text, so the asset is let go at once.
class LocalizationAssetLoader final : public Larkspan::ILocalizationAssetLoader {
public:
    void LoadTextAsset(const std::string& key, std::function<void(const std::optional<std::string>&)> done) override {
        AddressableLoadManager::Instance().LoadTextAsset(key, [key, done](std::shared_ptr<const engine::TextAsset> asset) {
            std::optional<std::string> text;
            if (asset) text = asset->text;
            AddressableLoadManager::Instance().ReleaseTextAsset(key);
            if (done) done(text);
        });
    }
};

}  // namespace

void InstallGameServices() {
    static LocalizationAssetLoader localization;
    Larkspan::Installed<Larkspan::ILocalizationAssetLoader>::Install(&localization);
}

}  // namespace Orchard
