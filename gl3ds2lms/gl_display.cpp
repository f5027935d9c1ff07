// Drawing, lighting, input callbacks and textures of the previewer.

#include "gl3ds2lms/gl_display.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/material_surface.h"
#include "common/scene_export.h"
#include "common/turntable.h"
#include "gl3ds2lms/capture.h"
#include "gl3ds2lms/preview_lights.h"
#include "gl3ds2lms/preview_state.h"
#include "gl3ds2lms/view_logic.h"
#include "maths/vector.h"

namespace {

// Draws the loaded model with OpenGL and answers GLUT's callbacks, all through the shared
// `preview` state. The model is compiled once into a display list, and a frame is then projection,
// camera, model turns, light positions and a call of that list, in that order. Mouse, key and idle
// callbacks let the view logic change the state, then carry out what it asks for in OpenGL or on
// disk. Textures and light colours have to be set up before the first frame, and a window must
// exist before either. Failed writes add up in `preview.writeFailures`, which decides the exit
// status.
constexpr GLuint kModelList = 1;

// True when all three corners can be read from the vertex array. Both the declared count and the
// real array size are checked, since they may differ: index 4 reads floats 12 to 14, so the array
// needs at least 15. FlatNormal and the vertex calls index without checks of their own and rely on
// this.
bool FaceInRange(const Mesh3ds& mesh, const Face3ds& face) {
    for (uint32_t index : face.index)
        if (index >= uint32_t(mesh.vertexCount) || size_t(index) * 3 + 2 >= mesh.vertices.size())
            return false;
    return true;
}

GLuint TextureOfMaterial(int index) {
    // 0 is OpenGL's "no texture" name, so a face without a material and a material without a slot
    // both end up drawn untextured.
    if (index < 0 || size_t(index) >= preview.textureIds.size()) return 0;
    return preview.textureIds[size_t(index)];
}

// The colour of a run of faces with the weights lumra's model surfaces
// have (the light model and the lights carry them), and its highlight.
void SetMaterial(const MaterialSurfaceValues& surface) {
    // The colour reaches the lit surface only because RunPreviewer enables GL_COLOR_MATERIAL,
    // which by default makes ambient and diffuse follow glColor. The highlight is not tracked and
    // is set separately below.
    glColor3d(surface.color.red, surface.color.green, surface.color.blue);
    const GLfloat specular[4] = {GLfloat(surface.specular), GLfloat(surface.specular),
                                 GLfloat(surface.specular), 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // OpenGL rejects a shininess outside 0..128 and would keep the one of the previous run;
    // PreviewShininess clamps to that range.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, PreviewShininess(surface.roughness));
}

// The unit normal of a face's plane, as lumra gives a flat triangle; (0, 0,
// 1) for a face without area.
void FlatNormal(const Mesh3ds& mesh, const Face3ds& face, float normal[3]) {
    const Vector3 a = VectorOf(&mesh.vertices[size_t(face.index[0]) * 3]);
    const Vector3 b = VectorOf(&mesh.vertices[size_t(face.index[1]) * 3]);
    const Vector3 c = VectorOf(&mesh.vertices[size_t(face.index[2]) * 3]);
    // The corner order gives the direction: (0,0,0), (1,0,0), (0,1,0) yields (0,0,1), and swapping
    // two corners flips it.
    const Vector3 n = Cross(Sub(b, a), Sub(c, a));
    // Not TryNormalizeByDivision: an infinite length divides here too.
    const double length = Length(n);
    // The comparison is also false for a NaN length, so such a face gets (0, 0, 1) too.
    const Vector3 unit = length > 0 ? Divide(n, length) : Vector3{0, 0, 1};
    normal[0] = float(unit.x);
    normal[1] = float(unit.y);
    normal[2] = float(unit.z);
}

// Only 0 counts as success. A failure is counted as well as printed, so that the Quit key can end
// with status 1.
void PrintCaptureResult(int result, const std::string& fileName) {
    if (result == 0) {
        std::fprintf(preview.messages, " Screen captured in %s\n", fileName.c_str());
    } else {
        std::fprintf(preview.messages, " Error: couldn't capture screen in %s\n", fileName.c_str());
        preview.writeFailures++;
    }
    std::fflush(preview.messages);
}

void SaveParameters() {
    if (!WriteParametersFile(preview.messages, preview.model, preview.parametersFile.c_str(),
                             ShownView(preview), preview.objectsFile.c_str(),
                             preview.outputName.c_str(), ExportLayout::Previewer)) {
        preview.writeFailures++;
    }
    std::fflush(preview.messages);
}

// The turntable key writes this many frames, one every 10 degrees.
constexpr int kTurntableFrames = 36;

// Writes the parameter files of the frames only. They name the shared objects file, which the
// keyboard handler writes afterwards with SaveObjects.
void SaveTurntable() {
    if (!WriteTurntable(preview.messages, preview.model, ShownView(preview), kTurntableFrames,
                        preview.outputName, preview.objectsFile.c_str(), ExportLayout::Previewer)) {
        preview.writeFailures++;
    }
    // Frames are numbered from 0, so the last of 36 is number 35.
    std::fprintf(preview.messages, " Turntable of %d frames: %s.lms to %s.lms\n", kTurntableFrames,
                 TurntableFrameName(preview.outputName, 0).c_str(),
                 TurntableFrameName(preview.outputName, kTurntableFrames - 1).c_str());
    std::fflush(preview.messages);
}

void SaveObjects() {
    // Only a negative result is a failure here, unlike the true or false of the parameter writers.
    if (WriteObjectsFile(preview.messages, preview.model, preview.objectsFile.c_str(),
                         preview.flatTriangles, ExportLayout::Previewer) < 0) {
        preview.writeFailures++;
    }
    std::fflush(preview.messages);
}

// GLUT holds a single idle function, so installing one replaces the other: spinning and rotation
// capture cannot both run. Keep must leave it untouched, as most keys have nothing to do with the
// animation.
void ApplyIdle(IdleRequest request) {
    switch (request) {
        case IdleRequest::InstallSpin:
            glutIdleFunc(SpinIdle);
            break;
        case IdleRequest::InstallRotationCapture:
            glutIdleFunc(RotationCaptureIdle);
            break;
        case IdleRequest::Remove:
            glutIdleFunc(nullptr);
            break;
        case IdleRequest::Keep:
            break;
    }
}

}  // namespace

// Records the model under one list number, so a rebuild replaces the previous list. Mode and
// normals are fixed at compile time; changing `displayMode` has no effect on the window until this
// runs again. The texture names must exist by then, because the list stores the names it binds.
void BuildDisplayList(int mode) {
    const Model3ds& model = preview.model;
    const bool normals = preview.flatTriangles == 0;
    glNewList(kModelList, GL_COMPILE);
    for (const Mesh3ds& mesh : model.meshes) {
        // The faces are drawn in runs of one material: each run sets its
        // colour, highlight and texture.
        bool open = false;
        int runMaterial = 0;
        bool textured = false;
        for (const Face3ds& face : mesh.faces) {
            // A skipped face does not end the run, so in line strip mode the line goes on from the
            // last good face to the next one.
            if (!FaceInRange(mesh, face)) continue;
            const int material = FaceMaterial(mesh, face);
            // `open` covers the first drawable face, whose material may equal the initial 0.
            // Materials 2, 2, 5, 2 give three runs, since faces are not sorted.
            if (!open || material != runMaterial) {
                // Enabling or binding a texture is an error between glBegin and glEnd, so the old
                // run is closed before any state changes.
                if (open) glEnd();
                runMaterial = material;
                // A face is textured when its material's map was read and
                // the model gives its mesh texture coordinates, whatever the
                // model's format.
                const GLuint texture = TextureOfMaterial(material);
                textured = texture != 0 && !mesh.texCoords.empty();
                if (textured) {
                    glEnable(GL_TEXTURE_2D);
                    glBindTexture(GL_TEXTURE_2D, texture);
                } else {
                    glDisable(GL_TEXTURE_2D);
                }
                SetMaterial(MaterialSurface(model, material));
                glBegin(GLenum(mode));
                open = true;
            }
            float faceNormal[3];
            if (!normals) FlatNormal(mesh, face, faceNormal);
            for (int k = 0; k < 3; k++) {
                const size_t v = size_t(face.index[k]);
                const float* n = normals ? CornerNormal(mesh, face, k) : faceNormal;
                // Without a corner normal OpenGL goes on using the last one set.
                if (n != nullptr) glNormal3fv(n);
                if (textured) {
                    // Texture coordinates go by vertex index; a vertex beyond
                    // the list gets (0, 0).
                    if (v * 2 + 1 < mesh.texCoords.size())
                        glTexCoord2fv(&mesh.texCoords[v * 2]);
                    else
                        glTexCoord2f(0, 0);
                }
                glVertex3fv(&mesh.vertices[v * 3]);
            }
        }
        if (open) glEnd();
    }
    // The last run may have left texturing on; the list always ends with it off.
    glDisable(GL_TEXTURE_2D);
    glEndList();
}

// Sets what stays the same from frame to frame: the light model, the light colours and which
// lights are on. Positions are left to PlaceLights, which must run in each frame. Needs the model
// and the view to be loaded, since SceneLights reads both.
void SetupLights() {
    glEnable(GL_LIGHTING);
    // Every face colour is lit as lumra's model surfaces are: the ambient
    // weight of it everywhere, lit from both sides (lumra turns the normal
    // against the ray), the highlight added after the texture.
    const GLfloat ambient[4] = {GLfloat(kModelAmbient), GLfloat(kModelAmbient),
                                GLfloat(kModelAmbient), 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const std::vector<PreviewLight> lights = SceneLights(preview.model, ShownView(preview));
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    // Falls back to 8, the number every OpenGL with fixed lighting must offer, if the query gives
    // nothing usable.
    if (maxLights < 1) maxLights = 8;
    int count = int(lights.size());
    if (count > maxLights) {
        std::fprintf(preview.messages, " Only the first %d of the %d lights are used in OpenGL.\n",
                     int(maxLights), count);
        std::fflush(preview.messages);
        count = maxLights;
    }
    const GLfloat black[4] = {0, 0, 0, 1};
    // Goes over all of OpenGL's lights, not just those in use, so that a light left on from an
    // earlier call is turned off.
    for (int i = 0; i < maxLights; i++) {
        const GLenum id = GLenum(GL_LIGHT0 + i);
        if (i >= count) {
            glDisable(id);
            continue;
        }
        // The light model already adds the ambient part once; an ambient colour here would add it
        // again for each light.
        glLightfv(id, GL_AMBIENT, black);
        glLightfv(id, GL_DIFFUSE, lights[size_t(i)].diffuse);
        glLightfv(id, GL_SPECULAR, lights[size_t(i)].specular);
        glEnable(id);
    }
    // PlaceLights uses this count, so it positions just the lights enabled here.
    preview.openGlLights = count;
}

// OpenGL transforms a light position by the model-view matrix current at the call and stores the
// result. It therefore has to be given again in every frame, after the camera and the turns, or
// the lights would not follow the model.
void PlaceLights() {
    // Called with the model's turns on the model-view matrix: the positions
    // are in the model's coordinates. The added lights follow the view shown.
    const std::vector<PreviewLight> lights = SceneLights(preview.model, ShownView(preview));
    // The list is made afresh from the current view, so its size is checked again besides the
    // stored count.
    for (int i = 0; i < preview.openGlLights && size_t(i) < lights.size(); i++)
        glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, lights[size_t(i)].position);
}

// Draws straight into the back buffer and leaves the swap to the caller. Each pass shifts the
// frustum by less than a pixel, and the passes add up in the accumulation buffer, which
// RunPreviewer asks for with GLUT_ACCUM.
void RenderAntialiased() {
    glClear(GL_ACCUM_BUFFER_BIT);
    for (const auto& jitter : kJitter8) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::fprintf(preview.messages, " ");
        std::fflush(preview.messages);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        Frustum f =
            JitteredFrustum(DisplayFovY(preview.fov), 1.333333, preview.nearPlane, preview.farPlane,
                            jitter[0], jitter[1], viewport[2], viewport[3]);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(preview.eye.x, preview.eye.y, preview.eye.z, preview.center.x, preview.center.y,
                  preview.center.z, preview.up.x, preview.up.y, preview.up.z);
        glPushMatrix();
        glRotatef(GLfloat(preview.rotX), 1, 0, 0);
        glRotatef(GLfloat(preview.rotZ), 0, 0, 1);
        PlaceLights();
        glCallList(kModelList);
        glPopMatrix();
        // Eight passes at 0.125 add up to 1, so the average keeps its brightness. Another number
        // of offsets needs another weight.
        glAccum(GL_ACCUM, 0.125f);
    }
    glAccum(GL_RETURN, 1.0f);
    glFlush();
}

