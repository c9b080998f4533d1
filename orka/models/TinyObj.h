#pragma once
// tinyobjloader as this folder uses it (single-precision floats).

#include <tiny_obj_loader.h>
