/*
 * Turns a pair of shader sources into a linked program. Each stage is compiled on its own, then
 * both are linked, and a failure at any step frees what was made so far and returns the driver's
 * log. The program passed in takes the new id only after a successful link, so a failed build
 * leaves its old one usable.
 */
#include "engine/window/gl/GlProgram.h"

#include <vector>

namespace engine {

namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null. With no log it is 0, and the single zero byte
    // gives an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint compile(GLenum kind, std::string_view source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    // A string_view need not end in a null, so the length goes along with the pointer.
    const char* text = source.data();
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + infoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() {
    if (m_Id) glDeleteProgram(m_Id);
}

Outcome<bool> GlProgram::build(GlProgram& program, std::string_view vertexSource, std::string_view fragmentSource) {
    std::string error;
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return Outcome<bool>::failure(error);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return Outcome<bool>::failure(error);
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // Attached shaders are only marked here; they go when the program is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "link: " + infoLog(id, true);
        glDeleteProgram(id);
        return Outcome<bool>::failure(error);
    }
    // Uniform locations belong to the old id, so they must be looked up again after a rebuild.
    if (program.m_Id) glDeleteProgram(program.m_Id);
    program.m_Id = id;
    return true;
}

}  // namespace engine
