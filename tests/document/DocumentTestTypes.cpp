#include "tests/document/DocumentTestTypes.h"

#include "lumo/effects/EffectCamera.h"
#include "lumo/effects/EffectClearScreen.h"
#include "lumo/modifiers/ModifierOperate.h"
#include "orka/patterns/Builder.h"

namespace DocumentTest
{

std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace
{
using Orka::Patterns::CBuilder;

// Registered for the whole test program, in the order of the start-up table.
CBuilder<Lumo::IEffect, Lumo::CEffectCamera> g_Camera;
CBuilder<Lumo::IEffect, Lumo::CEffectClearScreen> g_ClearScreen;
CBuilder<Lumo::IEffect, CRecordingEffect> g_Recording;
CBuilder<Lumo::ITextureModifier, CTestTextureModifier> g_TextureModifier;
CBuilder<Lumo::IMeshModifier, CTestMeshModifier> g_MeshModifier;
CBuilder<Lumo::ILumoModifier, Lumo::CModifierOperate> g_Operate;
} // namespace

} // namespace DocumentTest
