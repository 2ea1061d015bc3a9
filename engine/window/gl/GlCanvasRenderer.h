#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/ui/Rect.h"
#include "engine/value/Outcome.h"
#include "engine/window/gl/GlGlyphAtlas.h"
#include "engine/window/gl/GlProgram.h"
#include "engine/window/gl/GlResources.h"
#include "engine/window/gl/GlSceneRenderer.h"

namespace engine {

class Camera;
class Canvas;
class Image;
class RawImage;
class SceneObject;
class Text;
struct RectGeometry;

// Draws the UI canvases: images (sprites, code-made shapes, fills), raw images and text (glyphs
// of the very fonts the UI measured with), in canvas order and, inside a canvas, in hierarchy
// order, with the canvas groups' alpha and the rectangle masks' clipping. Quads are batched
// until the texture or the clipping changes.
class GlCanvasRenderer {
public:
    static Outcome<std::unique_ptr<GlCanvasRenderer>> create(GlTextures& textures);
    ~GlCanvasRenderer();
    GlCanvasRenderer(const GlCanvasRenderer&) = delete;
    GlCanvasRenderer& operator=(const GlCanvasRenderer&) = delete;

    // Lays the canvases out and finds them, back to front, for the frame's drawing.
    void beginFrame(int width, int height);
    // The canvases drawn by that camera, each at its plane distance in the camera's view, behind
    // what the camera drew nearer.
    void drawCameraCanvases(const Camera* camera, const GlView& view);
    // The rest, over everything.
    void drawOverlayCanvases();

    const GlGlyphAtlas& atlas() const { return m_Atlas; }

private:
    explicit GlCanvasRenderer(GlTextures& textures) : m_Textures(textures) {}
    struct Vertex {
        float x, y, u, v, r, g, b, a;
        // Position relative to the shape's centre, the shape's half size and corner radius (in
        // the rectangle's units) and the mode: 0 textured, 1 ellipse, 2 rounded rectangle,
        // 3 glyph coverage.
        float localX, localY, halfWidth, halfHeight, radius, mode;
    };
    struct Shape {
        Rect rect;  // the whole shape in the rectangle's units
        Rect uv;    // what of the texture it shows
        int mode = 0;
        float radius = 0;
    };

    void drawCanvas(Canvas& canvas, float depth);
    void walk(const SceneObject& object, std::optional<Rect> clip);
    void drawImage(const Image& image, const RectGeometry& geometry);
    void drawRawImage(const RawImage& image, const RectGeometry& geometry);
    void drawText(const Text& text, const RectGeometry& geometry);

    void use(GLuint texture, const std::optional<Rect>& clip);
    void vertex(const RectGeometry& g, Vector2 local, Vector2 uv, const Shape& shape, Color color);
    // A rectangle (part of the shape, or all of it) as two triangles.
    void quad(const RectGeometry& g, Rect part, const Shape& shape, Color color);
    void flush();

    GlTextures& m_Textures;
    GlGlyphAtlas m_Atlas;
    GlProgram m_Program;
    GLint m_Viewport = -1;
    GLint m_Depth = -1;
    GLint m_Texture = -1;
    GLuint m_Array = 0;
    GLuint m_Buffer = 0;
    std::vector<Vertex> m_Vertices;
    GLuint m_BatchTexture = 0;
    std::optional<Rect> m_BatchClip;
    std::optional<Rect> m_Clip;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<Canvas*> m_Canvases;
};

// The corners of a radial fill of the unit square, as a fan from its first point (the
// fill's centre): `sweepDegrees` is the method's (90, 180 or 360), `origin` its origin index.
std::vector<Vector2> radialFillFan(float sweepDegrees, int origin, bool clockwise, float amount);

}  // namespace engine
