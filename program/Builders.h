#pragma once
// The builders of every creatable effect and modifier type, constructed at
// start-up in this fixed order (each registers its type under its registered
// name) and destroyed in the reverse order when the program ends.
//
// The order of the full table: the 13 effects (3D shape, draw visual, tiled
// transition, camera, shader, draw mesh, draw group, bass, clear screen,
// particle, flicker, parallax, maze) and the effects added after them
// (material, shader art), the texture modifiers (empty texture, file, ant invasion,
// render target, then the model image added after them), the mesh modifiers (QSX to Lumo,
// deform, twist, cache vertices, then the model-file mesh added after them),
// then the operate modifier. Only the types
// that exist are listed; new ones go in at their place in that order, as
// members of CStartupBuilders.

#include "lumo/effects/Effect3DShape.h"
#include "lumo/effects/EffectBass.h"
#include "lumo/effects/EffectCamera.h"
#include "lumo/effects/EffectClearScreen.h"
#include "lumo/effects/EffectDrawGroup.h"
#include "lumo/effects/EffectDrawMesh.h"
#include "lumo/effects/EffectDrawVisual.h"
#include "lumo/effects/EffectFlicker.h"
#include "lumo/effects/EffectMaterial.h"
#include "lumo/effects/EffectMaze.h"
#include "lumo/effects/EffectParallax.h"
#include "lumo/effects/EffectParticle.h"
#include "lumo/effects/EffectShader.h"
#include "lumo/effects/EffectShaderArt.h"
#include "lumo/effects/EffectTiledTransition.h"
#include "lumo/modifiers/MeshModifierCacheVertices.h"
#include "lumo/modifiers/MeshModifierDeform.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "lumo/modifiers/MeshModifierQSX2Lumo.h"
#include "lumo/modifiers/MeshModifierTwist.h"
#include "lumo/modifiers/ModifierOperate.h"
#include "lumo/modifiers/TextureModifierAntInvasion.h"
#include "lumo/modifiers/TextureModifierEmptyTexture.h"
#include "lumo/modifiers/TextureModifierFile.h"
#include "lumo/modifiers/TextureModifierModelImage.h"
#include "lumo/modifiers/TextureModifierRenderTarget.h"
#include "orka/patterns/Builder.h"

namespace PyreApp
{

struct CStartupBuilders
{
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffect3DShape> m_3DShape;                 // 1
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectDrawVisual> m_DrawVisual;           // 2
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectTiledTransition> m_TiledTransition; // 3
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectCamera> m_Camera;                   // 4
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectShader> m_Shader;                   // 5
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectDrawMesh> m_DrawMesh;               // 6
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectDrawGroup> m_DrawGroup;             // 7
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectBass> m_Bass;                       // 8
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectClearScreen> m_ClearScreen;         // 9
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectParticle> m_Particle;               // 10
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectFlicker> m_Flicker;                 // 11
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectParallax> m_Parallax;               // 12
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectMaze> m_Maze;                       // 13
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectMaterial> m_Material;
    Orka::Patterns::CBuilder<Lumo::IEffect, Lumo::CEffectShaderArt> m_ShaderArt;
    Orka::Patterns::CBuilder<Lumo::ITextureModifier, Lumo::CTextureModifierEmptyTexture>
        m_EmptyTexture;                                                                  // 14
    Orka::Patterns::CBuilder<Lumo::ITextureModifier, Lumo::CTextureModifierFile> m_File; // 15
    Orka::Patterns::CBuilder<Lumo::ITextureModifier, Lumo::CTextureModifierAntInvasion>
        m_AntInvasion; // 16
    Orka::Patterns::CBuilder<Lumo::ITextureModifier, Lumo::CTextureModifierRenderTarget>
        m_RenderTarget; // 17
    Orka::Patterns::CBuilder<Lumo::ITextureModifier, Lumo::CTextureModifierModelImage> m_ModelImage;
    Orka::Patterns::CBuilder<Lumo::IMeshModifier, Lumo::CMeshModifierQSX2Lumo> m_QSX2Lumo; // 18
    Orka::Patterns::CBuilder<Lumo::IMeshModifier, Lumo::CMeshModifierDeform> m_Deform;     // 19
    Orka::Patterns::CBuilder<Lumo::IMeshModifier, Lumo::CMeshModifierTwist> m_Twist;       // 20
    Orka::Patterns::CBuilder<Lumo::IMeshModifier, Lumo::CMeshModifierCacheVertices>
        m_CacheVertices;                                                             // 21
    Orka::Patterns::CBuilder<Lumo::IMeshModifier, Lumo::CMeshModifierModel> m_Model; // 22
    Orka::Patterns::CBuilder<Lumo::ILumoModifier, Lumo::CModifierOperate> m_Operate; // 23
};

// Constructs the builders (registering every type) for the program's lifetime.
inline CStartupBuilders RegisterBuilders()
{
    return {};
}

} // namespace PyreApp
