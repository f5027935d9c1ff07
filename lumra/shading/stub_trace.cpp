// Placeholder until shading lands.
#include "camera.h"
#include "trace.h"

// Every ray traced here counts as a miss: black, at distance 1e10; PrimaryRay leaves its ray
// untouched.
CameraFrame cameraFrame;

void SetupCamera() {}
void PrimaryRay(double, double, Ray&) {}
void SampleCamera(const Ray&, Color& color, int&) { color = {0, 0, 0}; }
double TraceRay(const Ray&, Color& color, int&) {
    color = {0, 0, 0};
    return 1e10;
}
