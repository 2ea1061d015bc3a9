/*
 * Checks matrices, the transform hierarchy and layer masks against values worked out
 * independently. Small tests use numbers that can be followed by hand; the random ones change
 * objects and compare the kept world values with the fresh functions, which recurse through the
 * parents and keep nothing. sameBits asks for identical bytes, sameFloats also lets NaN match NaN,
 * and expectNear allows a tolerance. What a transform has kept depends on earlier reads, so the
 * order of changes and reads is part of what several tests check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

// The tolerance is absolute and applies to each component, so callers with large or less exact
// results have to pass a wider one.
void expectNear(Vector3 got, Vector3 want, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Points get scale, then rotation, then translation; directions skip the translation. Each matrix
// result is compared with the same steps done by vector and quaternion arithmetic.
TEST(Matrix4x4, TrsPlacesPointsAsPositionRotationAndScaleDoAndInvertsBack) {
    const Vector3 t{3, -2, 5};
    const Quaternion q = Quaternion::euler(30, 45, 60);
    const Vector3 s{2, 0.5f, 3};
    const Matrix4x4 m = Matrix4x4::trs(t, q, s);
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}, Vector3{-4, 0.25f, 7}}) {
        expectNear(m.multiplyPoint3x4(p), t + q * Vector3::scale(s, p), "point");
        expectNear(m.multiplyPoint(p), m.multiplyPoint3x4(p), "projective form of an affine map");
        expectNear(m.multiplyVector(p), q * Vector3::scale(s, p), "direction");
        expectNear(m.inverse().multiplyPoint3x4(m.multiplyPoint3x4(p)), p, "inverse");
    }
    const Matrix4x4 product = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.at(r, c), r == c ? 1 : 0, 1e-5) << r << "," << c;
    // The rotation and translation leave the determinant alone, so it is 2 * 0.5 * 3 = 3.
    EXPECT_NEAR(m.determinant(), 3.0f, 1e-4) << "the scales multiplied";
    // Callers get the zero matrix for a singular input, not infinities or an error, so they can
    // test for it by comparison.
    EXPECT_EQ(Matrix4x4::scale({1, 0, 1}).inverse(), Matrix4x4::zero()) << "a zero scale has no inverse";
    EXPECT_EQ(m.transpose().transpose(), m);
    expectNear((Matrix4x4::translate(t) * Matrix4x4::rotate(q) * Matrix4x4::scale(s)).multiplyPoint3x4({1, 1, 1}),
               m.multiplyPoint3x4({1, 1, 1}), "T * R * S");
}

TEST(Matrix4x4, ProjectionsMapTheirBoxOntoTheUnitCube) {
    // The view looks along negative z: the near distance 1 is the plane z = -1 and maps to -1, and
    // the far distance 11 is z = -11 and maps to 1.
    const Matrix4x4 o = Matrix4x4::ortho(-4, 4, -2, 2, 1, 11);
    expectNear(o.multiplyPoint({-4, -2, -1}), {-1, -1, -1}, "ortho near corner");
    expectNear(o.multiplyPoint({4, 2, -11}), {1, 1, 1}, "ortho far corner");
    // A 90 degree field of view gives a half height of tan(45) = 1 at distance 1, and the aspect
    // of 2 makes the half width 2. That is why (2, 1, -1) below lands on the corner (1, 1, -1).
    const Matrix4x4 p = Matrix4x4::perspective(90, 2, 1, 100);
    expectNear(p.multiplyPoint({0, 0, -1}), {0, 0, -1}, "perspective near");
    expectNear(p.multiplyPoint({0, 0, -100}), {0, 0, 1}, "perspective far", 1e-3f);
    expectNear(p.multiplyPoint({2, 1, -1}), {1, 1, -1}, "the frustum's edge at the near plane");
}

// Reads the leaf after each change higher up, so a world matrix kept from the previous read would
// give the previous answer and fail.
TEST(Transform, TheCachedWorldMatrixFollowsEveryChangeAboveIt) {
    testing::TestApp app;
    SceneObject* root = SceneObject::create("root");
    SceneObject* mid = SceneObject::create("mid", root);
    SceneObject* leaf = SceneObject::create("leaf", mid);
    leaf->transform().setLocalPosition({1, 0, 0});
    expectNear(leaf->transform().position(), {1, 0, 0}, "at first");
    root->transform().setLocalPosition({0, 10, 0});
    expectNear(leaf->transform().position(), {1, 10, 0}, "a grandparent moved");
    // The leaf's offset (1, 0, 0) turns about z into (0, 1, 0), and the root's 10 in y makes it
    // (0, 11, 0).
    mid->transform().setLocalRotation(Quaternion::euler(0, 0, 90));
    expectNear(leaf->transform().position(), {0, 11, 0}, "a parent turned");
    mid->transform().setLocalScale({2, 2, 2});
    // In mid's space the point is the leaf's offset plus itself, (2, 0, 0). Doubled it is (4, 0,
    // 0), turned it is (0, 4, 0), and the root lifts it to (0, 14, 0).
    expectNear(leaf->transform().transformPoint({1, 0, 0}), {0, 14, 0}, "a parent scaled");
    expectNear(leaf->transform().worldToLocalMatrix().multiplyPoint3x4({0, 14, 0}), {1, 0, 0}, "and back");

    // Changed last of all, then moved under a parent that has not changed since: the cache must
    // still see the new chain.
    SceneObject* other = SceneObject::create("other");
    other->transform().setLocalPosition({100, 0, 0});
    leaf->transform().setLocalPosition({1, 0, 0});
    expectNear(leaf->transform().position(), {0, 12, 0}, "before the move");
    // False keeps the local position, so the leaf jumps in the world to 100 + 1 = 101 instead of
    // staying at (0, 12, 0).
    leaf->setParent(other, false);
    expectNear(leaf->transform().position(), {101, 0, 0}, "under its new parent");
}

// The flag is sticky: it stays set until someone clears it, and it reacts to changes of the parent
// as well as to the transform's own.
TEST(Transform, TheChangedFlagIsSetByOwnAndParentChangesAndClearedByItsReader) {
    testing::TestApp app;
    SceneObject* parent = SceneObject::create("parent");
    SceneObject* child = SceneObject::create("child", parent);
    SceneObject* elsewhere = SceneObject::create("elsewhere");
    Transform& t = child->transform();
    EXPECT_TRUE(t.hasChanged()) << "new transforms start changed";
    t.setHasChanged(false);
    EXPECT_FALSE(t.hasChanged());
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The order matters: the reparenting comes last, because the check after the loop relies on
    // the child having left its first parent.
    for (const Case& c : std::vector<Case>{
             {"own position", [&] { t.setLocalPosition({1, 2, 3}); }},
             {"own rotation", [&] { t.rotate({0, 10, 0}); }},
             {"a parent's scale", [&] { parent->transform().setLocalScale({3, 3, 3}); }},
             {"a new parent", [&] { child->setParent(elsewhere); }},
         }) {
        // Cleared before each change, otherwise the flag left by the previous case would make this
        // one pass.
        t.setHasChanged(false);
        c.change();
        EXPECT_TRUE(t.hasChanged()) << c.what;
    }
    t.setHasChanged(false);
    parent->transform().setLocalPosition({5, 5, 5});
    EXPECT_FALSE(t.hasChanged()) << "its old parent is no longer above it";
    t.setHasChanged(true);
    EXPECT_TRUE(t.hasChanged());
}

// World values worked out from scratch, parent by parent, with the arithmetic the transforms
// use, so that kept values can be compared bit for bit.
Matrix4x4 freshMatrix(const Transform& t) {
    // A root returns its local matrix without multiplying by an identity. Below it the parent's
    // product stands on the left, so the chain is grouped from the root down; another grouping
    // could round differently and break the bit comparison.
    const Transform* p = t.parent();
    return p ? freshMatrix(*p) * t.localMatrix() : t.localMatrix();
}
// Grouped from the root down like the matrix, since quaternion products also round differently
// when grouped another way.
Quaternion freshRotation(const Transform& t) {
    const Transform* p = t.parent();
    return p ? freshRotation(*p) * t.localRotation() : t.localRotation();
}
// Multiplies component by component and ignores rotations between the levels, so under a turned
// parent it is not the exact scale of the world matrix.
Vector3 freshScale(const Transform& t) {
    const Transform* p = t.parent();
    return p ? Vector3::scale(freshScale(*p), t.localScale()) : t.localScale();
}
// Recurses to the root first, then works downwards, undoing at each level the position, the
// rotation and the scale in that order. With position 10, no turn and scale 2, a world value of 14
// becomes (14 - 10) / 2 = 2.
Vector3 freshInverse(const Transform& t, Vector3 world) {
    const Transform* p = t.parent();
    Vector3 v = t.localRotation().inverse() * ((p ? freshInverse(*p, world) : world) - t.localPosition());
    // An axis scaled to zero has no inverse and yields 0 here, where plain division would give
    // infinity or NaN.
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(v.x, t.localScale().x), div(v.y, t.localScale().y), div(v.z, t.localScale().z)};
}
template <class T>
bool sameBits(const T& a, const T& b) {
    // Byte comparison tells -0 from +0 and accepts a NaN only with the same bits. It suits types
    // made only of their values, since padding bytes would be compared too.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Each round makes one random change, records it in a simple model kept in step numbers, then
// compares the transforms with both the fresh arithmetic and the model. Rounds that change
// nothing, clear a flag or destroy an object skip the comparison, but what they did is still in
// the model for later rounds.
TEST(Transform, KeptWorldValuesMatchValuesWorkedOutAfreshOverRandomTreesAndChanges) {
    testing::TestApp app;
    std::mt19937 rng(19);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    std::vector<SceneObject*> objects;
    // The changed flag's model: the step at which each transform was last changed or cleared.
    std::map<const Transform*, int> changedAt, clearedAt;
    // The stamps' model: the step of the newest change at or below each transform, how many
    // objects changed parents, and Transform::lastChange() at the end of each step.
    std::map<const Transform*, int> belowAt;
    // Starts from the current count, because the counter is static and need not be zero when this
    // test begins.
    uint64_t parentChanges = Transform::parentChanges();
    std::vector<uint64_t> stampAfter;
    int step = 0;
    // The stamp is stored before the step number rises, so stampAfter[k] holds lastChange() as it
    // stood at the end of step k. During step s the list has s entries, with 0 to s - 1 as its
    // valid indices.
    auto nextStep = [&] {
        stampAfter.push_back(Transform::lastChange());
        return ++step;
    };
    // A change counts as at or below the object itself and each of its ancestors, so the whole
    // chain up to the root gets the current step.
    auto markUp = [&](const SceneObject* o) {
        for (; o; o = o->parent()) belowAt[&o->transform()] = step;
    };
    // Counts an object as below itself and returns false for null. That one test therefore rules
    // out both making an object its own parent and closing a loop, while still allowing a move to
    // the root.
    auto isBelow = [](const SceneObject* o, const SceneObject* top) {
        for (; o; o = o->parent())
            if (o == top) return true;
        return false;
    };
    for (int i = 0; i < 30; ++i) {
        // The first object has to be a root; later ones become roots about one time in four and
        // otherwise go under an object already made.
        SceneObject* parent = objects.empty() || pick(4) == 0 ? nullptr : objects[pick(objects.size())];
        // The step opens before the change, so the stamp stored for the previous step cannot
        // include it. The rounds below keep the same order.
        nextStep();
        objects.push_back(SceneObject::create("o" + std::to_string(i), parent));
        changedAt[&objects.back()->transform()] = step;
        markUp(objects.back());
    }
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        SceneObject* o = objects[pick(objects.size())];
        Transform& t = o->transform();
        nextStep();
        switch (pick(8)) {
            case 0: t.setLocalPosition({uniform(-5, 5), uniform(-5, 5), uniform(-5, 5)}); break;
            case 1: t.setLocalRotation(Quaternion::euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180))); break;
            case 2: {
                Vector3 s{uniform(0.2f, 3), uniform(0.2f, 3), uniform(0.2f, 3)};
                // Now and then flattens one axis, so the inverse also meets the division by zero
                // that freshInverse answers with 0.
                if (pick(10) == 0) s.y = 0;
                t.setLocalScale(s);
                break;
            }
            case 3: {
                SceneObject* to = pick(5) == 0 ? nullptr : objects[pick(objects.size())];
                // Skips moves that would change nothing or form a loop, since the model counts one
                // parent change for each move that gets past here.
                if (to == o->parent() || isBelow(to, o)) continue;
                // The old ancestors lose something below them and have to be marked before the
                // move, because afterwards the object no longer leads to them. The new ancestors
                // are marked by the common code after the switch.
                markUp(o->parent());
                o->setParent(to, pick(2) == 0);
                ++parentChanges;
                break;
            }
            case 4: {
                // Keeps the index within the siblings: with three children a pick of 3 becomes 2.
                // A root gets 0 here and is skipped on the next line.
                const int to = std::min(static_cast<int>(pick(4)), o->parent() ? o->parent()->childCount() - 1 : 0);
                if (!o->parent() || to == o->siblingIndex()) continue;
                // Reordering counts as a change of the object in the model, although no world
                // value moves, but it does not count as a change of parent.
                o->setSiblingIndex(to);
                break;
            }
            case 5:
                t.setHasChanged(false);
                // Clears are recorded as steps too. A step never holds both a clear and a change,
                // so comparing the two numbers later has no ties.
                clearedAt[&t] = step;
                continue;
            case 6:
                // Only childless objects are destroyed, so no other entry in the list dies with
                // them, and the list never shrinks below nine objects.
                if (o->childCount() != 0 || objects.size() < 10) continue;
                // The maps are keyed by address, so the entries go before the object does and no
                // key is left pointing at a destroyed transform.
                changedAt.erase(&t);
                clearedAt.erase(&t);
                belowAt.erase(&t);
                // Destroying a child is a change below its former ancestors and adds one to the
                // parent counter; destroying a root does neither. The parent is read here, while
                // the object still exists.
                if (o->parent()) {
                    markUp(o->parent());
                    ++parentChanges;
                }
                objects.erase(std::find(objects.begin(), objects.end(), o));
                Object::destroyImmediate(o);
                continue;
            default: t.rotate({0, uniform(0, 6), 0}); break;
        }
        // Reached only by rounds that really changed the transform; the others have left through
        // continue.
        changedAt[&t] = step;
        markUp(o);
        ASSERT_EQ(Transform::parentChanges(), parentChanges) << "round " << round;
        // Reads of a few objects between changes, and of the same ones twice, so kept values are
        // both made and reused.
        for (int r = 0; r < 6; ++r) {
            const Transform& x = objects[pick(objects.size())]->transform();
            const Vector3 world{uniform(-9, 9), uniform(-9, 9), uniform(-9, 9)};
            // The first pass may have to make the values and the second can reuse them; both must
            // give the same bits.
            for (int again = 0; again < 2; ++again) {
                ASSERT_TRUE(sameBits(x.localToWorldMatrix(), freshMatrix(x))) << "round " << round;
                ASSERT_TRUE(sameBits(x.rotation(), freshRotation(x))) << "round " << round;
                ASSERT_TRUE(sameBits(x.lossyScale(), freshScale(x))) << "round " << round;
                const Matrix4x4 m = freshMatrix(x);
                // Column 3 of the matrix holds the translation, which is the object's world
                // position.
                const Vector3 position{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
                ASSERT_TRUE(sameBits(x.position(), position)) << "round " << round;
                ASSERT_TRUE(sameBits(x.transformPoint(world), m.multiplyPoint3x4(world))) << "round " << round;
                ASSERT_TRUE(sameBits(x.inverseTransformPoint(world), freshInverse(x, world))) << "round " << round;
                // The newest change at or above x is the largest step on the path to its root,
                // because a change of an ancestor moves x as well.
                int newest = 0;
                for (const Transform* a = &x; a; a = a->parent()) newest = std::max(newest, changedAt[a]);
                // A transform never cleared reads 0 from the map, and creation steps start at 1,
                // so new objects count as changed.
                ASSERT_EQ(x.hasChanged(), newest > clearedAt[&x]) << "round " << round;
                // Against a stamp taken at the end of an earlier step: the newest step or one
                // just before it, where a change is most often missed, or any other.
                const int since = pick(3) == 0 ? static_cast<int>(pick(stampAfter.size()))
                                               : std::max(0, step - 1 - static_cast<int>(pick(2)));
                // At step 50 the usual choices for since are 49 and 48. Stamp 49 was taken just
                // before this round's change, so exactly that change must show as newer; stamp 48
                // must also show whatever step 49 did.
                const uint64_t stamp = stampAfter[static_cast<size_t>(since)];
                ASSERT_EQ(x.localChange() > stamp, changedAt[&x] > since) << "round " << round;
                ASSERT_EQ(x.changeAtOrAbove() > stamp, newest > since) << "round " << round;
                ASSERT_EQ(x.changeAtOrBelow() > stamp, belowAt[&x] > since) << "round " << round;
                ++compared;
            }
        }
    }
    // Each round can add up to 6 * 2 = 12 comparisons, 36000 in all. The lower bound catches a run
    // in which skipped rounds left too little tested.
    EXPECT_GT(compared, 10000);
}

// Stricter than == for zeros, whose sign must match, and looser for NaN, whose bits may differ.
// For values without NaN it equals sameBits.
bool sameFloats(Vector3 a, Vector3 b) {
    auto same = [](float x, float y) { return sameBits(x, y) || (std::isnan(x) && std::isnan(y)); };
    return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}

// The position is read without making the object's own world matrix: to the bit what that
// matrix's translation would be, whether the matrix was made before or not, and a root's own
// local position as it is, whatever the values. A NaN's sign is whichever operand the compiler
// put first, so NaN only has to meet NaN.
TEST(Transform, PositionReadsTheWorldMatrixsTranslationToTheBitBeforeAndAfterTheMatrixIsMade) {
    testing::TestApp app;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Signed zeros, values near the float limit that overflow when scaled, infinity, NaN and
    // subnormals: inputs for which a shorter calculation could easily give other bits than the
    // full matrix product.
    const Vector3 odd[] = {{-0.0f, -0.0f, -0.0f}, {1e30f, -1e30f, 3e38f}, {inf, 0, 1}, {nan, 2, -0.0f}, {1e-40f, 0, -1e-40f}};
    SceneObject* root = SceneObject::create("root");
    SceneObject* mid = SceneObject::create("mid", root);
    SceneObject* leaf = SceneObject::create("leaf", mid);
    std::mt19937 rng(29);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 4000; ++round) {
        Transform& t = std::array{root, mid, leaf}[static_cast<size_t>(pick(3))]->transform();
        const Vector3 p = pick(8) == 0 ? odd[pick(5)] : Vector3{uniform(-50, 50), uniform(-50, 50), uniform(-50, 50)};
        switch (pick(3)) {
            case 0: t.setLocalPosition(p); break;
            case 1: t.setLocalRotation(Quaternion::euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180))); break;
            // Scales may be zero, negative zero or mirrored in x, so signs and collapsed axes also
            // pass through the parent's matrix into the position.
            default: t.setLocalScale(pick(6) == 0 ? Vector3{0, 1, -0.0f} : Vector3{uniform(-3, 3), uniform(0.1f, 3), uniform(0.1f, 3)}); break;
        }
        // The root is compared by bytes even when its position holds a NaN, since its value is
        // handed back without arithmetic.
        ASSERT_TRUE(sameBits(root->transform().position(), root->transform().localPosition())) << "round " << round;
        // Read first without the matrix, then from the kept matrix once it is made.
        for (const SceneObject* o : {mid, leaf}) {
            const Transform& x = o->transform();
            // Has to come before the localToWorldMatrix call below. After a change at or above
            // this object, this is the read that cannot rest on an up-to-date matrix of its own.
            const Vector3 before = x.position();
            const Matrix4x4 m = freshMatrix(x);
            const Vector3 translation{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
            ASSERT_TRUE(sameFloats(before, translation)) << o->name() << " round " << round;
            // The result is dropped on purpose; the call is there to have the matrix made, so that
            // the next read of the position can use it.
            x.localToWorldMatrix();
            ASSERT_TRUE(sameFloats(x.position(), translation)) << o->name() << " round " << round;
        }
    }
}

// Levels that leave a point as it is (no turn, no offset, a scale of 1, in any mix) are where the
// inverse takes short cuts: every answer must still be the full arithmetic's, signed zeros,
// infinities, subnormals and NaN included, on trees deeper than the walk keeps on its stack.
TEST(Transform, InversePointsAreTheFullArithmeticsOnPlainLevelsAndOddValues) {
    testing::TestApp app;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // Mixes values that behave specially in subtraction and division with a few ordinary ones;
    // 3e38 overflows when doubled, and the smallest subnormals are lost by many scalings.
    const float odd[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan, tiny, -tiny, 1e-39f, 3e38f, -3e38f, 0.75f, 1e-7f};
    // Most of these look like no turn but differ from the plain identity in the sign of zero, the
    // sign or size of w, or a minute x or z. A short cut may treat one as identity only where the
    // full arithmetic gives the same bits.
    const Quaternion turns[] = {{0, 0, 0, 1},           {-0.0f, -0.0f, -0.0f, 1}, {0, -0.0f, 0, -1},  {0, 0, 0, 0.5f},
                                {0, 0, 0, inf},         {0, 0, 0, nan},           {0, 0, tiny, 1},    {1e-30f, 0, 0, 1},
                                Quaternion::euler(0, 35, 0), Quaternion::euler(3, 10, -2)};
    std::mt19937 rng(41);
    auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto value = [&](float lo, float hi) { return pick(3) == 0 ? odd[pick(std::size(odd))] : uniform(lo, hi); };
    // Picks the neutral value half the time, separately for each component. Levels thus turn out
    // fully plain, partly plain or not plain at all.
    auto plainOr = [&](float plain, float lo, float hi) { return pick(2) == 0 ? plain : value(lo, hi); };
    std::vector<SceneObject*> chain;
    // Builds one line of objects, each under the one before, so chain[i] has i ancestors and i + 1
    // levels on its path.
    for (int i = 0; i < 20; ++i) chain.push_back(SceneObject::create("level" + std::to_string(i), chain.empty() ? nullptr : chain.back()));
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        for (SceneObject* o : chain) {
            Transform& t = o->transform();
            t.setLocalPosition({plainOr(0, -5, 5), plainOr(0, -5, 5), plainOr(0, -5, 5)});
            t.setLocalRotation(pick(3) == 0 ? Quaternion::euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180))
                                            : turns[pick(std::size(turns))]);
            t.setLocalScale({plainOr(1, -3, 3), plainOr(1, -3, 3), plainOr(1, -3, 3)});
        }
        for (int r = 0; r < 4; ++r) {
            const Vector3 world{value(-9, 9), value(-9, 9), value(-9, 9)};
            // Covers the root alone, a short path, and paths of 16, 17 and 20 levels, so the
            // inverse is tried on neighbouring lengths as well as on the deepest object.
            for (size_t depth : {size_t{0}, size_t{2}, size_t{15}, size_t{16}, size_t{19}}) {
                const Transform& x = chain[depth]->transform();
                ASSERT_TRUE(sameFloats(x.inverseTransformPoint(world), freshInverse(x, world)))
                    << "round " << round << " depth " << depth;
                ++compared;
            }
        }
    }
    // An exact count, unlike the random tree test: no round is skipped here, so 60000 comparisons
    // must have run.
    EXPECT_EQ(compared, 3000 * 4 * 5);
}

// Angles set through the euler setter read back as set while nothing else turned the object;
// any other change of its rotation reads them from the rotation again. The rotation itself is
// the euler turn of the angles set, to the bit, however and whenever it is first read.
TEST(Transform, EulerAnglesReadBackAsSetUntilTheRotationChangesAnotherWay) {
    testing::TestApp app;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Vector3 set;
        // What follows the set: nothing, or a change that keeps or drops the angles.
        std::function<void(SceneObject&, SceneObject& elsewhere)> then;
        // The angles read back where they are kept; none where they are read from the rotation.
        std::optional<Vector3> kept;
    };
    // Stands for no change after the set, which spares the loop a check for an empty function.
    auto none = [](SceneObject&, SceneObject&) {};
    // What matters is which setter ran, not whether the rotation came out different. Turning by
    // zero, or setting the rotation the angles already make, still drops the kept angles. Moving,
    // scaling or reparenting with local values kept leaves them.
    const std::vector<Case> cases = {
        {"plain angles", {10, 20, 30}, none, Vector3{10, 20, 30}},
        {"negative and over a turn", {-30, 400, -720}, none, Vector3{-30, 400, -720}},
        {"straight up", {90, 15, 0}, none, Vector3{90, 15, 0}},
        {"straight down", {-90, 0, 45}, none, Vector3{-90, 0, 45}},
        {"past straight up, which a rotation reads back turned round", {100, 10, 10}, none, Vector3{100, 10, 10}},
        {"just past a turn's end", {359.9f, -0.1f, 360.1f}, none, Vector3{359.9f, -0.1f, 360.1f}},
        {"signed zeros", {-0.0f, 0.0f, -0.0f}, none, Vector3{-0.0f, 0.0f, -0.0f}},
        {"not finite", {inf, nan, -inf}, none, Vector3{inf, nan, -inf}},
        {"then moved and scaled", {-20, 50, 70}, [](SceneObject& o, SceneObject&) {
             o.transform().setLocalPosition({1, 2, 3});
             o.transform().setLocalScale({2, 2, 2});
         }, Vector3{-20, 50, 70}},
        {"then put under another, keeping its local values", {-20, 50, 70},
         [](SceneObject& o, SceneObject& elsewhere) { o.setParent(&elsewhere, false); }, Vector3{-20, 50, 70}},
        {"then set by a rotation", {-20, 50, 70},
         [](SceneObject& o, SceneObject&) { o.transform().setLocalRotation(Quaternion::euler(-20, 50, 70)); }, std::nullopt},
        {"then turned", {-20, 50, 70}, [](SceneObject& o, SceneObject&) { o.transform().rotate({0, 0, 0}); }, std::nullopt},
        {"then set by a world rotation", {-20, 50, 70},
         [](SceneObject& o, SceneObject&) { o.transform().setRotation(o.transform().rotation()); }, std::nullopt},
        {"then set by world angles", {-20, 50, 70},
         [](SceneObject& o, SceneObject&) { o.transform().setEulerAngles({1, 2, 3}); }, std::nullopt},
        {"then put under another, keeping its world placement", {-20, 50, 70},
         [](SceneObject& o, SceneObject& elsewhere) { o.setParent(&elsewhere, true); }, std::nullopt},
        {"set again", {-20, 50, 70},
         [](SceneObject& o, SceneObject&) { o.transform().setLocalEulerAngles({-21, 49, 71}); }, Vector3{-21, 49, 71}},
    };
    SceneObject* parent = SceneObject::create("parent");
    // A turned parent makes local and world rotation differ, so mixing them up cannot pass
    // unnoticed.
    parent->transform().setLocalEulerAngles({5, 25, -5});
    SceneObject* elsewhere = SceneObject::create("elsewhere");
    elsewhere->transform().setLocalRotation(Quaternion::euler(0, 40, 0));
    for (const Case& c : cases) {
        // Each case runs four times: the rotation is first read locally, in the world, through the
        // matrix, or not at all before the change. A new object is made each time, so that no
        // earlier read has already made its rotation.
        for (int firstRead = 0; firstRead < 4; ++firstRead) {
            SceneObject* o = SceneObject::create(c.what, parent);
            Transform& t = o->transform();
            t.setLocalEulerAngles(c.set);
            // The rotation first asked for in any of these ways is the one the angles make.
            const Quaternion made = Quaternion::euler(c.set);
            switch (firstRead) {
                case 0: ASSERT_TRUE(sameBits(t.localRotation(), made)) << c.what; break;
                case 1: ASSERT_TRUE(sameBits(t.rotation(), parent->transform().rotation() * made)) << c.what; break;
                case 2:
                    // The object is still at its default position and scale here, so its local
                    // matrix holds only the rotation made by the angles.
                    ASSERT_TRUE(sameBits(t.localToWorldMatrix(),
                                         parent->transform().localToWorldMatrix() * Matrix4x4::trs({}, made, {1, 1, 1})))
                        << c.what;
                    break;
                default: break;  // nothing read before the change that follows
            }
            c.then(*o, *elsewhere);
            const Vector3 read = t.localEulerAngles();
            if (c.kept) {
                // Kept angles come back by bytes, the sign of zero and the NaN included, because
                // they are returned as set and not computed.
                ASSERT_TRUE(sameBits(read, *c.kept)) << c.what << ", first read " << firstRead;
                ASSERT_TRUE(sameBits(t.localRotation(), Quaternion::euler(*c.kept))) << c.what;
            } else {
                // Once the angles are dropped, the answer must equal a conversion of the current
                // rotation, where a NaN may carry other bits.
                ASSERT_TRUE(sameFloats(read, t.localRotation().eulerAngles())) << c.what << ", first read " << firstRead;
            }
            Object::destroyImmediate(o);
        }
    }
    // Angles read from a rotation wrap into 0..360 and flip past straight up.
    SceneObject* plain = SceneObject::create("plain");
    // Pitch 100 is 10 past straight up, the same turn as pitch 180 - 100 = 80 with yaw 10 + 180 =
    // 190. The second case wraps -30 to 360 - 30 = 330.
    plain->transform().setLocalRotation(Quaternion::euler(100, 10, 10));
    const Vector3 flipped = plain->transform().localEulerAngles();
    EXPECT_NEAR(flipped.x, 80, 1e-3) << "the turn past straight up reads back turned round";
    EXPECT_NEAR(flipped.y, 190, 1e-3);
    plain->transform().setLocalRotation(Quaternion::euler(0, -30, 0));
    EXPECT_NEAR(plain->transform().localEulerAngles().y, 330, 1e-3);
}

// What moves and turns every frame sets both at once: the values of the two setters in turn, to
// the bit, as one change. The parents change now and then, their angles made only when read, so
// the levels kept for the way into the parent are made again.
TEST(Transform, PositionAndAnglesSetAtOnceAreTheTwoSettersAsOneChange) {
    testing::TestApp app;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {0.0f, -0.0f, inf, -inf, nan, std::numeric_limits<float>::denorm_min(), 3e38f};
    SceneObject* root = SceneObject::create("root");
    SceneObject* mid = SceneObject::create("mid", root);
    // Both objects sit under the same parent at default local values, so any difference between
    // them comes from the way they are set.
    SceneObject* apart = SceneObject::create("apart", mid);
    SceneObject* atOnce = SceneObject::create("atOnce", mid);
    std::mt19937 rng(53);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    auto value = [&](float lo, float hi) { return pick(6) == 0 ? odd[pick(std::size(odd))] : uniform(lo, hi); };
    for (int round = 0; round < 2000; ++round) {
        switch (pick(6)) {
            case 0: root->transform().setLocalEulerAngles({uniform(-90, 90), uniform(-360, 360), uniform(-90, 90)}); break;
            case 1: mid->transform().setLocalPosition({uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)}); break;
            // The zero in x makes the way into the parent collapse one axis, where the local
            // position has to come out as 0.
            case 2: mid->transform().setLocalScale({pick(4) == 0 ? 0.0f : uniform(0.2f, 2), 0.75f, 1}); break;
            case 3: mid->transform().rotate({0, uniform(0, 10), 0}); break;
            default: break;  // the parents as they were: the kept levels are used again
        }
        const Vector3 world{value(-9, 9), value(-9, 9), value(-9, 9)};
        const Vector3 angles{value(-400, 400), value(-400, 400), value(-400, 400)};
        // The reference object gets the two separate setters, in the order that the combined
        // setter's name gives.
        apart->transform().setPosition(world);
        apart->transform().setLocalEulerAngles(angles);
        // Taken after the reference object's changes, so the rise measured below belongs to the
        // combined setter alone.
        const uint64_t before = Transform::lastChange();
        atOnce->transform().setPositionAndLocalEulerAngles(world, angles);
        // A rise of exactly one shows the position and the angles share a single stamp, and the
        // next check shows that this object carries it.
        ASSERT_EQ(Transform::lastChange(), before + 1) << "round " << round;
        ASSERT_EQ(atOnce->transform().localChange(), Transform::lastChange()) << "round " << round;
        const Transform &a = apart->transform(), &b = atOnce->transform();
        ASSERT_TRUE(sameFloats(b.localPosition(), a.localPosition())) << "round " << round;
        // Compares with the recursive inverse too, because the two objects could agree with each
        // other and both be using a stale parent.
        ASSERT_TRUE(sameFloats(b.localPosition(), freshInverse(mid->transform(), world))) << "round " << round;
        // The angles are compared by bytes because they are kept as given, while a position that
        // went through arithmetic may hold a NaN with other bits.
        ASSERT_TRUE(sameBits(b.localEulerAngles(), angles)) << "round " << round;
        ASSERT_TRUE(sameBits(b.localRotation(), a.localRotation())) << "round " << round;
    }
}

// A copy carries the angles its original was set by, while they stand; the copy's own changes
// are its own.
TEST(Transform, CopiesCarryTheAnglesTheirOriginalWasSetBy) {
    testing::TestApp app;
    SceneObject* original = SceneObject::createTemplate("original");
    original->transform().setLocalEulerAngles({-30, 400, 95});
    SceneObject* child = SceneObject::create("child", original);
    child->transform().setLocalEulerAngles({0, -45, 0});
    SceneObject* turned = SceneObject::create("turned", original);
    turned->transform().setLocalEulerAngles({0, -45, 0});
    // Turning drops the angles set just above, giving the hierarchy one object whose angles have
    // to be read from its rotation.
    turned->transform().rotate({0, 10, 0});

    // The pass without reads comes first; after the other pass the originals' rotations would have
    // been asked for already.
    for (int readFirst = 0; readFirst < 2; ++readFirst) {
        // Once with the originals' rotations made before the copy, once while they wait.
        if (readFirst) (void)original->transform().localRotation(), (void)child->transform().localRotation();
        SceneObject* copy = SceneObject::instantiate(*original);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(sameBits(copy->transform().localEulerAngles(), Vector3{-30, 400, 95}));
        EXPECT_TRUE(sameBits(copy->transform().localRotation(), Quaternion::euler(-30, 400, 95)));
        SceneObject* copiedChild = copy->findChild("child");
        SceneObject* copiedTurned = copy->findChild("turned");
        ASSERT_TRUE(copiedChild && copiedTurned);
        EXPECT_TRUE(sameBits(copiedChild->transform().localEulerAngles(), Vector3{0, -45, 0}));
        // The copy has no parent, so the child's world rotation is just the copy's rotation times
        // its own.
        EXPECT_TRUE(sameBits(copiedChild->transform().rotation(),
                             Quaternion::euler(-30, 400, 95) * Quaternion::euler(0, -45, 0)));
        EXPECT_TRUE(sameBits(copiedTurned->transform().localEulerAngles(), turned->transform().localRotation().eulerAngles()))
            << "a turned original's copy reads its angles from the rotation";
        // Changes only the copied child, so the next check would fail if copy and original shared
        // their angles.
        copiedChild->transform().setLocalRotation(Quaternion::identity());
        EXPECT_TRUE(sameBits(child->transform().localEulerAngles(), Vector3{0, -45, 0})) << "the original keeps its own";
        // Removes the copy before the next pass, leaving the original as the only source of what
        // is compared.
        Object::destroyImmediate(copy);
    }
}

TEST(Layers, ObjectsSitOnOneOfThirtyTwoNamedLayersAndMasksSelectThem) {
    testing::TestApp app;
    LogCapture log;
    SceneObject* o = SceneObject::create("o");
    EXPECT_EQ(o->layer(), Layers::kDefault);
    ASSERT_TRUE(Layers::setName(8, "Rings"));
    o->setLayer(Layers::byName("Rings"));
    EXPECT_EQ(o->layer(), 8);
    // Valid layers run from 0 to 31, so 32 is the first value outside. It is refused with a log
    // line and the object stays on layer 8.
    o->setLayer(32);
    EXPECT_EQ(o->layer(), 8);
    EXPECT_TRUE(log.contains("setLayer refused"));
    EXPECT_EQ(SceneObject::instantiate(*o)->layer(), 8) << "copies keep the layer";
    EXPECT_EQ(Layers::name(Layers::kUI), "UI");
    EXPECT_EQ(Layers::byName("missing"), -1);
    // The unknown name adds no bit and does not spoil the others: the mask is 256 + 32 = 288, from
    // layers 8 and 5.
    const LayerMask mask = LayerMask::named({"Rings", "UI", "missing"});
    EXPECT_TRUE(mask.contains(8));
    EXPECT_TRUE(mask.contains(Layers::kUI));
    EXPECT_FALSE(mask.contains(Layers::kDefault));
    EXPECT_EQ(mask.bits, (1u << 8) | (1u << 5));
    EXPECT_FALSE((~mask).contains(8));
    EXPECT_TRUE(LayerMask::everything().contains(31));
    // An unknown name looks up as -1, and a mask made from that number must not select layer 0 by
    // accident.
    EXPECT_FALSE(LayerMask::of(-1).contains(0));
    Layers::setName(8, "");
}

}  // namespace
}  // namespace engine
