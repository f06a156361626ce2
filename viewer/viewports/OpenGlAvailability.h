#pragma once

namespace velk {

// Whether this process can draw with OpenGL: a platform with a display (not offscreen or
// minimal) on which a context can be created and made current, also from a second thread (the
// 3D view draws on one). Where it cannot, nothing may create a VTK render window.
bool IsOpenGlAvailable();

}  // namespace velk
