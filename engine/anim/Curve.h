#pragma once

#include <cstddef>
#include <vector>

namespace engine {

// One key of a curve: the value at a time and the slopes (value per second) arriving at it and
// leaving it. An infinite slope holds the previous key's value up to the next key (a step).
struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v, float in = 0, float out = 0) : time(t), value(v), inTangent(in), outTangent(out) {}
    constexpr bool operator==(const Keyframe&) const = default;
};

// A keyframed curve, cubic Hermite between neighbouring keys, held flat before the first key and
// after the last. Keys stay sorted by time; two keys never share a time.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    // Flat at both ends, smooth in between.
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve constant(float t0, float t1, float value);

    // 0 for a curve without keys, the key's value for a single key.
    float evaluate(float time) const;

    // Inserts in time order and returns the key's index; -1 (nothing added) when a key already
    // stands at that time or the time is not finite.
    int addKey(Keyframe key);
    int addKey(float time, float value) { return addKey(Keyframe(time, value)); }
    // Replaces key `index` and returns its new index (keys re-sort); -1 when the index is out of
    // range or another key stands at the new time.
    int moveKey(int index, Keyframe key);
    void removeKey(int index);
    // Sets both slopes of key `index` to the slope through its neighbours (to its only neighbour
    // for an end key), scaled by (1 - weight): weight 0 is the smooth slope, 1 flat.
    void smoothTangents(int index, float weight = 0);

    const std::vector<Keyframe>& keys() const { return m_Keys; }
    int length() const { return static_cast<int>(m_Keys.size()); }
    const Keyframe& operator[](int index) const { return m_Keys[static_cast<std::size_t>(index)]; }

private:
    std::vector<Keyframe> m_Keys;
};

}  // namespace engine
