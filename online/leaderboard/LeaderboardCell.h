#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecyclingListView.h"
#include "engine/ui/Text.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Larkspan {

// One row of a ranking as the screens draw it. `udid` is the owner's public id as the board
// publishes it; rank 0 is no rank.
struct LeaderboardData {
    LeaderboardData() = default;
    LeaderboardData(std::string udid, int rank, int iconId, int score, std::string name)
        : rank(rank), profileIconId(iconId), playerName(std::move(name)), score(score), udid(std::move(udid)) {}

    int rank = 0;
    int profileIconId = 0;
    std::string playerName;
    int score = 0;
    std::string udid;
};

// What the leaderboard screens need of the game around them.
class ILeaderboardScreenServices {
public:
    virtual ~ILeaderboardScreenServices() = default;
    // The best score of the running mode.
    virtual int BestScore() const = 0;
    virtual std::shared_ptr<const engine::Sprite> SkinIcon(int skinId) const = 0;
    virtual void ShowForceChangeNamePopup() = 0;
    // Closes the board as a popup closes: the close event, the sounds back, the banner back.
    virtual void CloseLeaderboard() = 0;
    // Opens the name editor in front; it reports a saved name to the callback.
    virtual void OpenEditProfile(std::function<void(const std::string& name, int pictureId)> onChanged) = 0;
};

// One row of a leaderboard list, or the player's own row pinned below a list. The rows of the
// community events take their own look.
class LeaderboardCell : public engine::ListViewRow {
public:
    // The 30 marks a score filter refuses.
    static constexpr std::string_view InvalidChars = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|";

    LeaderboardCell() = default;
    LeaderboardCell(const LeaderboardCell& other) = default;

    void updateItemData(const std::any& item) override;
    void hide() override { Hide(); }

    void Hide();
    void UpdateItemData(const LeaderboardData& data);
    void UpdateCommunityEventItemData(const LeaderboardData& data);
    // The shown row is the player's own.
    bool CheckIsPlayer() const;
    void UpdatePlayerProfile();
    void OnClickPlayerProfile();
    void OnProfileChanged(const std::string& name, int pictureId);
    // 0 when the input holds a character of InvalidChars (or is no number), else its value.
    static int stringFilter(const std::string& input);

    std::string udid;
    engine::Handle<engine::Text> playerRank;
    engine::Handle<engine::Image> playerIcon;
    engine::Handle<engine::Image> rankIcon;
    engine::Handle<engine::Text> playerName;
    engine::Handle<engine::Text> playerScore;
    engine::Handle<engine::Image> bg;
    engine::Handle<engine::SceneObject> editButton;
    bool enableEditButton = false;
    bool isSelfBottomBox = false;
    engine::Color selfbottomBoxTextColor = engine::Color(1, 1, 1, 1);
    engine::Color scrollViewTextColor = engine::Color(1, 1, 1, 1);
    std::array<std::shared_ptr<const engine::Sprite>, 3> rankSprite;
    std::shared_ptr<const engine::Sprite> otherBG, myBG, myBottomBG;
    bool IsCommunityEventCell = false;
    engine::Handle<engine::Text> stacksText;
    std::array<std::shared_ptr<const engine::Sprite>, 3> communityEventRankBGs;
    std::array<std::shared_ptr<const engine::Sprite>, 3> communityEventSelfRankBGs;
    std::array<engine::Color32, 3> communityEventRankTextColors{};

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;

private:
    void SetTextColors(const engine::Color& color);
};

}  // namespace Larkspan
