/*
 * Turns UI graphics into batches of screen-space triangles, all drawn with one shader. beginFrame
 * comes first: it has the canvases update and takes the list that the camera and overlay passes
 * then filter. A canvas is walked depth first, parents before children, and its graphics append
 * vertices to one shared list. When the texture or the clip changes, the batch so far is uploaded
 * and drawn, which keeps the painting order. A mode number in each vertex tells the fragment
 * shader how to cut or colour the shape.
 */
#include "engine/window/gl/GlCanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/text/Utf16.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Positions arrive in pixels from the lower left. With a viewport 1080 wide, x 0 becomes -1, 540
// becomes 0 and 1080 becomes 1. Depth is a uniform, so a whole canvas lies at one depth.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform vec2 uViewport;
uniform float uDepth;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPosition / uViewport * 2.0 - 1.0, uDepth, 1.0);
}
)";

// Shapes are cut by their distance fields, with a pixel of soft edge.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uTexture;
out vec4 fragColor;
float edge(float d) {
    float w = max(fwidth(d), 1e-5);
    return clamp(0.5 - d / w, 0.0, 1.0);
}
void main() {
    int mode = int(vShape.w + 0.5);
    vec4 c = vColor;
    if (mode == 3) {
        c.a *= texture(uTexture, vUv).r;
    } else {
        c *= texture(uTexture, vUv);
    }
    if (mode == 1) {
        c.a *= edge(length(vLocal / max(vShape.xy, vec2(1e-4))) - 1.0);
    } else if (mode == 2) {
        float r = min(vShape.z, min(vShape.x, vShape.y));
        vec2 q = abs(vLocal) - vShape.xy + vec2(r);
        c.a *= edge(length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r);
    }
    if (c.a <= 0.0) discard;
    fragColor = c;
}
)";

// Sideways shift for each unit of height above the baseline: a point 30 above leans 6 to the
// right, one 10 below moves 2 to the left.
constexpr float kItalicSlant = 0.2f;

std::optional<Rect> intersect(const std::optional<Rect>& a, const Rect& b) {
    // No clip so far means unbounded, so the new rect stands alone.
    if (!a) return b;
    const Vector2 lo{std::max(a->x, b.x), std::max(a->y, b.y)};
    // The upper corner is held at or above the lower one, so rects that do not meet give an empty
    // size, not a negative one. Spans 0..100 and 150..200 give lo 150 and hi 150, a width of 0.
    const Vector2 hi{std::max(lo.x, std::min(a->xMax(), b.xMax())), std::max(lo.y, std::min(a->yMax(), b.yMax()))};
    return Rect::fromMinMax(lo, hi);
}

Vector2 uvAt(const Rect& rect, const Rect& uv, Vector2 local) {
    // The point's share of the way across the rect: x 20 in a rect that starts at 10 and is 40
    // wide gives 0.25. A side of zero length gives 0 in place of a division by zero.
    const float tx = rect.width != 0 ? (local.x - rect.x) / rect.width : 0;
    const float ty = rect.height != 0 ? (local.y - rect.y) / rect.height : 0;
    return {uv.x + tx * uv.width, uv.y + ty * uv.height};
}

// The point where a ray from `c` at `degrees` leaves the unit square.
Vector2 exitPoint(Vector2 c, float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const Vector2 d{std::cos(a), std::sin(a)};
    // How far the ray goes before it meets the side it faces on one axis. A ray almost parallel to
    // that side gets a huge distance, so the other axis decides.
    auto along = [](float p, float dir) {
        if (dir > 1e-6f) return (1 - p) / dir;
        if (dir < -1e-6f) return -p / dir;
        return 1e30f;
    };
    // The nearer side is met first. From (0.5, 0.5) at 0 degrees, x allows 0.5 and y is huge, so
    // the exit is (1, 0.5). The clamp takes off rounding.
    const float t = std::min(along(c.x, d.x), along(c.y, d.y));
    return {std::clamp(c.x + d.x * t, 0.0f, 1.0f), std::clamp(c.y + d.y * t, 0.0f, 1.0f)};
}

}  // namespace

