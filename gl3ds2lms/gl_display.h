// The OpenGL side of the previewer: the display list, the lights, the GLUT
// callbacks, the anti-aliased frame and the textures.
#pragma once

#include "common/image_readers.h"

// Compiles display list 1 with the whole model drawn as `mode` (0 points,
// 3 one line strip per mesh, 4 triangles).
void BuildDisplayList(int mode);

// Lighting on, with the lights and weights lumra renders the exported scene
// with (preview_lights.h): the model's lights or the added key and fill.
void SetupLights();

// Puts the lights in place; called once the model's turns are on the
// model-view matrix, before the model is drawn.
void PlaceLights();

// Renders the view eight times with sub-pixel offsets into the accumulation
// buffer and returns the average to the colour buffer.
void RenderAntialiased();

// Makes `picture` the OpenGL texture of material `index`. False when OpenGL
// does not take it (the material is then drawn in its colour).
bool CreateTexture(int index, const Image& picture);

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
