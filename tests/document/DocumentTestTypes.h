#pragma once
// Types the document tests create by registered name: an effect that records
// its hook calls, a mesh modifier and a texture modifier with parameters. Their
// builders, and those of the real camera, clear-screen and operate types, are
// registered for the whole test program (DocumentTestTypes.cpp).

#include "lumo/document/Effect.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/patterns/RegisteredName.h"

#include <string>
#include <vector>

namespace DocumentTest
{

using Vector = Orka::Math::TVector3<float>;

// Every hook call of every recording effect, as "name.Hook(arg)".
std::vector<std::string>& CallLog();

class CRecordingEffect : public Lumo::CEffect<CRecordingEffect>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CRecordingEffect");

    CRecordingEffect()
    {
        Add("speed", 1.0f);
        Add("count", 3);
        Add("on", true);
        Add<std::string>("file", "a.png");
        Add("pos", Vector{1.0f, 2.0f, 3.0f});
    }

    void Run(double t) override { Log("Run", t); }
    void PostRun(double time) override { Log("PostRun", time); }
    void OnStart() override { CallLog().push_back(m_Name + ".OnStart"); }
    void OnEnd() override { CallLog().push_back(m_Name + ".OnEnd"); }
    void OnCreate() override { m_CountAtCreate = GetValue<int>("count"); }

    // The value "count" had when OnCreate ran.
    int m_CountAtCreate = -1;

private:
    void Log(const char* hook, double value)
    {
        CallLog().push_back(m_Name + "." + hook + "(" + std::to_string(value) + ")");
    }
};

class CTestMeshModifier : public Lumo::CMeshModifier<CTestMeshModifier>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTestMeshModifier");

    CTestMeshModifier() { Add("noise", 1.0f); }

    Orka::Pyre::CMeshBuffer* Compute(Orka::Pyre::CMeshBuffer*) override
    {
        ++m_Computations;
        return &m_Output;
    }

    int m_Computations = 0;
};

// Shown in lists under another name than its registered one.
class CTestTextureModifier : public Lumo::CTextureModifier<CTestTextureModifier>
{
public:
    ORKA_REGISTERED_NAME("Lumo::CTestTextureModifier");

    CTestTextureModifier() { Add<std::string>("filename", "Invierno.jpg"); }

    std::string GetTypeName() const override { return "Test Texture"; }
    Orka::Pyre::CTexture* ApplyTexture(Orka::Pyre::CTexture* input) override { return input; }
};

} // namespace DocumentTest
