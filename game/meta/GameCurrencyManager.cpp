#include "game/meta/GameCurrencyManager.h"

#include "engine/core/ProcessRegistry.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"

#include <limits>

namespace {

struct Wallet {
    int currencyAmount = 0;
    int currencyGainInGame = 0;
    bool isInitialized = false;
};

Wallet& wallet() {
    static Wallet w;
    static engine::ResetOnTestReset reset{"GameCurrencyManager", [] { w = Wallet(); }};
    return w;
}

}  // namespace

void GameCurrencyManager::Initialize() {
    Wallet& w = wallet();
    if (w.isInitialized) return;
    w.currencyAmount = Larkspan::SaveDataHelper::Instance().GetInt("Currency_Amount", 0);
    w.isInitialized = true;
}

int GameCurrencyManager::CurrencyAmount() { return wallet().currencyAmount; }

void GameCurrencyManager::SetCurrencyAmount(int value) {
    Wallet& w = wallet();
    int v = value >= 0 ? value : 0;
    int delta = v - w.currencyAmount;
    if (delta > 0) PlayerPrefsProperties::SetTotalDiamondGain(SaturatedAdd(PlayerPrefsProperties::TotalDiamondGain(), delta));
    w.currencyAmount = v;
    Larkspan::SaveDataHelper::Instance().SetInt("Currency_Amount", v);
    CurrencyAmountChangeEvent change;
    change.Amount = v;
    change.DeltaAmount = delta;
    Larkspan::EventCenter::PostEvent(change);
}

void GameCurrencyManager::AddCurrencyAmount(int amount) { SetCurrencyAmount(SaturatedAdd(CurrencyAmount(), amount)); }

int GameCurrencyManager::SaturatedAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

int GameCurrencyManager::CurrencyGainInGame() { return wallet().currencyGainInGame; }

void GameCurrencyManager::SetCurrencyGainInGame(int value) {
    int v = value >= 0 ? value : 0;
    CurrencyChangeInGameEvent change;
    change.Amount = v;
    Larkspan::EventCenter::PostEvent(change);
    wallet().currencyGainInGame = v;
}

bool GameCurrencyManager::CheckAffordable(int price) { return wallet().currencyAmount >= price; }
