/*
 * Draws one ranking row, in the plain look or in that of the community events. updateItemData
 * receives the list's item and picks the look; both paths store the row's udid first, because
 * CheckIsPlayer compares it with the player's public id to choose colours and backgrounds. Rows
 * are reused for other entries, so each update has to set again what an earlier one may have
 * changed. A name change goes through EditProfileManager and then out as a ProfileUpdateEvent,
 * which every living cell hears and only the player's own rows act on.
 */
#include "online/leaderboard/LeaderboardCell.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "framework/core/EventCenter.h"
#include "framework/core/Installed.h"
#include "online/leaderboard/LeaderboardHelper.h"
#include "online/profile/EditProfileManager.h"
#include "online/profile/ProfileUpdateEvent.h"

#include <charconv>

namespace Larkspan {

namespace {

const engine::Color kWhite(1, 1, 1, 1);
const engine::Color kCommunitySelfText(76 / 255.0f, 49 / 255.0f, 158 / 255.0f, 1);
const engine::Color kCommunityPodiumScore(251 / 255.0f, 1, 112 / 255.0f, 1);

void SetText(const engine::Handle<engine::Text>& text, const std::string& value) {
    // Templates may leave a part out, so these small setters do nothing for an empty handle.
    if (engine::Text* t = text.get()) t->setText(value);
}
void SetColor(const engine::Handle<engine::Text>& text, const engine::Color& color) {
    if (engine::Text* t = text.get()) t->setColor(color);
}
void SetSprite(const engine::Handle<engine::Image>& image, std::shared_ptr<const engine::Sprite> sprite) {
    if (engine::Image* i = image.get()) i->setSprite(std::move(sprite));
}
template <class T>
void SetShown(const engine::Handle<T>& component, bool shown) {
    if (T* c = component.get()) c->sceneObject().setActive(shown);
}
void SetShown(const engine::Handle<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.get()) o->setActive(shown);
}
// The rank text sits on the row's middle line whatever its template said.
void CentreRankText(const engine::Handle<engine::Text>& rank) {
    engine::Text* text = rank.get();
    if (!text) return;
    engine::Transform& transform = text->sceneObject().transform();
    const engine::Vector3 p = transform.localPosition();
    transform.setLocalPosition({p.x, 0, 0});
}

ILeaderboardScreenServices* Services() { return Installed<ILeaderboardScreenServices>::Get(); }

}  // namespace

void LeaderboardCell::onCreate() { EventCenter::RegisterEvent<ProfileUpdateEvent>(this, &LeaderboardCell::UpdatePlayerProfile); }

// Without this the event centre would keep calling a destroyed cell.
void LeaderboardCell::onDestroy() { EventCenter::UnregisterAll(this); }

// The picture may have changed while the row was hidden, so the player's own row fetches it again.
void LeaderboardCell::onEnable() {
    if (!CheckIsPlayer() || !playerIcon) return;
    if (ILeaderboardScreenServices* services = Services())
        SetSprite(playerIcon, services->SkinIcon(EditProfileManager::Instance().ProfileGetPictureID()));
}

// The empty check keeps a row that has not been filled yet from ever counting as the player's.
bool LeaderboardCell::CheckIsPlayer() const { return !udid.empty() && udid == LeaderboardHelper::OwnPublicPlayerId(); }

void LeaderboardCell::UpdatePlayerProfile() {
    if (CheckIsPlayer()) SetText(playerName, EditProfileManager::Instance().ProfileGetPlayerName());
}

void LeaderboardCell::updateItemData(const std::any& item) {
    // The pointer form of the cast gives null for an item of another type, where the reference
    // form would throw.
    const LeaderboardData* data = std::any_cast<LeaderboardData>(&item);
    if (!data) return;
    if (IsCommunityEventCell)
        UpdateCommunityEventItemData(*data);
    else
        UpdateItemData(*data);
}

void LeaderboardCell::Hide() { sceneObject().setActive(false); }

void LeaderboardCell::SetTextColors(const engine::Color& color) {
    SetColor(playerName, color);
    SetColor(playerScore, color);
    SetColor(playerRank, color);
}

