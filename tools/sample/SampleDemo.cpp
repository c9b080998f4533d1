/*
 * Fills the sample folder in one pass: MakeSampleDemo enters the target directory, writes the
 * texture images and scene files, has the effect, model and media writers add theirs, and finally
 * lets BuildDemo assemble and save the document. The file names are bare, so the steps depend on
 * that directory switch. BuildDemo has to run last because it imports files the earlier steps
 * wrote. A failing step returns false with its text in *error and ends the chain. Message box text
 * raised on the way is collected, and it turns an otherwise successful run into a failure.
 */
#include "tools/sample/SampleDemo.h"

#include "lumo/document/Curve.h"
#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/SceneImport.h"
#include "lumo/modifiers/LumoModifier.h"
#include "lumo/modifiers/MeshModifier.h"
#include "orka/math/Transform.h"
#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"
#include "orka/output/FrameWriter.h"
#include "orka/patterns/VariableDescription.h"
#include "orka/system/MessageBox.h"
#include "program/Builders.h"
#include "tools/sample/SampleEffects.h"
#include "tools/sample/SampleMedia.h"
#include "tools/sample/SampleModel.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <system_error>

namespace PyreSample
{
namespace
{

namespace fs = std::filesystem;
namespace Objects = Orka::Objects;
namespace Math = Orka::Math;
using Vector = Math::TVector3<float>;

constexpr double kTwoPi = 6.283185307179586;
constexpr int kSceneFrames = 300; // 10 s at 30 frames per second

// Some of these names also go into the document as they stand, as the import path or a filename
// parameter, so they have to remain relative to the demo's own folder.
constexpr const char* kSceneFile = "scene.qsx";
constexpr const char* kTwisterFile = "twister.qsx";
constexpr const char* kCheckerFile = "checker.png";
constexpr const char* kStripesFile = "stripes.png";
constexpr const char* kDemoFile = "demo.dem";

// Returns false whether or not the caller passed a place for the message, so a failing step can
// report and leave in one return statement.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// [SECTION] texture images

} // namespace

// Defined outside the unnamed namespace because the effect images are written through it too.
bool WriteImage(const fs::path& path, int size, const FTexel& texel, std::string* error)
{
    // Three bytes per texel, rows packed one after another without padding. With size 128, texel
    // (2, 1) starts at byte (1 * 128 + 2) * 3 = 390.
    std::vector<std::uint8_t> pixels(std::size_t(size) * std::size_t(size) * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            texel(x, y, &pixels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 3]);
    return Orka::Output::WritePng(path, std::uint32_t(size), std::uint32_t(size), 3, pixels.data(),
                                  error);
}

namespace
{

// Warm checks with a soft vignette on each square.
void CheckerTexel(int x, int y, std::uint8_t* rgb)
{
    // Squares of 16 texels: (20, 5) lies in square (1, 0), whose sum is odd, so it is dark. A
    // 128-texel image holds eight squares a side, an even number, so the pattern continues across
    // its edges when repeated.
    const bool dark = ((x / 16) + (y / 16)) % 2 != 0;
    const int dx = x % 16 - 8, dy = y % 16 - 8;
    const int shade = (dx * dx + dy * dy) / 4; // 0 .. 32
    // The darkest case is a dark square's corner, where shade is 32: 150 - 32 = 118, 70 - 32 = 38
    // and 40 - 16 = 24. A base colour below its largest shade would go negative and wrap round to
    // a bright value in the cast.
    rgb[0] = std::uint8_t((dark ? 150 : 240) - shade);
    rgb[1] = std::uint8_t((dark ? 70 : 200) - shade);
    rgb[2] = std::uint8_t((dark ? 40 : 120) - shade / 2);
}

// Diagonal blue and white stripes.
void StripesTexel(int x, int y, std::uint8_t* rgb)
{
    // The pattern repeats every 32 texels along x and y, which divides 128, so the image tiles
    // without a seam.
    const int band = (x + y) % 32;
    const bool blue = band < 16;
    // The first two texels of each stripe form an edge, lighter on blue and darker on white. Texel
    // (10, 7) gives band 17: white, edge, so 195, 200, 210.
    const int edge = band % 16 < 2 ? 40 : 0;
    rgb[0] = std::uint8_t(blue ? 40 + edge : 235 - edge);
    rgb[1] = std::uint8_t(blue ? 90 + edge : 240 - edge);
    rgb[2] = std::uint8_t(blue ? 200 : 250 - edge);
}

// [SECTION] scene files

float Wave(double t, double period, double amplitude)
{
    // Starts at 0 and swings between -amplitude and +amplitude: Wave(1.25, 5.0, 0.3) is a quarter
    // period in and gives 0.3. The periods used below, 2.5 and 5, fit a whole number of times into
    // the 10 s animation, so these motions end where they began.
    return float(std::sin(t * kTwoPi / period) * amplitude);
}

// Four animated models under an orbiting camera. The floor and the ring
// share the checker texture, the pillar and the cube the stripes, so the
// import makes two shader effects.
bool WriteMainScene(std::string* error)
{
    // Each model is given its mesh and animation before the next AddModel call, so no reference is
    // used after the model list has grown again.
    Objects::CScene scene;

    Objects::CModel& floor = Objects::AddModel(scene, "floor", kCheckerFile);
    Objects::AddBox(*floor.m_Mesh, 14.0f, 0.3f, 14.0f);
    Objects::SetNodeAnimation(floor, kSceneFrames,
                              [](double) { return Math::MatrixTranslation(0.0f, -1.6f, 0.0f); });

    Objects::CModel& ring = Objects::AddModel(scene, "ring", kCheckerFile);
    Objects::AddTorus(*ring.m_Mesh, 1.6f, 0.4f, 32, 12);
    Objects::SetNodeAnimation(ring, kSceneFrames,
                              [](double t)
                              {
                                  // The quarter turn stands the ring up, since AddTorus lays it
                                  // around the y axis. Spin and bob share a 5 s period, and the
                                  // height runs from 0.5 to 1.1. Matrix products do not commute,
                                  // so the factors must keep their order.
                                  return Math::MatrixRotationX(float(kTwoPi / 4.0)) *
                                         Math::MatrixRotationY(float(t * kTwoPi / 5.0)) *
                                         Math::MatrixTranslation(0.0f, 0.8f + Wave(t, 5.0, 0.3),
                                                                 0.0f);
                              });

    Objects::CModel& pillar = Objects::AddModel(scene, "pillar", kStripesFile);
    Objects::AddCylinder(*pillar.m_Mesh, 0.45f, 3.0f, 24);
    Objects::SetNodeAnimation(pillar, kSceneFrames,
                              [](double t)
                              {
                                  // The minus sign sends the pillar round against the camera,
                                  // which takes the same 10 s for a turn. It starts at (3.5, 0, 0)
                                  // and is at (0, 0, -3.5) after 2.5 s.
                                  const double a = -t * kTwoPi / 10.0;
                                  return Math::MatrixTranslation(float(3.5 * std::cos(a)), 0.0f,
                                                                 float(3.5 * std::sin(a)));
                              });

    Objects::CModel& cube = Objects::AddModel(scene, "cube", kStripesFile);
    Objects::AddBox(*cube.m_Mesh, 1.2f, 1.2f, 1.2f);
    Objects::SetNodeAnimation(
        cube, kSceneFrames,
        [](double t)
        {
            // The pillar's orbit shifted by half a turn: the cube starts at x = -3.5 and stays
            // opposite the pillar, 7 units away horizontally.
            const double a = -t * kTwoPi / 10.0 + kTwoPi / 2.0;
            return Math::MatrixRotationYawPitchRoll(float(t * 1.1), float(t * 0.7), 0.0f) *
                   Math::MatrixTranslation(float(3.5 * std::cos(a)), 0.2f + Wave(t, 2.5, 0.4),
                                           float(3.5 * std::sin(a)));
        });

    Objects::SCameraPath camera;
    camera.eye = [](double t)
    {
        // Radius 9 keeps the camera well outside the 3.5 orbit of pillar and cube, while its
        // height moves between 2 and 4.
        const double a = t * kTwoPi / 10.0;
        return Vector{float(9.0 * std::cos(a)), 3.0f + Wave(t, 5.0, 1.0), float(9.0 * std::sin(a))};
    };
    camera.at = [](double) { return Vector{0.0f, 0.3f, 0.0f}; };
    // One pass over the finished meshes, so a model added above needs no call of its own.
    for (auto& model : *scene.m_Models)
        Objects::ExpandToTriangleList(*model.m_Mesh);
    Objects::SetCameraAnimation(scene, kSceneFrames, camera);
    return Objects::WriteSceneFile(kSceneFile, scene, error);
}

// The source of the twisted mesh: one torus lying around the y axis, finely
// divided so that the twist bends it smoothly. No animation of its own.
bool WriteTwisterScene(std::string* error)
{
    Objects::CScene scene;
    Objects::CModel& torus = Objects::AddModel(scene, "torus");
    Objects::AddTorus(*torus.m_Mesh, 2.0f, 0.55f, 64, 20);
    Objects::ExpandToTriangleList(*torus.m_Mesh);
    return Objects::WriteSceneFile(kTwisterFile, scene, error);
}

// [SECTION] the demo document

void Bind(Orka::Patterns::CParametrizable& object, const std::string& parameter,
          const std::string& reference)
{
    // A parameter name the object does not have is passed over without a message, so the spelling
    // at each call matters.
    if (auto* variable = object.FindVariable(parameter))
        variable->SetFromText(reference);
}

// Returns at the first failed step. Saving comes last, so a partly built document is not written
// out.
bool BuildDemo(std::string* error)
{
    using namespace Lumo;
    CDocument document;
    CGroup* main = document.FindGroup(kMainGroupName);
    if (!main)
        return Fail(error, "the new document has no group main");
    main->m_Length = kDemoLength;

    // First half: the imported scene, played by a group-drawing effect.
    ImportScene(document, kSceneFile);
    // The import is judged by its effect: a group named after the scene file must now exist.
    const std::string sceneGroup = SceneImportBaseName(kSceneFile);
    if (!document.FindGroup(sceneGroup))
        return Fail(error, "importing " + std::string(kSceneFile) + " failed");
    // The engine's lit shading tints by a red diffuse colour: show the scene's
    // textures as they are.
    for (IEffect* effect : document.FindGroup(sceneGroup)->m_Effects)
        if (effect->GetTypeName() == "Lumo::CEffectShader")
            effect->SetValue<std::string>("Technique", "Textured");
    IEffect* scene =
        document.CreateEffect("Lumo::CEffectDrawGroup", "scene", "main", 0.0, kSceneEnd, 1);
    if (!scene)
        return Fail(error, "cannot create the group-drawing effect");
    // This is the imported group's name, which ties the effect to the scene; the effect's own name
    // plays no part in it.
    scene->SetValue<std::string>("group_id", sceneGroup);

    // The cut: a few frames of random colours behind the next part.
    if (!document.CreateEffect("Lumo::CEffectClearScreen", "flash", "main", kFlashStart, kFlashEnd,
                               0))
        return Fail(error, "cannot create the flash");

    // Second half: a torus twisted and shimmering, steered by curves and
    // operate modifiers, shaded with stripes and then with the grown texture.
    CTexture* grown = document.CreateTexture("grown");
    if (!grown || !document.AddTextureModifier("grown", "Lumo::CTextureModifierEmptyTexture") ||
        !document.AddTextureModifier("grown", "Lumo::CTextureModifierAntInvasion"))
        return Fail(error, "cannot make the grown texture");

    CCurve* path = document.CreateCurve("path");
    CCurve* wobble = document.CreateCurve("wobble");
    if (!path || !wobble)
        return Fail(error, "cannot create the curves");
    // The keys carry no times of their own; the span is set here, 10 to 55 s for both curves. The
    // twisted mesh is drawn during the first 10 of those 45 seconds.
    path->m_Start = kSceneEnd;
    path->m_End = kDemoLength;
    path->m_Scale = 0.6f;
    // Naming std::pair in the first entry fixes the list's element type; the plain brace pairs
    // after it could not be deduced by themselves.
    for (const auto& [x, y] : {std::pair{0.5f, 0.5f},
                               {0.75f, 0.35f},
                               {0.5f, 0.2f},
                               {0.25f, 0.35f},
                               {0.5f, 0.5f},
                               {0.5f, 0.5f}})
        path->AddKey(x, y);
    wobble->m_Start = kSceneEnd;
    wobble->m_End = kDemoLength;
    wobble->m_Scale = 1.2f;
    // Just x varies, because .wobble.x is what the twist and the roll below are bound to.
    for (const auto& [x, y] : {std::pair{0.5f, 0.5f},
                               {0.95f, 0.5f},
                               {0.3f, 0.5f},
                               {0.8f, 0.5f},
                               {0.1f, 0.5f},
                               {0.5f, 0.5f},
                               {0.5f, 0.5f}})
        wobble->AddKey(x, y);

    // References such as .clock.mul begin with the name given at creation, so renaming an operator
    // or a curve means changing the texts bound to it as well.
    ILumoModifier* clock = document.CreateOperateModifier("Lumo::CModifierOperate", "clock");
    ILumoModifier* spin = document.CreateOperateModifier("Lumo::CModifierOperate", "spin");
    if (!clock || !spin)
        return Fail(error, "cannot create the operate modifiers");
    Bind(*clock, "fop1", ".clock.time"); // mul = 0.8 x demo time
    clock->SetValue("fop2", 0.8f);
    // At 15 s of demo time this reads 0.8 * 15 = 12.
    Bind(*spin, "fop1", ".clock.mul"); // yaw
    spin->SetValue("fop2", 0.35f);     // pitch
    Bind(*spin, "fop3", ".wobble.x");  // roll

    if (!document.CreateMesh("twister"))
        return Fail(error, "cannot create the twisted mesh");
    IMeshModifier* source = document.AddMeshModifier("twister", "Lumo::CMeshModifierQSX2Lumo");
    IMeshModifier* twist = document.AddMeshModifier("twister", "Lumo::CMeshModifierTwist");
    IMeshModifier* deform = document.AddMeshModifier("twister", "Lumo::CMeshModifierDeform");
    if (!source || !twist || !deform)
        return Fail(error, "cannot build the twisted mesh's modifiers");
    source->SetValue<std::string>("filename", kTwisterFile);
    // Has to match the model name that WriteTwisterScene gives its torus.
    source->SetValue<std::string>("object", "torus");
    twist->SetValue("anglespeed", 0.3f);
    twist->SetValue("speed", 1.5f);
    twist->SetValue("size", 4.0f);
    Bind(*twist, "multiplier", ".wobble.x");
    deform->SetValue("noise", 0.04f);

    IEffect* camera =
        document.CreateEffect("Lumo::CEffectCamera", "camera", "main", kSceneEnd, kTwisterEnd, 0);
    // Striped first, so that the twist reads well; then the grown texture.
    IEffect* stripes =
        document.CreateEffect("Lumo::CEffectShader", "stripes", "main", kSceneEnd, kGrowStart, 1);
    // Starts exactly where the stripes end, at 15 s, so one of the two shaders covers the mesh for
    // its whole run.
    IEffect* shader =
        document.CreateEffect("Lumo::CEffectShader", "shade", "main", kGrowStart, kTwisterEnd, 1);
    IEffect* draw = document.CreateEffect("Lumo::CEffectDrawMesh", "twister", "main", kSceneEnd,
                                          kTwisterEnd, 2);
    if (!camera || !stripes || !shader || !draw)
        return Fail(error, "cannot create the effects of the second half");
    camera->SetValue("Position", Vector{0.0f, 2.0f, kTwisterCameraZ});
    camera->SetValue("LookAt", Vector{0.0f, 0.0f, 0.0f});
    // The texture the import made for stripes.png.
    if (!document.FindRegisteredTexture("Tstripes"))
        return Fail(error, "the import made no texture Tstripes");
    stripes->SetValue<std::string>("texture", "Tstripes");
    stripes->SetValue<std::string>("Technique", "Textured");
    // Unlike Tstripes, which the import named, this texture goes by the very name passed to
    // CreateTexture.
    shader->SetValue<std::string>("texture", "grown");
    shader->SetValue<std::string>("Technique", "Textured");
    draw->SetValue<std::string>("mesh_id", "twister");
    draw->SetValue("parametric_position", 1);
    Bind(*draw, "position", ".path.v");
    // Hands over spin's three operands as one vector, which is why they were filled in the order
    // yaw, pitch, roll.
    Bind(*draw, "yawpitchroll", ".spin.MakeVector");

    // Must follow the scene import: AddEffectSections looks up Tchecker and Tstripes among the
    // registered textures. It fills in *error itself, so a plain false is returned here to keep
    // its message.
    if (!AddMusicAndVideo(document, error) || !AddEffectSections(document, error) ||
        !AddModelSection(document, error))
        return false;

    if (!document.SaveDemo(kDemoFile))
        return Fail(error, "cannot write " + std::string(kDemoFile));
    return true;
}

// Restores the working directory when it goes out of scope.
class CWorkingDirectory
{
public:
    // The old path is read in the initializer, before the body switches away from it; if that read
    // fails, no switch is tried. The working directory belongs to the whole process, so relative
    // paths used elsewhere meanwhile resolve against the new one too.
    explicit CWorkingDirectory(const fs::path& directory, std::error_code& ec)
        : m_Previous(fs::current_path(ec))
    {
        if (!ec)
            fs::current_path(directory, ec);
        // True when both calls succeeded, so the destructor goes back just when there was a switch
        // and a known path to return to.
        m_Changed = !ec;
    }
    ~CWorkingDirectory()
    {
        // The error_code overload reports failure without throwing a filesystem error, which must
        // not escape a destructor.
        std::error_code ignored;
        if (m_Changed)
            fs::current_path(m_Previous, ignored);
    }
    // A copy would restore the directory a second time, at whatever moment it was destroyed.
    CWorkingDirectory(const CWorkingDirectory&) = delete;
    CWorkingDirectory& operator=(const CWorkingDirectory&) = delete;

private:
    fs::path m_Previous;
    bool m_Changed = false;
};

} // namespace

// Follows the order of the write chain in MakeSampleDemo, so a file added there belongs here too.
// Media files are not included; MediaSampleFiles lists those.
std::vector<std::string> SampleDemoFiles()
{
    std::vector<std::string> files = {kCheckerFile, kStripesFile, kSceneFile, kTwisterFile};
    for (const std::string& file : EffectSampleFiles())
        files.push_back(file);
    for (const std::string& file : ModelSampleFiles())
        files.push_back(file);
    files.push_back(kDemoFile);
    return files;
}

bool MakeSampleDemo(const fs::path& directory, std::string* error)
{
    std::error_code ec;
    // An existing directory is no error, though the call then returns false; hence the test of ec
    // rather than of the result.
    fs::create_directories(directory, ec);
    if (ec)
        return Fail(error, "cannot make " + directory.string() + ": " + ec.message());
    // Declared ahead of the other helpers, so it is destroyed after them and every later return
    // restores the directory.
    CWorkingDirectory inside(directory, ec);
    if (ec)
        return Fail(error, "cannot enter " + directory.string() + ": " + ec.message());

    // Every creatable type, as when the player starts; only for this build.
    const PyreApp::CStartupBuilders builders{};
    // The document's refusals would otherwise pop up as dialogs; a failed step
    // is reported through the result.
    std::string messages;
    // The handler holds a reference to the local string, so the previous handler must be back
    // before this function returns. That is why the result is kept in ok and nothing returns in
    // between.
    Orka::MessageBoxHandler previous = Orka::SetMessageBoxHandler(
        [&messages](std::string_view caption, std::string_view text)
        { messages.append(caption).append(": ").append(text).append("\n"); });
    const bool ok = WriteImage(kCheckerFile, 128, CheckerTexel, error) &&
                    WriteImage(kStripesFile, 128, StripesTexel, error) && WriteMainScene(error) &&
                    WriteTwisterScene(error) && WriteEffectFiles(error) && WriteModelFiles(error) &&
                    WriteMediaFiles(error) && BuildDemo(error);
    Orka::SetMessageBoxHandler(std::move(previous));
    // Files already written, demo.dem among them, stay on disk even though the result is false.
    if (ok && !messages.empty())
        return Fail(error, "the document refused a step:\n" + messages);
    // Appends rather than replaces, so the failed step's own message stays first and the collected
    // texts follow it.
    if (!ok && error && !messages.empty())
        *error += "\n" + messages;
    return ok;
}

} // namespace PyreSample
