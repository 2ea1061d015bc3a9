// The lifecycle callbacks of random trees under random activations, enables, destroys and moves,
// with callbacks that themselves activate, disable and destroy (and flush the frame's destroys),
// compared with a plain model of the order: components of an object in order, then its children,
// parents first; a destroyed tree disabled whole before any onDestroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/testing/TestApp.h"

namespace engine {
namespace {

using Journal = std::vector<std::string>;

enum class Op { None, Activate, Deactivate, Enable, Disable, DestroyObject, DestroyComponent, Flush, DestroyAndFlush };

// What a component does the first time it gets a given callback.
struct Action {
    std::string on;  // "create", "enable", "disable", "destroy"
    Op op = Op::None;
    int target = -1;  // object or component index
    bool done = false;
};

struct Script;

class Actor : public Component {
public:
    static constexpr bool kCopyable = false;
    Actor(Script* script, int index) : m_Script(script), m_Index(index) {}

protected:
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* what);
    Script* m_Script;
    int m_Index;
};

// The real world's side: objects and components by index, held by handles.
struct Script {
    Journal journal;
    std::vector<Handle<SceneObject>> objects;
    std::vector<Handle<Actor>> components;
    std::vector<Action> actions;  // by component index

    void run(Op op, int target) {
        switch (op) {
            case Op::Activate:
            case Op::Deactivate:
                if (SceneObject* o = objects[target].get()) o->setActive(op == Op::Activate);
                break;
            case Op::Enable:
            case Op::Disable:
                if (Actor* c = components[target].get()) c->setEnabled(op == Op::Enable);
                break;
            case Op::DestroyObject:
                if (SceneObject* o = objects[target].get()) Object::destroyImmediate(o);
                break;
            case Op::DestroyComponent:
                if (Actor* c = components[target].get()) Object::destroyImmediate(c);
                break;
            case Op::Flush:
                World::get().flushDestroys();
                break;
            case Op::DestroyAndFlush:
                // What a walk has yet to visit dies, and the frame's end comes inside the walk.
                if (Actor* c = components[target].get()) Object::destroyImmediate(c);
                World::get().flushDestroys();
                break;
            case Op::None:
                break;
        }
    }
};

void Actor::note(const char* what) {
    m_Script->journal.push_back("c" + std::to_string(m_Index) + "." + what);
    Action& a = m_Script->actions[static_cast<size_t>(m_Index)];
    if (a.done || a.on != what) return;
    a.done = true;
    m_Script->run(a.op, a.target);
}

// The model: the same trees as plain records.
struct Model {
    struct Obj {
        int parent = -1;
        std::vector<int> children, comps;
        bool activeSelf = true, active = true, dying = false, dead = false;
    };
    struct Comp {
        int owner = -1;
        bool enabled = true, created = false, called = false, dying = false, dead = false;
    };
    Journal journal;
    std::vector<Obj> objects;
    std::vector<Comp> comps;
    std::vector<Action> actions;