// The result is a centre followed by points on the unit square's outline in sweep order; each
// neighbouring pair makes a triangle with the centre.
std::vector<Vector2> radialFillFan(float sweepDegrees, int origin, bool clockwise, float amount) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    const float o = static_cast<float>(origin);
    Vector2 centre{0.5f, 0.5f};
    float start = 0;
    if (sweepDegrees <= 90) {
        // A quarter fill turns about a corner, a half fill about the middle of a side, and a wider
        // one about the square's centre.
        const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        centre = corners[origin & 3];
        // Angles run counter-clockwise from the right. For origin 0, the lower-left corner, a
        // clockwise fill starts at 90 and falls to 0, while the other way starts at 0 and rises to
        // 90.
        start = 90 - 90 * o - (clockwise ? 0 : 90);
    } else if (sweepDegrees <= 180) {
        const Vector2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        centre = edges[origin & 3];
        start = 180 - 90 * o - (clockwise ? 0 : 180);
    } else {
        // Origin 0 starts straight down, and each further origin a quarter turn clockwise from
        // there.
        start = -90 - 90 * o;
    }
    const float direction = clockwise ? -1.0f : 1.0f;
    const float span = amount * sweepDegrees;
    // The boundary turns at the square's corners: each one the sweep passes is a point of the fan.
    std::vector<float> offsets{0.0f, span};
    for (Vector2 corner : {Vector2{0, 0}, Vector2{1, 0}, Vector2{1, 1}, Vector2{0, 1}}) {
        const Vector2 d = corner - centre;
        // The corner a quarter fill turns about has no direction from itself, so it is left out.
        if (d.magnitude() < 1e-6f) continue;
        float offset = (std::atan2(d.y, d.x) * 180.0f / 3.14159265f - start) * direction;
        // Brings the angle into 0..360 whatever its sign: -90 becomes 270.
        offset = std::fmod(std::fmod(offset, 360.0f) + 360.0f, 360.0f);
        // Half of a clockwise 360 fill from origin 0 spans 180. The left corners lie at 45 and 135
        // and are kept, the right ones at 225 and 315 are not, so the fan has five points and
        // three triangles.
        if (offset > 0 && offset < span) offsets.push_back(offset);
    }
    std::sort(offsets.begin(), offsets.end());
    std::vector<Vector2> fan{centre};
    for (float offset : offsets) fan.push_back(exitPoint(centre, start + direction * offset));
    return fan;
}

Outcome<std::unique_ptr<GlCanvasRenderer>> GlCanvasRenderer::create(GlTextures& textures) {
    std::unique_ptr<GlCanvasRenderer> r(new GlCanvasRenderer(textures));
    if (auto built = GlProgram::build(r->m_Program, kVertex, kFragment); !built)
        return Outcome<std::unique_ptr<GlCanvasRenderer>>::failure("canvas shader: " + built.error());
    r->m_Viewport = r->m_Program.uniform("uViewport");
    r->m_Depth = r->m_Program.uniform("uDepth");
    r->m_Texture = r->m_Program.uniform("uTexture");
    glGenVertexArrays(1, &r->m_Array);
    glGenBuffers(1, &r->m_Buffer);
    glBindVertexArray(r->m_Array);
    glBindBuffer(GL_ARRAY_BUFFER, r->m_Buffer);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // Floats per attribute, in the order of the shader's locations 0 to 4: 14 in all. The order
    // must match the one in which vertex() fills a Vertex.
    const int sizes[5] = {2, 2, 4, 2, 4};
    size_t offset = 0;
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        // Attributes lie back to back, at bytes 0, 8, 16, 32 and 40.
        offset += static_cast<size_t>(sizes[i]) * sizeof(float);
    }
    glBindVertexArray(0);
    return r;
}

GlCanvasRenderer::~GlCanvasRenderer() {
    // Needs the OpenGL context still current, so this object has to go before the context does.
    glDeleteBuffers(1, &m_Buffer);
    glDeleteVertexArrays(1, &m_Array);
}

