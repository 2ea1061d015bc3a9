/*
 * Writes the gem balance into a text once at creation, since change events tell only of later
 * changes, then again from the amount each event carries, until destruction drops the
 * subscription.
 */
#include "game/screens/Diamond.h"

#include "framework/core/EventCenter.h"
#include "game/core/GameEvents.h"
#include "game/meta/GameCurrencyManager.h"

#include <string>

void Diamond::onCreate() {
    Show(GameCurrencyManager::CurrencyAmount());
    Larkspan::EventCenter::RegisterEvent<CurrencyAmountChangeEvent>(this, &Diamond::OnCurrencyAmountChange);
}

void Diamond::onDestroy() { Larkspan::EventCenter::UnregisterAll(this); }

void Diamond::OnCurrencyAmountChange(CurrencyAmountChangeEvent& change) { Show(change.Amount); }

void Diamond::Show(int amount) {
    if (engine::Text* text = currencyAmountText.get()) text->setText(std::to_string(amount));
}
