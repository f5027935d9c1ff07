// The -crease option of the converter and the previewer.
#pragma once

// Reads a crease angle in degrees: a decimal number from 0 to 180 and
// nothing else. Returns false, leaving `degrees` alone, otherwise.
bool ParseCreaseDegrees(const char* text, double* degrees);