void GlCanvasRenderer::beginFrame(int width, int height) {
    m_Width = width;
    m_Height = height;
    Canvas::forceUpdateCanvases();
    m_Canvases = Canvas::rootCanvases();
    // Reversed, so the canvas listed first is painted last.
    std::reverse(m_Canvases.begin(), m_Canvases.end());
}

void GlCanvasRenderer::drawCameraCanvases(const Camera* camera, const GlView& view) {
    glEnable(GL_DEPTH_TEST);
    // The scene in front can hide a canvas, but a canvas writes no depth, so its graphics, all at
    // one depth, do not block each other.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage builds up: 0.5 drawn over 0.5 leaves 0.75, where
    // the colour factors would leave 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (Canvas* c : m_Canvases) {
        // A camera canvas with no camera set is passed over here and taken by drawOverlayCanvases.
        if (c->renderMode() != CanvasRenderMode::Camera || !c->worldCamera() || c->worldCamera() != camera) continue;
        // Inside the clip range, or the whole canvas would be clipped away.
        const float distance = std::clamp(c->planeDistance(), camera->nearClipPlane(), camera->farClipPlane() * 0.999f);
        drawCanvas(*c, view.depthAt(distance));
    }
}

void GlCanvasRenderer::drawOverlayCanvases() {
    // Overlays ignore the scene's depth, so the order of drawing alone decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (Canvas* c : m_Canvases)
        if (c->renderMode() == CanvasRenderMode::Overlay || !c->worldCamera()) drawCanvas(*c, 0);
}

void GlCanvasRenderer::drawCanvas(Canvas& canvas, float depth) {
    m_Program.use();
    // At least 1, because the shader divides by it.
    glUniform2f(m_Viewport, static_cast<float>(std::max(m_Width, 1)), static_cast<float>(std::max(m_Height, 1)));
    GlProgram::set(m_Depth, depth);
    GlProgram::set(m_Texture, 0);
    // Each canvas starts a batch of its own, because the depth uniform set above holds for the
    // whole batch.
    m_Clip.reset();
    m_BatchClip.reset();
    m_BatchTexture = 0;
    walk(canvas.sceneObject(), std::nullopt);
    // The last batch is still waiting and must be drawn before another canvas changes the depth.
    flush();
    // The scissor would also cut later drawing and clears, so it does not stay on.
    glDisable(GL_SCISSOR_TEST);
}

void GlCanvasRenderer::walk(const SceneObject& object, std::optional<Rect> clip) {
    // An inactive object hides everything below it as well.
    if (!object.activeInHierarchy()) return;
    // A mask clips its object's own graphics as well as its children, and nested masks only narrow
    // the clip. A disabled mask changes nothing.
    if (const RectMask* mask = object.getComponent<RectMask>(); mask && mask->enabled())
        if (const RectTransform* rt = object.getComponent<RectTransform>())
            clip = intersect(clip, rectGeometry(*rt).screenBounds());
    m_Clip = clip;
    // With an empty clip the object's graphics are skipped. The children are still walked, but no
    // intersection can widen the clip again, so they draw nothing either.
    if (!clip || (clip->width > 0 && clip->height > 0)) {
        for (const auto& component : object.components()) {
            const auto* graphic = dynamic_cast<const Graphic*>(component.get());
            if (!graphic || !graphic->enabled()) continue;
            const RectGeometry geometry = rectGeometry(graphic->rectTransform());
            if (const auto* image = dynamic_cast<const Image*>(graphic))
                drawImage(*image, geometry);
            else if (const auto* raw = dynamic_cast<const RawImage*>(graphic))
                drawRawImage(*raw, geometry);
            else if (const auto* text = dynamic_cast<const Text*>(graphic))
                drawText(*text, geometry);
        }
    }
    for (const SceneObject* child : object.children()) {
        walk(*child, clip);
        m_Clip = clip;
    }
}

