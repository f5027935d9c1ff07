// The OpenGL side of the previewer: the display list, the lights, the GLUT
// callbacks, the anti-aliased frame and the textures.
#pragma once

// Compiles display list 1 with the whole model drawn as `mode` (0 points,
// 3 one line strip per mesh, 4 triangles).
void BuildDisplayList(int mode);

// Lighting on; GL_LIGHT0 with OpenGL's defaults, or (with -l) the model's
// lights as ambient lights.
void SetupLights();

// Renders the view eight times with sub-pixel offsets into the accumulation
// buffer and returns the average to the colour buffer.
void RenderAntialiased();

// Loads the TGA picture `fileName` into the OpenGL texture of material
// `index`; ends the program with status 1 when it cannot be read.
void CreateTexture(int index, const char* fileName);

// Registers the display, reshape, mouse, motion and keyboard callbacks.
void RegisterCallbacks();

// The callbacks themselves (GLUT calls them on its main loop).
void DisplayCallback();
void ReshapeCallback(int width, int height);
void MouseCallback(int button, int state, int x, int y);
void MotionCallback(int x, int y);
void KeyboardCallback(unsigned char key, int x, int y);
void SpinIdle();
void RotationCaptureIdle();
