#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "engine/core/Math.h"

namespace Larkspan::Mantle {

// Axis-aligned 2D rectangles and 3D boxes: conversion, construction from corners, growing,
// area and volume, mirroring, sides and face diagonals, random points. Degenerate shapes
// (zero or negative sizes) are used as they are.
struct AABBs {
    // x and y are the minimum corner.
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Box {
        engine::Vector3 center, extents;
        engine::Vector3 min() const { return center - extents; }
        engine::Vector3 max() const { return center + extents; }
        friend bool operator==(const Box&, const Box&) = default;
    };
    using Side = std::pair<engine::Vector2, engine::Vector2>;
    using Diagonal = std::pair<engine::Vector3, engine::Vector3>;

    enum Edge : int32_t { None = 0, Up = 1, Right = 2, Down = 4, Left = 8, All = 15, GUIUp = 4, GUIDown = 1 };
    enum Face : int32_t {
        NoFace = 0, FaceUp = 1, FaceRight = 2, FaceDown = 4, FaceLeft = 8, Front = 16, Back = 32, AllFaces = 63
    };

    static Box To3D(const Rect& r, float thickness = 1.0f, float z = 0.0f);
    static Rect To2D(const Box& b);
    static Rect FromMinMax(engine::Vector2 min, engine::Vector2 max);
    static Box FromMinMax(engine::Vector3 min, engine::Vector3 max);

    static void Expand(Rect& r, float up, float right, float down, float left);
    static void Expand(Rect& r, float dx, float dy);
    static void Expand(Rect& r, float amount) { Expand(r, amount, amount); }
    static void Expand(Box& b, float up, float right, float down, float left, float front, float back);
    static void Expand(Box& b, float dx, float dy, float dz);
    static Rect Expanded(Rect r, float up, float right, float down, float left) {
        Expand(r, up, right, down, left);
        return r;
    }
    static Rect Expanded(Rect r, float dx, float dy) {
        Expand(r, dx, dy);
        return r;
    }
    static Rect Expanded(Rect r, float amount) {
        Expand(r, amount);
        return r;
    }
    static Box Expanded(const Box& b, float up, float right, float down, float left, float front, float back);
    static Box Expanded(const Box& b, float dx, float dy, float dz) {
        return Expanded(b, dy / 2, dx / 2, dy / 2, dx / 2, dz / 2, dz / 2);
    }
    static Box Expanded(const Box& b, float amount) { return Expanded(b, amount, amount, amount); }

    static bool ApproximatelyZero(const Rect& r);
    static bool ApproximatelyZero(const Box& b);
    static float Area(const Rect& r);
    static float Volume(const Box& b);
    static Rect WithAbsArea(Rect r);
    static Box WithAbsVolume(Box b);
    static Rect FlipX(Rect r, float about);
    static Rect FlipY(Rect r, float about);

    static engine::Vector2 RandomPoint(const Rect& r);
    static engine::Vector3 RandomPoint(const Box& b);

    // The side of the lowest set bit; both points at the centre for none of the four.
    static Side GetEdge(const Rect& r, int32_t edge);
    // Sides of the set bits from the lowest up into `out`; an array too short fails after the
    // sides already written.
    static int32_t GetEdges(const Rect& r, std::span<Side> out, int32_t edges = All);
    static Side RandomEdge(const Rect& r, int32_t edges = All);
    static engine::Vector2 RandomPointOnEdge(const Rect& r, int32_t edges = All);
    static Diagonal GetFaceDiagonal(const Box& b, int32_t face);
    static int32_t GetFaceDiagonals(const Box& b, std::span<Diagonal> out, int32_t faces = AllFaces);
    static Diagonal RandomFaceDiagonal(const Box& b, int32_t faces = AllFaces);
    static engine::Vector3 RandomPointOnFace(const Box& b, int32_t faces = AllFaces);
};

}  // namespace Larkspan::Mantle
