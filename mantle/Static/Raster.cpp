/*
 * Walks the integer cells of lines, circle outlines and quad outlines one at a time, keeping a
 * small running state instead of a list of points. Prepare sets up a walk, then MoveNext returns
 * true for each cell handed out and false at the end. A line's first MoveNext hands out the start
 * without moving. A quad runs four line walks in order, and a circle repeats one arc for eight
 * octants, which Current turns into place.
 */
#include "mantle/Static/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Larkspan::Mantle {

namespace {

std::int32_t Trunc(float v) { return static_cast<std::int32_t>(v); }

}  // namespace

// --- LineDrawer ---------------------------------------------------------------------------------

Raster::LineDrawer Raster::LineDrawer::WithBounds(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax,
                                                  std::int32_t ymax) {
    LineDrawer walk;
    walk.xmin = std::min(xmin, xmax);
    walk.xmax = std::max(xmin, xmax);
    walk.ymin = std::min(ymin, ymax);
    walk.ymax = std::max(ymin, ymax);
    return walk;
}

Raster::LineDrawer& Raster::LineDrawer::Prepare(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    x = sx = ax;
    y = sy = ay;
    // Only the start is tested here; a line that leaves the bounds later is stopped by MoveNext.
    // The zero i and differences make this walk empty.
    if (HasBounds() && (ax < xmin || ax >= xmax || ay < ymin || ay >= ymax)) {
        x = xmin;
        y = ymin;
        i = 0;
        dx = dy = 0;
        return *this;
    }
    xinc = bx < ax ? -1 : 1;
    yinc = by < ay ? -1 : 1;
    dx = std::abs(bx - ax);
    dy = std::abs(by - ay);
    // Unequal differences give dx + dy steps along one axis at a time. Equal ones give dx steps
    // that move both axes and do not use error.
    if (dx != dy) {
        error = dx - dy;
        // Settles a tie at error 0. With xinc 1 side is 0 and the tie steps in x; with xinc -1 it
        // is 2 and the tie steps in y. So (0,0) to (3,1) covers the same five cells in both
        // directions.
        side = 1 - (ax == bx ? yinc : xinc);
        i = dx + dy;
    } else {
        i = dx;
    }
    // The negative sign marks a walk not yet started; the first MoveNext flips it.
    dx = -2 * dx;
    dy = -2 * dy;
    return *this;
}

Raster::LineDrawer& Raster::LineDrawer::Prepare(engine::Vector2 a, engine::Vector2 b) {
    return Prepare(Trunc(a.x), Trunc(a.y), Trunc(b.x), Trunc(b.y));
}

Raster::LineDrawer& Raster::LineDrawer::Prepare(engine::Vector2 start, engine::Vector2 direction, float distance) {
    return Prepare(start, start + direction * distance);
}

bool Raster::LineDrawer::MoveNext() {
    if (i <= 0) return false;
    if (dx < 0 || dy < 0) {
        dx = -dx;
        dy = -dy;
        return true;
    }
    i -= 1;
    // From (0,0) to (2,1), dx is 4, dy 2 and error 1: x steps and error falls to -1, y steps and
    // it rises to 3, then x steps to reach (2,1).
    if (dx == dy) {
        x += xinc;
        y += yinc;
    } else if (error > 0 || error == side) {
        error -= dy;
        x += xinc;
    } else {
        error += dx;
        y += yinc;
    }
    if (!HasBounds()) return true;
    bool left = false;
    // A step over the limit is taken back on its axis, which keeps the position inside, and i = -1
    // makes later calls return false.
    if (x < xmin || x >= xmax) {
        x -= xinc;
        left = true;
    }
    if (y < ymin || y >= ymax) {
        y -= yinc;
        left = true;
    }
    if (left) i = -1;
    return !left;
}

void Raster::LineDrawer::Reset() {
    x = sx;
    y = sy;
    // Halving the absolute value recovers the difference whether or not the sign was flipped;
    // xinc, yinc and side still hold from Prepare.
    const std::int32_t adx = std::abs(dx) / 2;
    const std::int32_t ady = std::abs(dy) / 2;
    if (adx != ady) {
        error = adx - ady;
        i = adx + ady;
    } else {
        i = adx;
    }
    dx = -2 * adx;
    dy = -2 * ady;
}

std::int32_t Raster::LineDrawer::Count() const {
    // Both differences 0: a point to itself, or a start outside the bounds; nothing was handed out.
    if (dx == 0 && dy == 0) return 0;
    // (0,0) to (2,1) has 3 steps: at the start i is 3 and the count 1, at the end 0 and 4. Before
    // the first MoveNext the differences are negative, and max gives 0.
    const std::int32_t steps = (dx == dy ? dx : dx + dy) / 2;
    return std::max(0, steps - i + 1);
}

float Raster::LineDrawer::EuclideanDistance() const {
    const float ddx = static_cast<float>(x - sx);
    const float ddy = static_cast<float>(y - sy);
    return std::sqrt(ddx * ddx + ddy * ddy);
}

float Raster::LineDrawer::ManhattanDistance() const {
    return static_cast<float>(std::abs(x - sx) + std::abs(y - sy));
}

