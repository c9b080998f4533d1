#include "tools/sample/SampleEffects.h"

#include "lumo/document/Document.h"
#include "lumo/document/TimedCurve.h"
#include "lumo/modifiers/MeshModifier.h"
#include "orka/math/Vector3.h"
#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"
#include "tools/sample/SampleDemo.h"
#include "tools/sample/SampleMedia.h"

#include <array>
#include <cstdint>

namespace PyreSample
{
namespace
{

namespace Objects = Orka::Objects;
using Vector = Orka::Math::TVector3<float>;

constexpr const char* kTitleFile = "title.png";
constexpr const char* kSkylineFile = "skyline.png";
constexpr const char* kBlocksFile = "blocks.qsx";

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// [SECTION] images

// "PYRE" in 5 x 7 cells, one row of bits per line, leftmost cell in bit 4.
constexpr std::array<std::array<std::uint8_t, 7>, 4> kGlyphs = {{
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}, // Y
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // R
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
}};

// The title is drawn about 2.7 times wider than tall, so the letters are
// drawn narrow: cells 9 texels wide and 25 high, letters 12 texels apart.
void TitleTexel(int x, int y, std::uint8_t* rgb)
{
    constexpr int kCellW = 9, kCellH = 25, kLeft = 20, kTop = 40, kAdvance = 5 * kCellW + 12;
    const int letter = (x - kLeft) / kAdvance;
    const int column = (x - kLeft) % kAdvance / kCellW;
    const int row = (y - kTop) / kCellH;
    const bool lit = x >= kLeft && y >= kTop && letter < 4 && column < 5 && row < 7 &&
                     (kGlyphs[std::size_t(letter)][std::size_t(row)] >> (4 - column) & 1) != 0;
    if (lit)
    {
        // Warm letters, lighter towards the top of each cell.
        const int shade = (y - kTop) % kCellH * 3;
        rgb[0] = 255;
        rgb[1] = std::uint8_t(200 - shade);
        rgb[2] = std::uint8_t(90 - shade);
        return;
    }
    // Nearly black, so that the title adds little but its letters.
    rgb[0] = std::uint8_t(10 + y / 16);
    rgb[1] = 4;
    rgb[2] = std::uint8_t(18 + y / 12);
}

// A height for each 16-texel block, the same every run.
int BuildingHeight(int block)
{
    const unsigned h = unsigned(block) * 2654435761u;
    return 60 + int(h >> 24) % 110;
}

// An evening sky over city blocks; it repeats seamlessly from left to right.
void SkylineTexel(int x, int y, std::uint8_t* rgb)
{
    const int top = 256 - BuildingHeight(x / 16);
    const bool edge = x % 16 == 0;
    if (y >= top && !edge)
    {
        const bool window = (x % 4 == 2) && (y % 6 == 3) && ((x * 7 + y * 3) % 5 != 0);
        rgb[0] = window ? 255 : 24;
        rgb[1] = window ? 210 : 20;
        rgb[2] = window ? 120 : 40;
        return;
    }
    // Deep blue at the top to orange at the horizon.
    rgb[0] = std::uint8_t(30 + y * 200 / 256);
    rgb[1] = std::uint8_t(40 + y * 80 / 256);
    rgb[2] = std::uint8_t(120 - y * 80 / 256);
}

// [SECTION] meshes

// The boxes the particles and the maze draw: a small spark, a floor tile and
// a wall block, each centred on the origin.
bool WriteBlocksScene(std::string* error)
{
    Objects::CScene scene;
    struct SBox
    {
        const char* name;
        float x, y, z;
    };
    for (const SBox& box : {SBox{"spark", 0.3f, 0.3f, 0.3f}, SBox{"tile", 0.95f, 0.2f, 0.95f},
                            SBox{"block", 1.0f, 1.0f, 1.0f}})
    {
        Objects::CModel& model = Objects::AddModel(scene, box.name);
        Objects::AddBox(*model.m_Mesh, box.x, box.y, box.z);
        Objects::ExpandToTriangleList(*model.m_Mesh);
    }
    return Objects::WriteSceneFile(kBlocksFile, scene, error);
}

bool AddSceneMesh(Lumo::CDocument& document, const std::string& name)
{
    if (!document.CreateMesh(name))
        return false;
    Lumo::IMeshModifier* source = document.AddMeshModifier(name, "Lumo::CMeshModifierQSX2Lumo");
    if (!source)
        return false;
    source->SetValue<std::string>("filename", kBlocksFile);
    source->SetValue<std::string>("object", name);
    return true;
}

// [SECTION] sections

// A camera and a textured shader for the 3D sections.
bool AddView(Lumo::CDocument& document, const std::string& name, double start, double end,
             const Vector& position, const Vector& lookAt, const std::string& texture)
{
    Lumo::IEffect* camera =
        document.CreateEffect("Lumo::CEffectCamera", name + "Camera", "main", start, end, 0);
    Lumo::IEffect* shader =
        document.CreateEffect("Lumo::CEffectShader", name + "Shade", "main", start, end, 1);
    if (!camera || !shader)
        return false;
    camera->SetValue("Position", position);
    camera->SetValue("LookAt", lookAt);
    shader->SetValue<std::string>("texture", texture);
    shader->SetValue<std::string>("Technique", "Textured");
    return true;
}

bool AddTitleAndParallax(Lumo::CDocument& document)
{
    // The twisted mesh's shader stays set in the engine until another shader
    // effect changes it; the image sections draw with the built-in pipeline.
    Lumo::IEffect* plain = document.CreateEffect("Lumo::CEffectShader", "plain", "main",
                                                 kTitleStart, kParticlesStart, 0);
    Lumo::IEffect* skyline = document.CreateEffect("Lumo::CEffectParallax", "skyline", "main",
                                                   kTitleStart, kFlickerStart, 1);
    if (!plain || !skyline)
        return false;
    plain->SetValue("FixedPipeline", true);
    skyline->SetValue<std::string>("textureID", "Tskyline");
    skyline->SetValue("speed", -0.15f); // drifting left
    // Faded in over 2 s, then out over 3 s; the title adds to the skyline.
    struct SFade
    {
        const char* name;
        double start, end;
        float duration;
        bool in;
    };
    for (const SFade& fade : {SFade{"titleIn", kTitleStart, kTitleFadeOut, 2.0f, true},
                              SFade{"titleOut", kTitleFadeOut, kParallaxStart, 3.0f, false}})
    {
        Lumo::IEffect* title = document.CreateEffect("Lumo::CEffectDrawVisual", fade.name, "main",
                                                     fade.start, fade.end, 2);
        if (!title)
            return false;
        title->SetValue<std::string>("texture", "Ttitle");
        title->SetValue("x1", 0.1f);
        title->SetValue("x2", 0.9f);
        title->SetValue("y1", 0.3f);
        title->SetValue("y2", 0.7f);
        title->SetValue("dofade", true);
        title->SetValue("isin", fade.in);
        title->SetValue("endfade", fade.duration);
    }
    return true;
}

bool AddFlickerAndTiles(Lumo::CDocument& document)
{
    Lumo::IEffect* flicker = document.CreateEffect("Lumo::CEffectFlicker", "flicker", "main",
                                                   kFlickerStart, kTilesStart, 1);
    Lumo::IEffect* source = document.CreateEffect("Lumo::CEffectDrawVisual", "tileSource", "main",
                                                  kTilesStart, kParticlesStart, 1);
    Lumo::IEffect* tiles = document.CreateEffect("Lumo::CEffectTiledTransition", "tiles", "main",
                                                 kTilesStart, kParticlesStart, 2);
    if (!flicker || !source || !tiles)
        return false;
    flicker->SetValue<std::string>("textureA", "Tskyline");
    flicker->SetValue<std::string>("textureB", "Tchecker");
    flicker->SetValue<std::string>("textureC", "Tstripes");
    flicker->SetValue("textures", 3);
    flicker->SetValue("changetime", 0.15f);
    // The title, once over the whole screen; the transition repeats it in
    // each quarter on top.
    source->SetValue<std::string>("texture", "Ttitle");
    return true;
}

bool AddParticlesAndMaze(Lumo::CDocument& document)
{
    if (!AddSceneMesh(document, "spark") || !AddSceneMesh(document, "tile") ||
        !AddSceneMesh(document, "block"))
        return false;
    if (!AddView(document, "helix", kParticlesStart, kMazeStart, {0.0f, 1.5f, -10.0f},
                 {0.0f, 0.0f, 0.0f}, "Tskyline") ||
        !AddView(document, "maze", kMazeStart, kEffectsEnd, {0.0f, 14.0f, -17.0f},
                 {0.0f, -1.0f, 0.0f}, "Tchecker"))
        return false;
    Lumo::IEffect* particles = document.CreateEffect("Lumo::CEffectParticle", "sparks", "main",
                                                     kParticlesStart, kMazeStart, 2);
    Lumo::IEffect* maze =
        document.CreateEffect("Lumo::CEffectMaze", "maze", "main", kMazeStart, kEffectsEnd, 2);
    if (!particles || !maze)
        return false;
    particles->SetValue("type", 1);
    particles->SetValue<std::string>("mesh_id", "spark");
    particles->SetValue("laps", 12.0f);
    particles->SetValue("size", 7.0f);
    particles->SetValue("excentricity", 0.25f);
    particles->SetValue("cycle", 1.5f);
    // The helix breathes on the beat: a timed-key curve, in beats of the
    // demo's 120 BPM, widens it on every beat and eases it back within half
    // a beat.
    Lumo::STempo tempo;
    tempo.bpm = static_cast<float>(60.0 / kBeatSeconds);
    Lumo::CTimedCurve* kick = document.CreateTimedCurve("kick");
    if (!document.SetTempo(tempo) || kick == nullptr)
        return false;
    const int firstBeat = static_cast<int>(Lumo::SecondsToBeats(tempo, kParticlesStart));
    const int lastBeat = static_cast<int>(Lumo::SecondsToBeats(tempo, kMazeStart));
    for (int beat = firstBeat; beat < lastBeat; ++beat)
    {
        kick->AddKey({double(beat), {2.6f, 0.0f, 0.0f}, Lumo::ETimedKind::Smooth});
        kick->AddKey({beat + 0.5, {2.2f, 0.0f, 0.0f}, Lumo::ETimedKind::Step});
    }
    if (auto* radius = particles->FindVariable("radius"))
        radius->SetFromText(".kick.x");
    maze->SetValue<std::string>("meshID", "tile");
    maze->SetValue<std::string>("meshID2", "block");
    maze->SetValue<std::string>("textureID1", "Tchecker");
    maze->SetValue<std::string>("textureID2", "Tstripes");
    return true;
}

} // namespace

std::vector<std::string> EffectSampleFiles()
{
    return {kTitleFile, kSkylineFile, kBlocksFile};
}

bool WriteEffectFiles(std::string* error)
{
    return WriteImage(kTitleFile, 256, TitleTexel, error) &&
           WriteImage(kSkylineFile, 256, SkylineTexel, error) && WriteBlocksScene(error);
}

bool AddEffectSections(Lumo::CDocument& document, std::string* error)
{
    if (!document.ImportTexture(kTitleFile) || !document.ImportTexture(kSkylineFile))
        return Fail(error, "cannot import the title and skyline images");
    for (const char* name : {"Ttitle", "Tskyline", "Tchecker", "Tstripes"})
        if (!document.FindRegisteredTexture(name))
            return Fail(error, std::string("the sample has no texture ") + name);
    if (!AddTitleAndParallax(document))
        return Fail(error, "cannot create the title and parallax sections");
    if (!AddFlickerAndTiles(document))
        return Fail(error, "cannot create the flicker and tiled sections");
    if (!AddParticlesAndMaze(document))
        return Fail(error, "cannot create the particle and maze sections");
    return true;
}

} // namespace PyreSample