// `pixels` must hold width x height x 3 bytes. OpenGL delivers the bottom row first.
void ReadWindowPixels(unsigned char* pixels, int width, int height) {
    // The capture size may exceed the window after a resize by hand: only
    // the part inside the window is read (Mesa's software path can crash
    // reading beyond it), the rest stays black.
    std::memset(pixels, 0, size_t(width) * size_t(height) * 3);
    const int readWidth = std::min(width, glutGet(GLUT_WINDOW_WIDTH));
    const int readHeight = std::min(height, glutGet(GLUT_WINDOW_HEIGHT));
    if (readWidth <= 0 || readHeight <= 0) return;
    // The default alignment of 4 would pad rows: 5 pixels take 15 bytes but would be spaced 16
    // apart.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Keeps the rows at the caller's spacing when fewer pixels are read: with width 800 and a
    // window of 600, each row still starts 2400 bytes after the one before.
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glReadPixels(0, 0, readWidth, readHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

bool CreateTexture(int index, const Image& picture) {
    if (index < 0) return false;
    // OpenGL's first row is the bottom of the texture, where v is 0, as in
    // lumra; the picture holds its top row first.
    std::vector<unsigned char> rows(picture.pixels.size());
    const size_t rowBytes = size_t(picture.width) * 3;
    // Turns the picture upside down: with height 4, row 0 goes to row 3 and row 3 to row 0.
    for (int y = 0; y < picture.height; y++)
        std::memcpy(rows.data() + size_t(picture.height - 1 - y) * rowBytes, picture.Pixel(0, y),
                    rowBytes);
    if (size_t(index) >= preview.textureIds.size()) preview.textureIds.resize(size_t(index) + 1, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The mipmaps fit any picture size to what OpenGL takes and keep small
    // views of a large picture from flickering.
    const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, picture.width, picture.height,
                                          GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // The slot in `textureIds` is written only on success, so a refused picture leaves no deleted
    // name behind for BuildDisplayList to bind.
    if (built != 0) {
        glDeleteTextures(1, &name);
        return false;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Coordinates outside 0..1 tile the picture: 1.25 reads the same place as 0.25.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    preview.textureIds[size_t(index)] = name;
    return true;
}

void DisplayCallback() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(DisplayFovY(preview.fov), 1.3333, preview.nearPlane, preview.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(preview.eye.x, preview.eye.y, preview.eye.z, preview.center.x, preview.center.y,
              preview.center.z, preview.up.x, preview.up.y, preview.up.z);
    // The turn written last acts first: the model turns about its own z axis, then the result
    // tilts about x, and only then does the camera apply.
    glRotatef(GLfloat(preview.rotX), 1, 0, 0);
    glRotatef(GLfloat(preview.rotZ), 0, 0, 1);
    PlaceLights();
    glCallList(kModelList);
    glutSwapBuffers();
}

void ReshapeCallback(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A minimised window can report height 0; dividing by 1 instead keeps the aspect ratio finite.
    gluPerspective(DisplayFovY(preview.fov), double(width) / double(height > 0 ? height : 1),
                   preview.nearPlane, preview.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);
}

void MouseCallback(int button, int state, int x, int y) {
    // GLUT reports releases here as well; without this test a right click would toggle the spin
    // twice.
    if (state != GLUT_DOWN) return;
    if (button == GLUT_LEFT_BUTTON) {
        PressLeftButton(preview, x, y);
    } else if (button == GLUT_RIGHT_BUTTON) {
        ApplyIdle(ToggleSpin(preview));
    }
}

void MotionCallback(int x, int y) {
    DragTo(preview, x, y);
    glutPostRedisplay();
}

void SpinIdle() {
    SpinStep(preview);
    glutPostRedisplay();
}

// Makes one frame per idle call. It draws at once instead of posting a redisplay, so the picture
// is complete before CapturePng takes it.
void RotationCaptureIdle() {
    std::string fileName;
    if (!RotationCaptureStep(preview, fileName)) return;
    RenderAntialiased();
    glutSwapBuffers();
    PrintCaptureResult(
        CapturePng(preview.messages, fileName.c_str(), preview.captureWidth, preview.captureHeight),
        fileName);
}

// ApplyKey changes the state and reports what is left to do; this carries it out. The command runs
// first, then the display list, lighting and idle function are brought in line, and the redraw is
// requested last so that it shows all of them.
void KeyboardCallback(unsigned char key, int, int) {
    KeyOutcome out = ApplyKey(preview, key);
    switch (out.command) {
        case KeyCommand::Capture:
            PrintCaptureResult(CaptureWindow(preview.messages, out.capture, out.captureFile.c_str(),
                                             preview.captureWidth, preview.captureHeight),
                               out.captureFile);
            break;
        case KeyCommand::Antialias:
            RenderAntialiased();
            glutSwapBuffers();
            break;
        case KeyCommand::FullScreen:
            glutFullScreen();
            preview.captureWidth = glutGet(GLUT_WINDOW_WIDTH);
            preview.captureHeight = glutGet(GLUT_WINDOW_HEIGHT);
            preview.savedX = glutGet(GLUT_WINDOW_X);
            preview.savedY = glutGet(GLUT_WINDOW_Y);
            break;
        case KeyCommand::RestoreSize:
            glutReshapeWindow(preview.savedWidth, preview.savedHeight);
            glutPositionWindow(preview.savedX, preview.savedY);
            break;
        case KeyCommand::SaveParameters:
            SaveParameters();
            break;
        case KeyCommand::SaveObjects:
            SaveObjects();
            break;
        // Both files are tried even if the first fails, and each failure counts.
        case KeyCommand::SaveBoth:
            SaveParameters();
            SaveObjects();
            break;
        case KeyCommand::SaveTurntable:
            SaveTurntable();
            SaveObjects();
            break;
        case KeyCommand::Quit:
            preview.model.materials = {};
            preview.model.meshes = {};
            preview.model.cameras = {};
            preview.model.lights = {};
            std::fflush(preview.messages);
            // glutMainLoop does not hand control back to RunPreviewer here, so the exit status has
            // to be given directly.
            std::exit(preview.writeFailures == 0 ? 0 : 1);
        default:
            break;
    }
    if (out.rebuildDisplayList) BuildDisplayList(preview.displayMode);
    if (out.lightingChanged) {
        if (preview.lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
    }
    ApplyIdle(out.idle);
    if (out.redraw) glutPostRedisplay();
}

// GLUT attaches these to the current window, so one must have been created. The idle function is
// missing here because ApplyIdle installs it on demand.
void RegisterCallbacks() {
    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    glutMouseFunc(MouseCallback);
    glutMotionFunc(MotionCallback);
    glutKeyboardFunc(KeyboardCallback);
}
