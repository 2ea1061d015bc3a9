#pragma once

#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/value/Outcome.h"
#include "engine/window/gl/Gl.h"

namespace engine {

// A linked vertex and fragment shader pair. Made and used with a current context; the context
// deletes it with itself.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; the failure carries the compiler's log.
    static Outcome<bool> build(GlProgram& program, std::string_view vertexSource, std::string_view fragmentSource);

    void use() const { glUseProgram(m_Id); }
    GLint uniform(const char* name) const { return glGetUniformLocation(m_Id, name); }
    static void set(GLint location, const Matrix4x4& m) { glUniformMatrix4fv(location, 1, GL_FALSE, m.m); }
    static void set(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }
    static void set(GLint location, Vector3 v) { glUniform3f(location, v.x, v.y, v.z); }
    static void set(GLint location, float f) { glUniform1f(location, f); }
    static void set(GLint location, int i) { glUniform1i(location, i); }

private:
    GLuint m_Id = 0;
};

}  // namespace engine
