#pragma once
// What a screen batch records: runs of screen-space triangles, each with the
// texture and scissor rectangle they are drawn with, in a layer that counts
// the painter's order of its shapes and texts (a vertex's z holds its order
// until the layer is drawn).

#include "orka/pyre/device/Device.h"

#include <cstdint>
#include <vector>

namespace Orka::Pyre
{

struct TScreenRun
{
    Device::TexturePtr texture; // null: solid colour (shapes) or the atlas (text)
    Device::TPixelRect scissor;
    std::vector<Device::TScreenVertex> vertices;
};

struct TScreenLayer
{
    // Runs up to the first empty one hold the recording; later ones are
    // storage kept for the next frame.
    std::vector<TScreenRun> shapes;
    std::vector<TScreenRun> texts;
    std::uint32_t order = 0;

    // Empties the runs, keeping their storage.
    void Clear()
    {
        for (TScreenRun& run : shapes)
            run.vertices.clear();
        for (TScreenRun& run : texts)
            run.vertices.clear();
        order = 0;
    }
};

} // namespace Orka::Pyre
