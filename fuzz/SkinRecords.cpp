// Skin records arrive as the built-in skin list of the content folder and as downloaded records
// (one per remote skin, under its row's name): any text must give a list of whole records or
// none, never a record without its setting or an id outside the int range.
//
// The first byte picks the form: even, the skin list ({"progressions": [...]}); odd, one
// downloaded record. The rest is the file's text.
#include "game/meta/ProgressionList.h"
#include "game/meta/ProgressionSetting.h"

#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/ui/Sprite.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkRecord(const Progression& record) {
    check(record.progressionSetting != nullptr);
    const ProgressionSetting& setting = *record.ProgressionSettings();
    // What the catalogue keys and the screens read of it.
    (void)setting.NameKey.size();
    (void)setting.StrikeEffectKey().size();
    (void)setting.ComboEffectKey().size();
    // An icon is drawn by the game from the record's colour: a picture of a size, whatever the text.
    if (setting.Icon) check(setting.Icon->size.x > 0 && setting.Icon->size.y > 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::setConsoleEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool downloaded = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    engine::Outcome<engine::Value> parsed = engine::Json::parse(text);
    if (!parsed) return 0;
    const engine::Value& value = parsed.value();
    if (downloaded) {
        std::shared_ptr<Progression> record = Progression::FromValue(value);
        if (record) checkRecord(*record);
        // A record is an object with a whole-number id, and the list form is none.
        check(!record || (value.isMap() && value["Id"].isInt()));
    } else {
        const ProgressionList list = ProgressionList::FromValue(value);
        for (const auto& record : list.progressions) {
            check(record != nullptr);
            checkRecord(*record);
        }
        const engine::Value& entries = value["progressions"];
        check(list.progressions.size() <= (entries.isList() ? entries.asList().size() : 0));
    }
    return 0;
}
