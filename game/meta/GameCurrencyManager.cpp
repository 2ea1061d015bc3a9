/*
 * Keeps the gem balance and the gain of the running level in one process-wide wallet behind static
 * methods. Initialize has to run before the balance is used, since until then it reads 0 and a
 * write would replace the saved one. A balance write updates memory, then the save, then posts its
 * event; the level gain lives in memory only.
 */
#include "game/meta/GameCurrencyManager.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/text/Number.h"
#include "framework/core/EventCenter.h"
#include "framework/save/SaveDataHelper.h"
#include "game/core/GameEvents.h"
#include "game/core/PlayerPrefsProperties.h"

#include <cstdint>
#include <limits>

namespace {

struct Wallet {
    int currencyAmount = 0;
    int currencyGainInGame = 0;
    bool isInitialized = false;
};

Wallet& wallet() {
    static Wallet w;
    // The reset puts back a fresh Wallet, which also clears isInitialized, so the next Initialize
    // reads the save again.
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
    // A saved balance is taken as stored, so the old one may be far below 0: the change past the
    // int range reads as the largest rise.
    const int delta = engine::toInt32Checked(static_cast<std::int64_t>(v) - w.currencyAmount).value_or(std::numeric_limits<int>::max());
    if (delta > 0) PlayerPrefsProperties::SetTotalDiamondGain(SaturatedAdd(PlayerPrefsProperties::TotalDiamondGain(), delta));
    // Memory and save are updated before the event goes out, so a listener reads the new balance.
    // The delta is taken after the clamp: a balance of 30 set to -50 posts amount 0 and delta -30.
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
    // A sum overflows only when both numbers have the same sign, so the sign of b alone tells
    // which end was passed.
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