void GlCanvasRenderer::drawImage(const Image& image, const RectGeometry& g) {
    const Sprite* sprite = image.sprite().get();
    Color color = image.drawnColor();
    if (sprite) color = color * sprite->color;
    if (color.a <= 0) return;
    Shape shape;
    shape.rect = image.drawnRect();
    shape.uv = {0, 0, 1, 1};
    // The shader multiplies by a texture in any case; white leaves the plain colour as it is.
    GLuint texture = m_Textures.white();
    if (sprite && sprite->texture) {
        texture = m_Textures.id(sprite->texture);
        const auto w = static_cast<float>(sprite->texture->width()), h = static_cast<float>(sprite->texture->height());
        const Rect r = sprite->textureRect;
        // Texture pixels to fractions: x 64 and width 32 in a texture 256 wide give u 0.25 and
        // width 0.125. An empty rect keeps the whole texture.
        if (r.width > 0 && r.height > 0) shape.uv = {r.x / w, r.y / h, r.width / w, r.height / h};
    } else if (sprite && sprite->shape != Sprite::Shape::Rectangle) {
        // Mode 1 cuts an ellipse and mode 2 a rounded rectangle in the fragment shader. Only
        // sprites without a texture get here.
        shape.mode = sprite->shape == Sprite::Shape::Ellipse ? 1 : 2;
        shape.radius = sprite->cornerRadius;
    }
    // Comes before any vertex is added, since it may draw the batch that the earlier ones belong
    // to.
    use(texture, m_Clip);
    const bool radial = image.type() == Image::Type::Filled && image.fillMethod() != Image::FillMethod::Horizontal &&
                        image.fillMethod() != Image::FillMethod::Vertical;
    if (!radial) {
        // Only the filled part is drawn, while the shape keeps the full rect, so the picture and
        // the outline are cut off and not squeezed.
        quad(g, image.filledRect(), shape, color);
        return;
    }
    const float sweep = image.fillMethod() == Image::FillMethod::Radial90    ? 90.0f
                        : image.fillMethod() == Image::FillMethod::Radial180 ? 180.0f
                                                                              : 360.0f;
    const std::vector<Vector2> fan = radialFillFan(sweep, image.fillOrigin(), image.fillClockwise(), image.fillAmount());
    auto at = [&](Vector2 p) {
        return Vector2{shape.rect.x + p.x * shape.rect.width, shape.rect.y + p.y * shape.rect.height};
    };
    // A fan of n points gives n - 2 triangles. At a fill of 0 both outline points are the same and
    // the one triangle has no area.
    for (size_t i = 1; i + 1 < fan.size(); ++i)
        for (Vector2 p : {fan[0], fan[i], fan[i + 1]}) vertex(g, at(p), uvAt(shape.rect, shape.uv, at(p)), shape, color);
}

void GlCanvasRenderer::drawRawImage(const RawImage& image, const RectGeometry& g) {
    const Color color = image.drawnColor();
    if (color.a <= 0) return;
    Shape shape;
    shape.rect = g.local;
    shape.uv = image.uvRect();
    use(m_Textures.id(image.texture()), m_Clip);
    quad(g, g.local, shape, color);
}