    bool parentActive(int o) const { return objects[o].parent < 0 || objects[objects[o].parent].active; }
    void note(int c, const char* what) {
        journal.push_back("c" + std::to_string(c) + "." + what);
        Action& a = actions[static_cast<size_t>(c)];
        if (a.done || a.on != what) return;
        a.done = true;
        run(a.op, a.target);
    }
    void enable(int c) {
        comps[c].called = true;
        note(c, "enable");
    }
    void disable(int c) {
        comps[c].called = false;
        note(c, "disable");
    }
    void refresh(int o, bool parentOn) {
        const bool now = parentOn && objects[o].activeSelf && !objects[o].dying;
        if (now == objects[o].active) return;
        objects[o].active = now;
        const std::vector<int> cs = objects[o].comps;
        for (int c : cs) {
            if (now) {
                if (objects[o].dead || objects[o].active != now) return;
                if (comps[c].dead || comps[c].dying) continue;
                if (!comps[c].created) {
                    comps[c].created = true;
                    note(c, "create");
                }
                if (!comps[c].dead && comps[c].enabled && objects[o].active && !comps[c].called) enable(c);
            } else {
                if (comps[c].dead) continue;
                if (comps[c].called) disable(c);
            }
        }
        if (objects[o].dead) return;
        const std::vector<int> kids = objects[o].children;
        for (int k : kids) {
            if (objects[o].dead || objects[o].active != now) return;
            if (!objects[k].dead && objects[k].parent == o) refresh(k, now);
        }
    }
    void collect(int o, std::vector<int>& out) const {
        out.push_back(o);
        for (int k : objects[o].children) collect(k, out);
    }
    void destroyObject(int o) {
        if (objects[o].dead || objects[o].dying) return;
        std::vector<int> tree;
        collect(o, tree);
        for (int x : tree) objects[x].dying = true;
        for (int x : tree) {
            if (objects[x].dead) continue;
            const bool was = objects[x].active;
            objects[x].active = false;
            for (int c : std::vector<int>(objects[x].comps))
                if (!comps[c].dead && was && comps[c].called) disable(c);
        }
        for (int x : tree) {
            if (objects[x].dead) continue;
            for (int c : std::vector<int>(objects[x].comps))
                if (!comps[c].dead && !comps[c].dying) {
                    comps[c].dying = true;
                    if (comps[c].created) note(c, "destroy");
                }
        }
        for (int x : tree) {
            if (objects[x].dead) continue;
            for (int c : objects[x].comps) comps[c].dead = true;
            objects[x].comps.clear();
            objects[x].dead = true;
        }
        if (int p = objects[o].parent; p >= 0) std::erase(objects[p].children, o);
        objects[o].parent = -1;
    }
    void destroyComponent(int c) {
        if (comps[c].dead || comps[c].dying) return;
        comps[c].dying = true;
        if (comps[c].called) disable(c);
        if (comps[c].created) note(c, "destroy");
        comps[c].dead = true;
        std::erase(objects[comps[c].owner].comps, c);
    }
    void run(Op op, int t) {
        switch (op) {
            case Op::Activate:
            case Op::Deactivate:
                if (!objects[t].dead && objects[t].activeSelf != (op == Op::Activate)) {
                    objects[t].activeSelf = op == Op::Activate;
                    refresh(t, parentActive(t));
                }
                break;
            case Op::Enable:
            case Op::Disable: {
                Comp& c = comps[t];
                const bool on = op == Op::Enable;
                if (c.dead || c.enabled == on) break;
                c.enabled = on;
                if (!objects[c.owner].active || !c.created || c.dying) break;
                if (on && !c.called)
                    enable(t);
                else if (!on && c.called)
                    disable(t);
                break;
            }
            case Op::DestroyObject:
                destroyObject(t);
                break;
            case Op::DestroyComponent:
            case Op::DestroyAndFlush:
                destroyComponent(t);
                break;
            case Op::Flush:
            case Op::None:
                break;
        }
    }
};

class ActivationOrder : public ::testing::TestWithParam<unsigned> {};

TEST_P(ActivationOrder, RandomTreesAndCallbacksThatChangeThemFollowTheModel) {
    testing::TestApp app;
    std::mt19937 rng(GetParam());
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Script script;
    Model model;
    constexpr Op kOps[] = {Op::Activate, Op::Deactivate, Op::Enable,          Op::Disable,
                           Op::Activate, Op::Deactivate, Op::DestroyObject,   Op::DestroyComponent, Op::Flush,
                           Op::DestroyAndFlush};
    auto onComponent = [](Op op) {
        return op == Op::Enable || op == Op::Disable || op == Op::DestroyComponent || op == Op::DestroyAndFlush;
    };
    constexpr const char* kOn[] = {"create", "enable", "disable", "destroy"};
    // Half the component actions aim at the next few components: most often the same object's,
    // which the running walk has yet to visit.
    auto randomAction = [&](int self, int objects, int components) {
        Action a;
        if (pick(3) != 0) return a;
        a.on = kOn[pick(4)];
        a.op = kOps[pick(static_cast<int>(std::size(kOps)))];
        if (!onComponent(a.op))
            a.target = pick(objects);
        else
            a.target = pick(2) == 0 ? std::min(components - 1, self + 1 + pick(2)) : pick(components);
        return a;
    };
    auto objectCount = [&] { return static_cast<int>(model.objects.size()); };
    auto componentCount = [&] { return static_cast<int>(model.comps.size()); };
    // An object asleep under `parent` (or a root) with up to three components, some disabled:
    // woken later through the same setActive as everything else.
    auto addObject = [&](int parent) {
        SceneObject* under = parent >= 0 ? script.objects[static_cast<size_t>(parent)].get() : nullptr;
        if (parent >= 0 && !under) parent = -1;
        const int i = objectCount();
        SceneObject* o = SceneObject::create("o" + std::to_string(i), under);
        o->setActive(false);
        script.objects.emplace_back(o);
        model.objects.push_back({});
        model.objects[i].parent = parent;
        model.objects[i].activeSelf = model.objects[i].active = false;
        if (parent >= 0) model.objects[parent].children.push_back(i);
        for (int k = pick(4); k > 0; --k) {
            const bool enabled = pick(5) != 0;
            const int c = componentCount();
            auto* actor = o->addComponent<Actor>(&script, c);
            actor->setEnabled(enabled);
            script.components.emplace_back(actor);
            script.actions.push_back({});
            model.comps.push_back({.owner = i, .enabled = enabled});
            model.actions.push_back({});
            model.objects[i].comps.push_back(c);
        }
        return i;
    };
    // Actions fire once; fresh ones keep callbacks changing the tree throughout.
    long fired = 0;
    auto redrawActions = [&] {
        for (const Action& a : script.actions) fired += a.done;
        for (int c = 0; c < componentCount(); ++c)
            script.actions[static_cast<size_t>(c)] = randomAction(c, objectCount(), componentCount());
        model.actions = script.actions;
    };
    auto both = [&](Op op, int target) {
        script.run(op, target);
        model.run(op, target);
    };
    // A tree of 40 objects, then woken from the last one up, so a parent often wakes its
    // children's components along with its own.
    for (int i = 0; i < 40; ++i) addObject(i == 0 || pick(5) == 0 ? -1 : pick(i));
    ASSERT_TRUE(script.journal.empty());
    redrawActions();
    for (int i = objectCount() - 1; i >= 0; --i)
        if (pick(4) != 0) both(Op::Activate, i);
    ASSERT_EQ(script.journal, model.journal);
    for (int round = 0; round < 300; ++round) {
        // Destroys are rarer than the rest, so the tree keeps enough to change.
        Op op = kOps[pick(static_cast<int>(std::size(kOps)))];
        if ((op == Op::DestroyObject || op == Op::DestroyComponent || op == Op::DestroyAndFlush) && pick(3) != 0)
            op = Op::Activate;
        both(op, pick(onComponent(op) ? componentCount() : objectCount()));
        ASSERT_EQ(script.journal, model.journal) << "round " << round;
        for (int i = 0; i < objectCount(); ++i) {
            const bool alive = static_cast<bool>(script.objects[static_cast<size_t>(i)]);
            ASSERT_EQ(alive, !model.objects[i].dead) << "object " << i << " round " << round;
            if (alive) {
                ASSERT_EQ(script.objects[static_cast<size_t>(i)]->activeInHierarchy(), model.objects[i].active)
                    << "object " << i << " round " << round;
            }
        }
        // Now and then a whole frame, so the dead are freed between the walks.
        if (round % 25 == 24) app.step(0.0);
        // The tree grows, and some objects wake again.
        if (round % 10 == 9) {
            for (int k = 0; k < 4; ++k) addObject(pick(3) == 0 ? -1 : pick(objectCount()));
            for (int i = 0; i < objectCount(); ++i)
                if (pick(3) == 0) both(Op::Activate, i);
            ASSERT_EQ(script.journal, model.journal) << "round " << round;
        }
        if (round % 30 == 29) redrawActions();
    }
    ASSERT_EQ(script.journal, model.journal);
    // The rounds did change the tree from inside its callbacks.
    redrawActions();
    EXPECT_GT(script.journal.size(), 500u);
    EXPECT_GT(fired, 15);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ActivationOrder, ::testing::Range(1u, 31u));

}  // namespace
}  // namespace engine
