#include "engine/loop/FrameSystems.h"

#include <array>
#include <map>

#include "engine/log/Log.h"

namespace engine {

namespace {

constexpr std::size_t kPoints = static_cast<std::size_t>(FramePoint::Draw) + 1;

// One signal per order at each point: a signal keeps connection order, the map keeps the orders.
using Point = std::map<int, Signal<>>;

std::array<Point, kPoints>& points() {
    // Kept to the end of the process: static FrameSystem objects disconnect on their way out.
    static auto* all = new std::array<Point, kPoints>();
    return *all;
}

Point& at(FramePoint point) { return points()[static_cast<std::size_t>(point)]; }

}  // namespace

Connection FrameSystems::add(FramePoint point, std::string name, std::function<void()> run, int order) {
    if (!run) return {};
    return at(point)[order].connect([name = std::move(name), run = std::move(run)] {
        try {
            run();
        } catch (...) {
            Log::exception("Frame system " + name + " failed: " + exceptionMessage(std::current_exception()));
        }
    });
}

void FrameSystems::run(FramePoint point) {
    for (auto& [order, systems] : at(point)) systems.emit();
}

std::size_t FrameSystems::count(FramePoint point) {
    std::size_t n = 0;
    for (auto& [order, systems] : at(point)) n += systems.size();
    return n;
}

}  // namespace engine
