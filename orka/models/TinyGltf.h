#pragma once
// tinygltf as this folder uses it, the same in every file that includes it:
// no file system of its own (the reader hands it callbacks that follow our
// rules), no image decoding or writing (images are left to the texture
// loader), external images not opened at all.

#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