void GlCanvasRenderer::drawText(const Text& text, const RectGeometry& g) {
    const std::vector<Text::Line> lines = text.lines();
    if (lines.empty()) return;
    const Color base = text.drawnColor();
    const float groupAlpha = CanvasGroup::effectiveAlpha(text.sceneObject());

    struct Glyph {
        char32_t c;
        std::shared_ptr<Font> font;
        float size;
        const TextSpan* span;
    };
    // The glyphs below point into this vector, so it has to stay alive and unchanged until the
    // drawing ends.
    const std::vector<TextSpan> spans = text.spans();
    std::vector<Glyph> glyphs;
    for (const TextSpan& span : spans) {
        std::shared_ptr<Font> font = text.fontFor(span);
        const float size = span.size > 0 ? span.size : static_cast<float>(text.fontSize());
        // decodeUtf8 moves pos past the character it read, so the loop has no step of its own.
        for (size_t pos = 0; pos < span.text.size();) glyphs.push_back({decodeUtf8(span.text, pos), font, size, &span});
    }
    // Glyphs are drawn at the pixels they cover on screen, so they stay sharp when scaled.
    const float pixels = std::sqrt(std::abs(g.toScreen.determinant()));
    // A transform squashed flat gives 0, and the bitmap sizes are divided by this below. The
    // negated test stops NaN too.
    if (!(pixels > 0)) return;
    const Rect r = g.local;
    use(m_Atlas.texture(), m_Clip);

    size_t next = 0;
    for (const Text::Line& line : lines) {
        // The line's characters among the glyphs; the spaces a wrap dropped are skipped.
        std::vector<size_t> indexes;
        // next runs on from line to line, so a repeated letter finds its later place. With glyphs
        // "ab cd" wrapped into "ab" and "cd", it stands at 2 after the first line and passes the
        // space to find c at 3.
        for (size_t pos = 0; pos < line.text.size();) {
            const char32_t c = decodeUtf8(line.text, pos);
            while (next < glyphs.size() && glyphs[next].c != c) ++next;
            if (next == glyphs.size()) break;
            indexes.push_back(next++);
        }
        float ascent = text.font()->ascender(static_cast<float>(text.fontSize()));
        // The tallest glyph sets the line's ascent, so a large span lowers the baseline for its
        // whole line.
        for (size_t i : indexes) ascent = std::max(ascent, glyphs[i].font->ascender(glyphs[i].size));
        // y grows upward but line.top is measured down from the rect's top: with yMax 100, top 20
        // and ascent 16 the baseline is at 64.
        const float baseline = r.yMax() - line.top - ascent;
        float pen = r.x + line.x;
        for (size_t k = 0; k < indexes.size(); ++k) {
            const Glyph& glyph = glyphs[indexes[k]];
            // Kerning applies only between characters that were neighbours in the text and share a
            // font; a skipped character or a change of font gets none.
            if (k > 0 && indexes[k - 1] + 1 == indexes[k] && glyphs[indexes[k - 1]].font == glyph.font)
                pen += glyph.font->kerning(glyphs[indexes[k - 1]].c, glyph.c, glyph.size);
            Color color = base;
            if (glyph.span->color) {
                // The span's colour replaces the base one, so the tint and the group's alpha are
                // multiplied in here.
                color = *glyph.span->color * text.tint();
                color.a *= groupAlpha;
            }
            const float advance = glyph.font->advance(glyph.c, glyph.size);
            bool startedOver = false;
            // Size 16 at 1.5 pixels per unit asks for a bitmap of 24 pixels.
            const int pixelSize = std::max(1, static_cast<int>(std::lround(glyph.size * pixels)));
            const GlGlyphAtlas::Glyph& bitmap = m_Atlas.glyph(glyph.font, glyph.c, pixelSize, startedOver);
            const float slant = glyph.span->italic ? kItalicSlant : 0.0f;
            // A glyph without a bitmap draws nothing itself, but its lines are still drawn and the
            // pen still advances.
            if (bitmap.width > 0 && color.a > 0) {
                Shape shape;
                shape.mode = 3;
                shape.rect = {pen + static_cast<float>(bitmap.left) / pixels,
                              baseline + static_cast<float>(bitmap.top - bitmap.height) / pixels,
                              static_cast<float>(bitmap.width) / pixels, static_cast<float>(bitmap.height) / pixels};
                // The rect's bottom takes v1 and its top v0, so the uv height is v0 minus v1.
                shape.uv = {bitmap.u0, bitmap.v1, bitmap.u1 - bitmap.u0, bitmap.v0 - bitmap.v1};
                const Vector2 corners[4] = {shape.rect.min(), {shape.rect.xMax(), shape.rect.y}, shape.rect.max(),
                                            {shape.rect.x, shape.rect.yMax()}};
                for (int c : {0, 1, 2, 0, 2, 3}) {
                    const Vector2 p = corners[c];
                    // Only the position leans; the uv comes from the upright point, so the bitmap
                    // is sheared with it.
                    vertex(g, {p.x + (p.y - baseline) * slant, p.y}, uvAt(shape.rect, shape.uv, p), shape, color);
                }
            }
            // Lines under and through the text, drawn from the atlas's solid texel.
            const float thickness = std::max(glyph.size * 0.06f, 1.0f / pixels);
            // At size 20 the bars are 1.2 units thick, though at least one screen pixel. The
            // underline's middle lies 2.4 below the baseline and the strikethrough's 5.6 above.
            for (auto [on, y] : {std::pair{glyph.span->underline, baseline - glyph.size * 0.12f},
                                 std::pair{glyph.span->strikethrough, baseline + glyph.size * 0.28f}}) {
                if (!on || color.a <= 0) continue;
                Shape bar;
                bar.mode = 3;
                bar.rect = {pen, y - thickness * 0.5f, advance, thickness};
                // A uv of no size puts all four corners on the same texel.
                bar.uv = {m_Atlas.solidU(), m_Atlas.solidV(), 0, 0};
                quad(g, bar.rect, bar, color);
            }
            pen += advance;
        }
    }
}

