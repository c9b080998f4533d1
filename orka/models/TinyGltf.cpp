// The one compiled copy of tinygltf (a header-only library). Its JSON parser
// is nlohmann/json. <fstream> is needed by its writers even without its file
// system; nothing here calls them.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include "orka/models/TinyGltf.h"
