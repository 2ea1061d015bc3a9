#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Text.h"

struct CurrencyAmountChangeEvent;

// The gem counter: shows the wallet's balance and follows every change of it.
class Diamond : public engine::Component {
public:
    engine::Handle<engine::Text> currencyAmountText;

protected:
    void onCreate() override;
    void onDestroy() override;

private:
    void OnCurrencyAmountChange(CurrencyAmountChangeEvent& change);
    void Show(int amount);
};