void GlCanvasRenderer::use(GLuint texture, const std::optional<Rect>& clip) {
    // flush draws with the old texture and clip, so it runs before they are replaced.
    if (texture != m_BatchTexture || clip != m_BatchClip) flush();
    m_BatchTexture = texture;
    m_BatchClip = clip;
}

void GlCanvasRenderer::vertex(const RectGeometry& g, Vector2 local, Vector2 uv, const Shape& shape, Color color) {
    const Vector2 screen = g.screenPoint(local);
    // The shader measures its distances from the shape's centre, so it gets the offset from there
    // and half sizes: 50 and 20 for a rect 100 by 40.
    const Vector2 centre = shape.rect.center();
    m_Vertices.push_back({screen.x, screen.y, uv.x, uv.y, color.r, color.g, color.b, color.a, local.x - centre.x,
                          local.y - centre.y, shape.rect.width * 0.5f, shape.rect.height * 0.5f, shape.radius,
                          static_cast<float>(shape.mode)});
}

void GlCanvasRenderer::quad(const RectGeometry& g, Rect part, const Shape& shape, Color color) {
    // The negated tests turn away NaN along with empty and negative sizes.
    if (!(part.width > 0) || !(part.height > 0)) return;
    const Vector2 corners[4] = {part.min(), {part.xMax(), part.y}, part.max(), {part.x, part.yMax()}};
    for (int c : {0, 1, 2, 0, 2, 3}) vertex(g, corners[c], uvAt(shape.rect, shape.uv, corners[c]), shape, color);
}

void GlCanvasRenderer::flush() {
    if (m_Vertices.empty()) return;
    if (m_BatchClip) {
        glEnable(GL_SCISSOR_TEST);
        // Edges are rounded outward so that partly covered pixels stay: 10.4 to 20.2 becomes 10 to
        // 21, a width of 11.
        const auto x = static_cast<GLint>(std::floor(m_BatchClip->x));
        const auto y = static_cast<GLint>(std::floor(m_BatchClip->y));
        glScissor(x, y, static_cast<GLsizei>(std::ceil(m_BatchClip->xMax())) - x,
                  static_cast<GLsizei>(std::ceil(m_BatchClip->yMax())) - y);
    } else {
        // An earlier batch may have left the scissor on.
        glDisable(GL_SCISSOR_TEST);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_BatchTexture);
    glBindVertexArray(m_Array);
    glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    // Gives the buffer a new store each time, so a draw still under way keeps reading its own
    // data.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_Vertices.size() * sizeof(Vertex)), m_Vertices.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_Vertices.size()));
    glBindVertexArray(0);
    // clear leaves the vector's capacity alone, so the next batch can fill the same memory.
    m_Vertices.clear();
}

}  // namespace engine
