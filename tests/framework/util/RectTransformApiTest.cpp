/*
 * Checks the RectTransformApi setters by comparing a whole rectangle before and after a call. A
 * table row pairs the call with the edit it should make to the starting snapshot, so a value the
 * edit leaves alone must come out unchanged. The loop applies the call to a fresh panel, which
 * keeps rows from affecting one another. The wanted numbers follow from the panel's starting
 * values, so changing those means reworking the table.
 */
#include "framework/util/RectTransformApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Larkspan {
namespace {

using engine::RectTransform;
using engine::Vector2;

struct Snapshot {
    Vector2 position, size, anchorMin, anchorMax, offsetMin, offsetMax;
};

Snapshot snap(const RectTransform& r) {
    return {r.anchoredPosition(), r.sizeDelta(), r.anchorMin(), r.anchorMax(), r.offsetMin(), r.offsetMax()};
}

// Starts from a stretched panel: anchors (0.1, 0.2)-(0.9, 0.8), pivot in the middle, anchored
// position (4, -6), size delta (-40, -20): 40 narrower and 20 lower than the anchors' span, so
// its lower-left corner sits (24, 4) inside its anchor and the upper-right one (-16, -16).
RectTransform panel() {
    // The pivot is left at its default, which the numbers take to be the middle. The offsets are
    // then position minus half the size, 4 + 20 = 24 and -6 + 10 = 4, and position plus half the
    // size, -16 and -16.
    RectTransform r;
    r.setAnchorMin({0.1f, 0.2f});
    r.setAnchorMax({0.9f, 0.8f});
    r.setAnchoredPosition({4, -6});
    r.setSizeDelta({-40, -20});
    return r;
}

TEST(RectTransformApi, EachSetterChangesItsOneCoordinateAndKeepsTheOthers) {
    struct Case {
        std::string what;
        std::function<void(RectTransform&)> apply;
        std::function<void(Snapshot&)> expect;  // edits the starting snapshot into the wanted one
    };
    // Moving a side keeps the opposite one: SetLeft to 0 leaves the right at -16, so the size
    // becomes -16 and the position, halfway between, -8. SetRight takes an inset, so 10 is stored
    // as offsetMax.x = -10. SetWidth writes the size delta around a fixed position: 60 gives 4 -
    // 30 = -26 and 4 + 30 = 34. Anchor setters leave offsets, size and position as they were.
    const Case cases[] = {
        {"SetX", [](RectTransform& r) { RectTransformApi::SetX(r, 30); },
         [](Snapshot& s) { s.position.x = 30; s.offsetMin.x = 50; s.offsetMax.x = 10; }},
        {"SetY", [](RectTransform& r) { RectTransformApi::SetY(r, 2); },
         [](Snapshot& s) { s.position.y = 2; s.offsetMin.y = 12; s.offsetMax.y = -8; }},
        {"AddVector", [](RectTransform& r) { RectTransformApi::AddVector(r, {1, 1}); },
         [](Snapshot& s) { s.position = {5, -5}; s.offsetMin = {25, 5}; s.offsetMax = {-15, -15}; }},
        {"SetLeft", [](RectTransform& r) { RectTransformApi::SetLeft(r, 0); },
         [](Snapshot& s) { s.offsetMin.x = 0; s.size.x = -16; s.position.x = -8; }},
        {"SetBottom", [](RectTransform& r) { RectTransformApi::SetBottom(r, 10); },
         [](Snapshot& s) { s.offsetMin.y = 10; s.size.y = -26; s.position.y = -3; }},
        {"SetRight", [](RectTransform& r) { RectTransformApi::SetRight(r, 10); },
         [](Snapshot& s) { s.offsetMax.x = -10; s.size.x = -34; s.position.x = 7; }},
        {"SetTop", [](RectTransform& r) { RectTransformApi::SetTop(r, 0); },
         [](Snapshot& s) { s.offsetMax.y = 0; s.size.y = -4; s.position.y = 2; }},
        {"SetWidth", [](RectTransform& r) { RectTransformApi::SetWidth(r, 60); },
         [](Snapshot& s) { s.size.x = 60; s.offsetMin.x = -26; s.offsetMax.x = 34; }},
        {"SetHeight", [](RectTransform& r) { RectTransformApi::SetHeight(r, 0); },
         [](Snapshot& s) { s.size.y = 0; s.offsetMin.y = -6; s.offsetMax.y = -6; }},
        {"SetAnchorXMin", [](RectTransform& r) { RectTransformApi::SetAnchorXMin(r, 0); },
         [](Snapshot& s) { s.anchorMin.x = 0; }},
        {"SetAnchorXMax", [](RectTransform& r) { RectTransformApi::SetAnchorXMax(r, 1); },
         [](Snapshot& s) { s.anchorMax.x = 1; }},
        {"SetAnchorYMin", [](RectTransform& r) { RectTransformApi::SetAnchorYMin(r, 0.5f); },
         [](Snapshot& s) { s.anchorMin.y = 0.5f; }},
        {"SetAnchorYMax", [](RectTransform& r) { RectTransformApi::SetAnchorYMax(r, 0.5f); },
         [](Snapshot& s) { s.anchorMax.y = 0.5f; }},
    };
    const Snapshot start = snap(panel());
    // The rows build on these offsets, so a mismatch ends the test before any row runs.
    ASSERT_EQ(start.offsetMin, (Vector2{24, 4}));
    ASSERT_EQ(start.offsetMax, (Vector2{-16, -16}));
    for (const auto& c : cases) {
        RectTransform r = panel();
        c.apply(r);
        Snapshot want = start;
        c.expect(want);
        Snapshot got = snap(r);
        auto same = [&](Vector2 g, Vector2 w, const char* field) {
            EXPECT_FLOAT_EQ(g.x, w.x) << c.what << " " << field << ".x";
            EXPECT_FLOAT_EQ(g.y, w.y) << c.what << " " << field << ".y";
        };
        same(got.position, want.position, "anchoredPosition");
        same(got.size, want.size, "sizeDelta");
        same(got.anchorMin, want.anchorMin, "anchorMin");
        same(got.anchorMax, want.anchorMax, "anchorMax");
        same(got.offsetMin, want.offsetMin, "offsetMin");
        same(got.offsetMax, want.offsetMax, "offsetMax");
    }
}

}  // namespace
}  // namespace Larkspan
