// Drawing, lighting, input callbacks and textures of the previewer.

#include "gl3ds2lms/gl_display.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/scene_export.h"
#include "common/turntable.h"
#include "gl3ds2lms/capture.h"
#include "gl3ds2lms/preview_state.h"
#include "gl3ds2lms/view_logic.h"

namespace {

constexpr GLuint kModelList = 1;

bool FaceInRange(const Mesh3ds& mesh, const Face3ds& face) {
    for (uint32_t index : face.index)
        if (index >= uint32_t(mesh.vertexCount) || size_t(index) * 3 + 2 >= mesh.vertices.size())
            return false;
    return true;
}

GLuint TextureOfMaterial(int index) {
    if (index < 0 || size_t(index) >= preview.textureIds.size()) return 0;
    return preview.textureIds[size_t(index)];
}

bool MaterialHasMap(const Model3ds& model, int index) {
    return index >= 0 && index < model.materialCount && size_t(index) < model.materials.size() &&
           model.materials[size_t(index)].mapName[0] != 0;
}

void PrintCaptureResult(int result, const std::string& fileName) {
    if (result == 0) {
        std::printf(" Screen captured in %s\n", fileName.c_str());
    } else {
        std::printf(" Error: couldn't capture screen in %s\n", fileName.c_str());
        preview.writeFailures++;
    }
    std::fflush(stdout);
}

void SaveParameters() {
    if (!WriteParametersFile(preview.model, preview.parametersFile.c_str(), ShownView(preview),
                             preview.objectsFile.c_str(), preview.outputName.c_str(),
                             ExportLayout::Previewer)) {
        preview.writeFailures++;
    }
    std::fflush(stdout);
}

// The turntable key writes this many frames, one every 10 degrees.
constexpr int kTurntableFrames = 36;

void SaveTurntable() {
    if (!WriteTurntable(preview.model, ShownView(preview), kTurntableFrames, preview.outputName,
                        preview.objectsFile.c_str(), ExportLayout::Previewer)) {
        preview.writeFailures++;
    }
    std::printf(" Turntable of %d frames: %s.lms to %s.lms\n", kTurntableFrames,
                TurntableFrameName(preview.outputName, 0).c_str(),
                TurntableFrameName(preview.outputName, kTurntableFrames - 1).c_str());
    std::fflush(stdout);
}

void SaveObjects() {
    if (WriteObjectsFile(preview.model, preview.objectsFile.c_str(), preview.flatTriangles,
                         ExportLayout::Previewer) < 0) {
        preview.writeFailures++;
    }
    std::fflush(stdout);
}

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

void BuildDisplayList(int mode) {
    const Model3ds& model = preview.model;
    glNewList(kModelList, GL_COMPILE);
    for (const Mesh3ds& mesh : model.meshes) {
        const bool normals = preview.flatTriangles == 0;
        // The faces are drawn in runs of one material: each run sets its
        // texture or colour.
        bool open = false;
        int runMaterial = 0;
        bool textured = false;
        const unsigned char* diffuse = nullptr;
        for (const Face3ds& face : mesh.faces) {
            if (!FaceInRange(mesh, face)) continue;
            const int material = FaceMaterial(mesh, face);
            if (!open || material != runMaterial) {
                if (open) glEnd();
                runMaterial = material;
                textured = mesh.textured == 1 && MaterialHasMap(model, material);
                if (textured) {
                    glEnable(GL_TEXTURE_2D);
                    glBindTexture(GL_TEXTURE_2D, TextureOfMaterial(material));
                } else {
                    glDisable(GL_TEXTURE_2D);
                }
                glColor3ub(255, 255, 255);
                diffuse = MaterialDiffuse(model, material);
                glBegin(GLenum(mode));
                open = true;
            }
            const bool texCoords = textured && mesh.texCoordCount > 0;
            for (int k = 0; k < 3; k++) {
                const size_t v = size_t(face.index[k]);
                const float* n = normals ? CornerNormal(mesh, face, k) : nullptr;
                if (n != nullptr) glNormal3fv(n);
                if (texCoords) {
                    // Texture coordinates go by vertex index; a vertex beyond
                    // the list gets (0, 0).
                    if (v * 2 + 1 < mesh.texCoords.size())
                        glTexCoord2fv(&mesh.texCoords[v * 2]);
                    else
                        glTexCoord2f(0, 0);
                } else if (!textured) {
                    glColor3ub(diffuse[0], diffuse[1], diffuse[2]);
                }
                glVertex3fv(&mesh.vertices[v * 3]);
            }
        }
        if (open) glEnd();
    }
    glEndList();
}

void SetupLights() {
    glEnable(GL_LIGHTING);
    const Model3ds& model = preview.model;
    int count = int(model.lights.size());
    if (model.lightCount < count) count = model.lightCount;
    if (count == 0 || preview.fileLights == 0) {
        glEnable(GL_LIGHT0);
        return;
    }
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    if (maxLights < 1) maxLights = 8;
    if (count > maxLights) {
        std::printf(" Only the first %d of the %d lights are used in OpenGL.\n", int(maxLights),
                    count);
        count = maxLights;
    }
    const GLfloat black[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; i++) {
        const Light3ds& light = model.lights[size_t(i)];
        const GLenum id = GLenum(GL_LIGHT0 + i);
        // A positional light: w = 1.
        const GLfloat position[4] = {light.position[0], light.position[1], light.position[2], 1.0f};
        glLightfv(id, GL_POSITION, position);
        glLightfv(id, GL_AMBIENT, light.color);
        glLightfv(id, GL_DIFFUSE, black);
        glLightfv(id, GL_SPECULAR, black);
        if (light.spot == 1) {
            const GLfloat direction[3] = {light.target[0] - light.position[0],
                                          light.target[1] - light.position[1],
                                          light.target[2] - light.position[2]};
            glLightfv(id, GL_SPOT_DIRECTION, direction);
            glLightf(id, GL_SPOT_CUTOFF, light.falloff);
            glLightf(id, GL_SPOT_EXPONENT, 1.0f);
        }
        glEnable(id);
    }
}

void RenderAntialiased() {
    glClear(GL_ACCUM_BUFFER_BIT);
    for (const auto& jitter : kJitter8) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        std::printf(" ");
        std::fflush(stdout);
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
        gluLookAt(preview.eye[0], preview.eye[1], preview.eye[2], preview.center[0],
                  preview.center[1], preview.center[2], preview.up[0], preview.up[1],
                  preview.up[2]);
        glPushMatrix();
        glRotatef(GLfloat(preview.rotX), 1, 0, 0);
        glRotatef(GLfloat(preview.rotZ), 0, 0, 1);
        glCallList(kModelList);
        glPopMatrix();
        glAccum(GL_ACCUM, 0.125f);
    }
    glAccum(GL_RETURN, 1.0f);
    glFlush();
}

