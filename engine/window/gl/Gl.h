#pragma once

// OpenGL 3.3 core, called through the system's libGL, which exports every entry point.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
