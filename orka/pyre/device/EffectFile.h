#pragma once
// Reader for effect files: the text format, parsed without any GL so that it
// can be tested and fuzzed on its own. EffectFile.cpp describes the format.

#include "orka/pyre/device/Types.h"
#include "orka/system/FileAccess.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orka::Pyre::Device
{

enum class EProgramStage
{
    Vertex,
    Fragment,
};

struct TEffectProgramDesc
{
    std::string Name;
    EProgramStage Stage = EProgramStage::Vertex;
    std::string Source; // the GLSL body as written
    int Line = 0;       // line of the body's first line in the file
};

struct TEffectPassDesc
{
    std::string Name;
    std::size_t VertexProgram = 0;   // index into TEffectFileDesc::Programs
    std::size_t FragmentProgram = 0; // index into TEffectFileDesc::Programs
    std::vector<std::pair<ERenderState, std::uint32_t>> States; // in file order
};

struct TEffectTechniqueDesc
{
    std::string Name;
    std::vector<TEffectPassDesc> Passes;
};

struct TEffectFileDesc
{
    std::string Common; // GLSL shared by every program (uniform declarations, helpers)
    int CommonLine = 0;
    std::vector<TEffectProgramDesc> Programs;
    std::vector<TEffectTechniqueDesc> Techniques;
};

// Largest effect file accepted, in bytes.
constexpr std::size_t kMaxEffectFileSize = EffectFileLimit;

// Parses text; on failure returns false and error says "line N: what is wrong".
bool ParseEffectFile(std::string_view text, TEffectFileDesc& out, std::string& error);

} // namespace Orka::Pyre::Device