void ReadWindowPixels(unsigned char* pixels, int width, int height) {
    // The capture size may exceed the window after a resize by hand: only
    // the part inside the window is read (Mesa's software path can crash
    // reading beyond it), the rest stays black.
    std::memset(pixels, 0, size_t(width) * size_t(height) * 3);
    const int readWidth = std::min(width, glutGet(GLUT_WINDOW_WIDTH));
    const int readHeight = std::min(height, glutGet(GLUT_WINDOW_HEIGHT));
    if (readWidth <= 0 || readHeight <= 0) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glReadPixels(0, 0, readWidth, readHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void CreateTexture(int index, const char* fileName) {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    if (LoadTgaTexture(fileName, &width, &height, &pixels) == 0) {
        std::printf("Couldn't find texture: %s\n", fileName);
        std::fflush(stdout);
        std::exit(1);
    }
    if (index < 0) return;
    if (size_t(index) >= preview.textureIds.size()) preview.textureIds.resize(size_t(index) + 1, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    preview.textureIds[size_t(index)] = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // The picture's rows are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void DisplayCallback() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(DisplayFovY(preview.fov), 1.3333, preview.nearPlane, preview.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(preview.eye[0], preview.eye[1], preview.eye[2], preview.center[0], preview.center[1],
              preview.center[2], preview.up[0], preview.up[1], preview.up[2]);
    glRotatef(GLfloat(preview.rotX), 1, 0, 0);
    glRotatef(GLfloat(preview.rotZ), 0, 0, 1);
    glCallList(kModelList);
    glutSwapBuffers();
}

void ReshapeCallback(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(DisplayFovY(preview.fov), double(width) / double(height > 0 ? height : 1),
                   preview.nearPlane, preview.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);
}

void MouseCallback(int button, int state, int x, int y) {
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

void RotationCaptureIdle() {
    std::string fileName;
    if (!RotationCaptureStep(preview, fileName)) return;
    RenderAntialiased();
    glutSwapBuffers();
    PrintCaptureResult(CapturePng(fileName.c_str(), preview.captureWidth, preview.captureHeight),
                       fileName);
}

void KeyboardCallback(unsigned char key, int, int) {
    KeyOutcome out = ApplyKey(preview, key);
    switch (out.command) {
        case KeyCommand::Capture:
            PrintCaptureResult(CaptureWindow(out.capture, out.captureFile.c_str(),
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
            std::fflush(stdout);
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

void RegisterCallbacks() {
    glutDisplayFunc(DisplayCallback);
    glutReshapeFunc(ReshapeCallback);
    glutMouseFunc(MouseCallback);
    glutMotionFunc(MotionCallback);
    glutKeyboardFunc(KeyboardCallback);
}