void LeaderboardCell::UpdateItemData(const LeaderboardData& given) {
    sceneObject().setActive(true);
    udid = given.udid;
    const bool own = CheckIsPlayer();
    SetShown(editButton, own && enableEditButton);
    // A copy, because the player's own row replaces the board's name with the local one, which may
    // be newer than the last upload.
    LeaderboardData data = given;
    if (own) {
        data.profileIconId = EditProfileManager::Instance().ProfileGetPictureID();
        data.playerName = EditProfileManager::Instance().ProfileGetPlayerName();
        if (engine::Image* b = bg.get()) b->setSprite(isSelfBottomBox ? myBottomBG : myBG);
        SetTextColors(isSelfBottomBox ? selfbottomBoxTextColor : scrollViewTextColor);
    } else {
        if (engine::Image* b = bg.get()) b->setSprite(otherBG);
        SetTextColors(scrollViewTextColor);
    }
    SetText(playerName, data.playerName);
    SetText(playerScore, std::to_string(data.score));
    // Rank 0 means no rank and shows as a dash.
    SetText(playerRank, data.rank == 0 ? "-" : std::to_string(data.rank));
    if (data.rank >= 1 && data.rank <= 3) {
        SetShown(rankIcon, true);
        // Ranks start at 1 and the array at 0, so rank 3 takes rankSprite[2]; the range check
        // above keeps the index within the three sprites.
        SetSprite(rankIcon, rankSprite[static_cast<std::size_t>(data.rank - 1)]);
        // Has to come after SetTextColors, which gave the rank the common colour.
        SetColor(playerRank, kWhite);
    } else {
        SetShown(rankIcon, false);
        SetShown(playerRank, true);
    }
    CentreRankText(playerRank);
}

void LeaderboardCell::UpdateCommunityEventItemData(const LeaderboardData& data) {
    sceneObject().setActive(true);
    SetShown(playerRank, true);
    udid = data.udid;
    SetShown(editButton, false);
    // Reset first, since a reused row may still carry the podium or own-row colour.
    SetColor(stacksText, kWhite);
    const bool own = CheckIsPlayer();
    // Background and text colours are touched here only when all these parts are present; the
    // texts below are set in any case.
    const bool dressed = bg && myBG && playerName && playerScore && playerRank;
    if (dressed && own) {
        if (isSelfBottomBox) {
            SetTextColors(kCommunitySelfText);
            SetColor(stacksText, kCommunitySelfText);
        } else {
            SetTextColors(kWhite);
        }
    } else if (dressed) {
        bg->setSprite(otherBG);
        SetTextColors(kWhite);
    }
    SetText(playerName, data.playerName);
    SetText(playerRank, data.rank != 0 ? std::to_string(data.rank) : "-");
    // Without a rank the score is a dash as well, unlike in UpdateItemData, which shows the
    // number.
    SetText(playerScore, data.rank != 0 ? std::to_string(data.score) : "-");
    if (ILeaderboardScreenServices* services = Services()) SetSprite(playerIcon, services->SkinIcon(data.profileIconId));
    if (data.rank >= 1 && data.rank <= 3) {
        const auto podium = static_cast<std::size_t>(data.rank - 1);
        SetSprite(rankIcon, rankSprite[podium]);
        if (isSelfBottomBox) {
            SetColor(playerRank, kWhite);
        } else {
            // Overrides the background and colours set above, so the podium look has to come last.
            // The pinned own row keeps its text colours and only its rank turns white.
            if (engine::Image* b = bg.get()) b->setSprite(communityEventRankBGs[podium]);
            const engine::Color32 c = communityEventRankTextColors[podium];
            // Color32 holds 0 to 255 and Color 0 to 1, so a channel of 51 becomes 0.2.
            SetColor(playerRank, engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
            SetColor(playerScore, kCommunityPodiumScore);
            SetColor(stacksText, kCommunityPodiumScore);
        }
        SetShown(rankIcon, true);
        // The pinned row takes the podium background made for the player's own row, chosen by the
        // same index.
        if (isSelfBottomBox && own)
            if (engine::Image* b = bg.get()) b->setSprite(communityEventSelfRankBGs[podium]);
    } else {
        SetShown(rankIcon, false);
    }
}

void LeaderboardCell::OnClickPlayerProfile() {
    ILeaderboardScreenServices* services = Services();
    if (!services) return;
    // The editor may report after this row is gone; the handle then gives null and the report is
    // dropped.
    engine::Handle<LeaderboardCell> self(this);
    services->OpenEditProfile([self](const std::string& name, int pictureId) {
        if (LeaderboardCell* cell = self.get()) cell->OnProfileChanged(name, pictureId);
    });
}

void LeaderboardCell::OnProfileChanged(const std::string& name, int) {
    // Saved before the event is posted, because the listeners read the name back from
    // EditProfileManager. The label is also set from there, so it shows what was stored.
    EditProfileManager::Instance().saveData(name);
    SetText(playerName, EditProfileManager::Instance().ProfileGetPlayerName());
    EventCenter::PostEvent<ProfileUpdateEvent>();
}

int LeaderboardCell::stringFilter(const std::string& input) {
    if (input.find_first_of(InvalidChars) != std::string::npos) return 0;
    // Stays 0 when the text does not start with a digit or its number does not fit an int, as
    // from_chars then leaves the value alone.
    int value = 0;
    std::from_chars(input.data(), input.data() + input.size(), value);
    return value;
}

}  // namespace Larkspan
