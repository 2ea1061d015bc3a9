#pragma once

// Remote switches that more than one part of the game reads, each read one way everywhere.
class FeatureSwitches {
public:
    FeatureSwitches() = delete;

    // EnableFeatures/EnableNewUi: the new game scene ("Game_newUI") and its transitions. Read as a
    // bool, so the cells "True" and "1" both switch it on; anything else, or no cell, is off. (One
    // screen once compared the cell with the number 1 while the scene loader read a bool, so a
    // "True" cell gave the new scene without its transitions.)
    static bool EnableNewUi();
};
