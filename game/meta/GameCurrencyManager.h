#pragma once

// The gem wallet: the balance kept under "Currency_Amount" and the gems picked up in the running
// level. Every change of the balance goes through SetCurrencyAmount, which tells the game.
class GameCurrencyManager {
public:
    GameCurrencyManager() = delete;

    // Loads the balance once per run; later calls change nothing.
    static void Initialize();

    static int CurrencyAmount();
    // Clamps at 0, counts a rise into TotalDiamondGain, stores and posts CurrencyAmountChangeEvent
    // (also when nothing changed).
    static void SetCurrencyAmount(int value);

    // The balance plus a signed amount, through SetCurrencyAmount. The sum saturates: a reward
    // past the largest balance keeps the largest one instead of wrapping to a negative (which the
    // write would clamp to 0, taking every gem).
    static void AddCurrencyAmount(int amount);
    // a + b, held within the int range.
    static int SaturatedAdd(int a, int b);

    static int CurrencyGainInGame();
    // Clamps at 0 and posts CurrencyChangeInGameEvent before taking the value, so a listener still
    // reads the old gain.
    static void SetCurrencyGainInGame(int value);

    static bool CheckAffordable(int price);
};
