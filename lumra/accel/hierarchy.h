// The bounding hierarchy built in place over scene.primitives.
#pragma once

void BuildHierarchy();
