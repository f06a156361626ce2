#pragma once

namespace velk {

// Whether this process can draw with OpenGL: a platform with a display (not offscreen or
// minimal) on which a context can be created and made current. Where it cannot, nothing may
// create a QOpenGLWidget or a VTK render window.
bool IsOpenGlAvailable();

}  // namespace velk