float Raster::LineDrawer::DiagonalDistance() const {
    const std::int32_t ax = std::abs(x - sx);
    const std::int32_t ay = std::abs(y - sy);
    const std::int32_t lo = std::min(ax, ay);
    const std::int32_t hi = std::max(ax, ay);
    // An offset of (3,1) has lo 1 and hi 3, so it costs one D2 and two D.
    return D2 * static_cast<float>(lo) + D * static_cast<float>(hi - lo);
}

float Raster::LineDrawer::ChebychevDistance() const {
    return static_cast<float>(std::max(std::abs(x - sx), std::abs(y - sy)));
}

// --- CircleDrawer -------------------------------------------------------------------------------

Raster::CircleDrawer& Raster::CircleDrawer::Prepare(std::int32_t centerX, std::int32_t centerY, float radius) {
    cx = centerX;
    cy = centerY;
    // The sign of radius is dropped. If r comes out as 0, the walk is empty.
    r = Trunc(std::fabs(radius) + RADIUS_BIAS);
    Reset();
    return *this;
}

Raster::CircleDrawer& Raster::CircleDrawer::Prepare(engine::Vector2 center, float radius) {
    return Prepare(static_cast<std::int32_t>(std::floor(center.x)), static_cast<std::int32_t>(std::floor(center.y)),
                   radius);
}

Raster::CircleDrawer& Raster::CircleDrawer::Prepare(Point center, Point point) {
    return Prepare(center, std::sqrt(static_cast<float>((point - center).sqrMagnitude())));
}

Raster::CircleDrawer& Raster::CircleDrawer::Prepare(engine::Vector2 center, engine::Vector2 point) {
    return Prepare(Trunc(center.x), Trunc(center.y), engine::Vector2::distance(center, point));
}

void Raster::CircleDrawer::RestartOctant() {
    x = r;
    y = 0;
    ex = ERROR_X;
    ey = ERROR_Y;
    error = -r;
}

void Raster::CircleDrawer::Reset() {
    RestartOctant();
    oct = 0;
    count = 0;
}

bool Raster::CircleDrawer::MoveNext() {
    while (true) {
        if (r == 0) return false;
        if (error < 0) {
            y += 1;
            error += ey;
            ey += 2;
        } else {
            x -= 1;
            error += ex - 2 * r + 2;
            ex += 2;
        }
        // The diagonal point belongs to the even octant.
        if (x > y || (x == y && oct % 2 == 0)) {
            count += 1;
            return true;
        }
        // The arc has passed the diagonal, so the next octant starts again from the axis. With r =
        // 1, even octants give just the diagonal point and odd ones the axis point, 8 cells in
        // all.
        oct += 1;
        if (oct > 7) return false;
        RestartOctant();
        // An even octant's first point, on an axis, was the previous odd octant's first point.
        if (oct % 2 == 1) {
            count += 1;
            return true;
        }
    }
}

Raster::Point Raster::CircleDrawer::Current() const {
    // oct is 8 once the walk has ended, so the clamp keeps the table index in range.
    const auto o = static_cast<std::size_t>(std::clamp(oct, 0, 7));
    return {cx + x * X_X[o] + y * X_Y[o], cy + x * Y_X[o] + y * Y_Y[o]};
}

// --- QuadDrawer ---------------------------------------------------------------------------------

bool Raster::QuadDrawer::MoveNext() {
    while (edge < 4) {
        // An edge hands out both its ends, so a corner between two edges of non-zero length comes
        // twice; an edge within one cell gives nothing.
        if (edges[static_cast<std::size_t>(edge)].MoveNext()) return true;
        edge += 1;
    }
    return false;
}

// --- shortcuts ----------------------------------------------------------------------------------

Raster::LineDrawer Raster::Line(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    LineDrawer walk;
    walk.Prepare(ax, ay, bx, by);
    return walk;
}

Raster::LineDrawer Raster::Line(engine::Vector2 start, engine::Vector2 direction, float distance) {
    LineDrawer walk;
    walk.Prepare(start, direction, distance);
    return walk;
}

Raster::CircleDrawer Raster::Circle(Point center, float radius) {
    CircleDrawer walk;
    walk.Prepare(center, radius);
    return walk;
}

Raster::CircleDrawer Raster::Circle(engine::Vector2 center, float radius) {
    CircleDrawer walk;
    walk.Prepare(center, radius);
    return walk;
}

Raster::CircleDrawer Raster::Circle(Point center, Point point) {
    CircleDrawer walk;
    walk.Prepare(center, point);
    return walk;
}

Raster::CircleDrawer Raster::Circle(engine::Vector2 center, engine::Vector2 point) {
    CircleDrawer walk;
    walk.Prepare(center, point);
    return walk;
}

Raster::QuadDrawer Raster::Quad(engine::Vector2 p0, engine::Vector2 p1, engine::Vector2 p2, engine::Vector2 p3) {
    QuadDrawer walk;
    walk.edges[0].Prepare(p0, p1);
    walk.edges[1].Prepare(p1, p2);
    walk.edges[2].Prepare(p2, p3);
    walk.edges[3].Prepare(p3, p0);
    return walk;
}

}  // namespace Larkspan::Mantle
