// The effect types the player registers at start-up: their order in the
// factory, the parameters of the newer types, and a demo file holding one
// effect of each type that loads and saves back byte for byte.

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "orka/objects/Archive.h"
#include "orka/patterns/Builder.h"
#include "orka/patterns/Parametrizable.h"
#include "program/Builders.h"
#include "tests/support/Capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;

namespace
{

// Order matters here: the factory test compares this list element by element with the registered
// names, and a type's index also picks its name, times and layer in the round trip.
const std::vector<std::string> kEffectTypes = {
    "Lumo::CEffect3DShape",   "Lumo::CEffectDrawVisual", "Lumo::CEffectTiledTransition",
    "Lumo::CEffectCamera",    "Lumo::CEffectShader",     "Lumo::CEffectDrawMesh",
    "Lumo::CEffectDrawGroup", "Lumo::CEffectBass",       "Lumo::CEffectClearScreen",
    "Lumo::CEffectParticle",  "Lumo::CEffectFlicker",    "Lumo::CEffectParallax",
    "Lumo::CEffectMaze"};
// The types added after the 13, in their order.
const std::vector<std::string> kNewerEffectTypes = {"Lumo::CEffectMaterial",
                                                    "Lumo::CEffectShaderArt"};

// The effect types of the last builders registered: `count` of them.
std::vector<std::string> LastRegistered(std::size_t count)
{
    const std::vector<std::string> all = Orka::Patterns::IBuilder<IEffect>::GetRegisteredNames();
    // Clamping to the list's size keeps the start iterator from passing the beginning when fewer
    // builders are registered, so the caller sees a short list and a failed comparison. With 20
    // names and a count of 15, entries 5 to 19 are returned.
    return {all.end() - std::ptrdiff_t(std::min(count, all.size())), all.end()};
}

// "kind name=value" for every parameter, kind by kind in the fixed order.
std::string Describe(Orka::Patterns::CParametrizable& object)
{
    std::string out;
    auto add = [&out](const char* kind, const auto& variables)
    {
        for (const auto& v : variables)
            out += std::string(kind) + " " + v.GetName() + "=" + v.GetText() + "\n";
    };
    // The text is grouped by kind, whatever order an effect registered its parameters in across
    // kinds. An empty list adds nothing, and a parameter of another type, such as a vector, does
    // not show.
    add("float", object.GetVariables<float>());
    add("int", object.GetVariables<int>());
    add("bool", object.GetVariables<bool>());
    add("string", object.GetVariables<std::string>());
    return out;
}

std::string Save(const CDocument& document)
{
    std::string bytes;
    Orka::Objects::CArchiveWriter out(bytes);
    // A failed write is recorded and the caller still gets whatever bytes there are; the ASSERT
    // form cannot be used in a function that returns a value.
    EXPECT_TRUE(document.WriteDemo(out));
    return bytes;
}

// One effect of each type in "main", each with a value that is not its
// default, saved, loaded into a new document and saved again.
void ExpectByteExactRoundTrip(const std::vector<std::string>& types)
{
    PyreTest::CDebugCapture quiet;
    PyreTest::CMessageCapture messages;
    CDocument doc;
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        // Index 9 gives "e9" from 4.5 to 13 on layer 1: the layers wrap after 7, and the end stays
        // later than the start for every index.
        IEffect* effect = doc.CreateEffect(types[i], "e" + std::to_string(i), "main",
                                           double(i) * 0.5, double(i) + 4.0, int(i % 8));
        ASSERT_NE(effect, nullptr) << types[i];
        // A value lost in loading would fall back to its default and change the second save. 0.375
        // is exact in binary, so rounding cannot cause a difference. Types without floats or
        // strings, such as the tiled transition, keep their defaults.
        if (!effect->GetVariables<float>().empty())
            effect->GetVariables<float>().front().m_Value = 0.375f;
        if (!effect->GetVariables<std::string>().empty())
            effect->GetVariables<std::string>().back().m_Value = "name" + std::to_string(i);
    }
    const std::string bytes = Save(doc);

    CDocument loaded;
    ASSERT_EQ(loaded.LoadDemo(bytes.data(), bytes.size()), ELoadResult::Complete);
    const CGroup* main = loaded.FindGroup("main");
    ASSERT_NE(main, nullptr);
    // The sizes must match before the loop below indexes both lists.
    ASSERT_EQ(main->m_Effects.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(main->m_Effects[i]->m_TypeName, types[i]);
    EXPECT_EQ(Save(loaded), bytes);
    EXPECT_TRUE(messages.Messages().empty());
}

} // namespace

TEST(EffectTypes, ParametersInRegistrationOrderWithTheirDefaults)
{
    PyreTest::CDebugCapture quiet;
    // The builders register the effect types, so they must exist before the first CreateEffect.
    const PyreApp::CStartupBuilders builders{};
    CDocument doc;
    struct Case
    {
        const char* type;
        const char* parameters;
    };
    // Each text follows the order of Describe, so the flicker's int "textures" stands between its
    // floats and its strings.
    const Case cases[] = {
        {"Lumo::CEffectDrawVisual",
         "float x1=0\nfloat y1=0\nfloat x2=1\nfloat y2=1\nfloat startfade=0\nfloat endfade=1\n"
         "bool dofade=0\nbool isin=0\nstring texture=0\n"},
        {"Lumo::CEffectFlicker",
         "float xa1=0.1\nfloat ya1=0.1\nfloat xa2=0.9\nfloat ya2=0.9\nfloat xb1=-0.1\n"
         "float yb1=-0.1\nfloat xb2=1.1\nfloat yb2=1.1\nfloat changetime=0.1\nint "
         "textures=2\nstring textureA=null\n"
         "string textureB=null\nstring textureC=null\nstring textureD=null\n"},
        {"Lumo::CEffectParallax", "float speed=1\nstring textureID=null\n"},
        {"Lumo::CEffectTiledTransition", ""},
        {"Lumo::CEffectParticle",
         "float size=5\nfloat laps=5\nfloat radius=1\nfloat excentricity=0.1\nfloat cycle=1\n"
         "int type=2\nint particles=200\nstring mesh_id=QSX_fenna_sting\n"},
        {"Lumo::CEffectMaze", "string meshID=QSX_box_box01\nstring meshID2=QSX_box_box01\n"
                              "string textureID1=null\nstring textureID2=null\n"},
        {"Lumo::CEffectShaderArt", "int blend=0\nstring source=\nstring channel0=\n"
                                   "string channel1=\nstring channel2=\nstring channel3=\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        IEffect* effect = doc.CreateEffect(c.type, c.type, "main", 0, 1, 0);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->m_TypeName, c.type);
        EXPECT_EQ(Describe(*effect), c.parameters);
    }
}

TEST(EffectTypes, FactoryHoldsTheThirteenEffectTypesThenTheNewerOnesAndTheyRoundTrip)
{
    const PyreApp::CStartupBuilders builders{};
    std::vector<std::string> all = kEffectTypes;
    all.insert(all.end(), kNewerEffectTypes.begin(), kNewerEffectTypes.end());
    // 13 + 2 names are compared with the tail of the registry, so another effect builder
    // registered after these would shift the tail and fail the test.
    EXPECT_EQ(LastRegistered(all.size()), all);
    ExpectByteExactRoundTrip(all);
}
