// The one compiled copy of tinyobjloader (a header-only library).
#define TINYOBJLOADER_IMPLEMENTATION
#include "orka/models/TinyObj.h"
