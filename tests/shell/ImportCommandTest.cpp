// --import run as a user would: the real player adds models to the demo file
// of the folder given with -C and saves it; a file that cannot be imported
// gives one line "file: reason", a non-zero exit and the demo file unchanged.

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/TimedCurve.h"
#include "orka/models/GltfBuilder.h"
#include "orka/output/FrameWriter.h"
#include "program/Builders.h"
#include "tests/support/OutputReadBack.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the player to its end; its exit code, standard error into errors.
int RunPlayer(const std::vector<std::string>& arguments, const fs::path& errors)
{
    std::vector<std::string> copies = arguments;
    std::string player = PYRE_PLAYER_PATH;
    std::vector<char*> argv{player.data()};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteTriangle(const fs::path& path)
{
    Orka::Models::CGltfBuilder b;
    Orka::Models::CGltfBuilder::TPrimitive p;
    p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
    b.SetScene({b.AddNode({.name = "tri", .mesh = b.AddMesh("", {p})})});
    ASSERT_TRUE(b.WriteGltf(path, path.stem().string() + ".bin"));
}

} // namespace

TEST(ImportCommand, ImportsIntoTheFoldersDemoOrLeavesItUnchanged)
{
    PyreTest::CTempDir dir("pyre-import");
    const fs::path errors = dir / "errors.txt";
    WriteTriangle(dir / "one.gltf");
    WriteTriangle(dir / "two.gltf");
    std::ofstream(dir / "three.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

    // No demo yet: a new one is made with the import.
    ASSERT_EQ(RunPlayer({"-C", dir.Path().string(), "--import", "one.gltf"}, errors), 0)
        << ReadBytes(errors);
    EXPECT_EQ(ReadBytes(errors), "");
    // Then more imports are added to it.
    ASSERT_EQ(
        RunPlayer({"-C", dir.Path().string(), "--import", "two.gltf", "--import", "three.obj"},
                  errors),
        0)
        << ReadBytes(errors);
    {
        const PyreApp::CStartupBuilders builders{};
        PyreTest::CInDirectory in(dir.Path());
        Lumo::CDocument document;
        ASSERT_EQ(document.LoadDemo("demo.dem"), Lumo::ELoadResult::Complete);
        for (const char* mesh : {"MODEL_one_tri", "MODEL_two_tri", "MODEL_three_object0"})
            EXPECT_NE(document.FindMesh(mesh), nullptr) << mesh;
        EXPECT_NE(document.FindGroup("main"), nullptr);
    }

    // A damaged model, or a good one followed by a missing one: one line,
    // exit code 1, and the demo file as it was.
    std::ofstream(dir / "bad.gltf") << "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [";
    const std::string before = ReadBytes(dir / "demo.dem");
    const struct
    {
        std::vector<std::string> files;
        std::string line;
    } cases[] = {
        {{"bad.gltf"}, "bad.gltf: damaged glTF file: "},
        {{"one.gltf", "missing.obj"}, "missing.obj: file doesn't exist\n"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments{"-C", dir.Path().string()};
        for (const std::string& file : c.files)
            arguments.insert(arguments.end(), {"--import", file});
        EXPECT_EQ(RunPlayer(arguments, errors), 1);
        const std::string text = ReadBytes(errors);
        EXPECT_EQ(text.rfind(c.line, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(ReadBytes(dir / "demo.dem"), before);
    }
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// --import-at starts each newly imported model's animation at that demo
// time; a model imported before keeps its keys where they are.
TEST(ImportCommand, ImportAtStartsTheNewModelsAnimationThere)
{
    PyreTest::CTempDir dir("pyre-import-at");
    const fs::path errors = dir / "errors.txt";
    for (const char* name : {"slide", "glide"})
    {
        Orka::Models::CGltfBuilder b;
        Orka::Models::CGltfBuilder::TPrimitive p;
        p.position = b.AddFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, 3);
        const int node = b.AddNode({.name = "tri", .mesh = b.AddMesh("", {p})});
        b.SetScene({node});
        b.AddAnimation({{node, "translation", "LINEAR", {0, 2}, {0, 0, 0, 4, 0, 0}}});
        ASSERT_TRUE(b.WriteGltf(dir / (std::string(name) + ".gltf"), std::string(name) + ".bin"));
    }
    const std::string where = dir.Path().string();
    ASSERT_EQ(RunPlayer({"-C", where, "--import", "slide.gltf", "--import-at", "10"}, errors), 0)
        << ReadBytes(errors);
    ASSERT_EQ(RunPlayer({"-C", where, "--import", "slide.gltf", "--import", "glide.gltf",
                         "--import-at", "26.5"},
                        errors),
              0)
        << ReadBytes(errors);
    const PyreApp::CStartupBuilders builders{};
    PyreTest::CInDirectory in(dir.Path());
    Lumo::CDocument document;
    ASSERT_EQ(document.LoadDemo("demo.dem"), Lumo::ELoadResult::Complete);
    const struct
    {
        const char* curve;
        double first;
    } cases[] = {{"MODEL_slide_tri_position", 10.0}, {"MODEL_glide_tri_position", 26.5}};
    for (const auto& c : cases)
    {
        const Lumo::CTimedCurve* curve = document.FindTimedCurve(c.curve);
        ASSERT_NE(curve, nullptr) << c.curve;
        ASSERT_EQ(curve->GetKeys().size(), 2u) << c.curve;
        EXPECT_EQ(curve->GetKeys().front().time, c.first) << c.curve;
        EXPECT_EQ(curve->GetKeys().back().time, c.first + 2.0) << c.curve;
    }
}

// A model imported into a new demo plays at once: the import frames it with
// a camera of its own and "main" plays its group. Each model is a square
// of side 4 facing the front, far from the origin, in one colour (an image
// inside a .glb, an OBJ's diffuse colour from its .mtl).
TEST(ImportCommand, AModelImportedIntoANewDemoIsSeenFramedInItsColours)
{
    const struct
    {
        const char* file;
        std::uint32_t colour; // 0xRRGGBB
    } cases[] = {{"square.glb", 0x30C050}, {"square.obj", 0xE04818}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        PyreTest::CTempDir dir("pyre-import-seen");
        const fs::path errors = dir / "errors.txt";
        const float square[] = {8, 3, -3, 12, 3, -3, 12, 7, -3, 8, 7, -3};
        if (fs::path(c.file).extension() == ".glb")
        {
            std::vector<std::uint8_t> rgba;
            for (int i = 0; i < 4; ++i)
                rgba.insert(rgba.end(), {std::uint8_t(c.colour >> 16), std::uint8_t(c.colour >> 8),
                                         std::uint8_t(c.colour), 255});
            Orka::Models::CGltfBuilder b;
            Orka::Models::CGltfBuilder::TPrimitive p;
            p.position = b.AddFloats(std::vector<float>(std::begin(square), std::end(square)), 3);
            p.normal = b.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
            p.texcoord = b.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, 2);
            p.indices = b.AddIndices({0, 1, 2, 0, 2, 3});
            p.material =
                b.AddMaterial({.imageBytes = Orka::Output::EncodePng(2, 2, 4, rgba.data())});
            b.SetScene({b.AddNode({.name = "square", .mesh = b.AddMesh("square", {p})})});
            ASSERT_TRUE(b.WriteGlb(dir / c.file));
        }
        else
        {
            std::ofstream obj(dir / c.file);
            obj << "mtllib square.mtl\n";
            for (int v = 0; v < 4; ++v)
                obj << "v " << square[3 * v] << " " << square[3 * v + 1] << " " << square[3 * v + 2]
                    << "\n";
            obj << "usemtl paint\nf 1 2 3\nf 1 3 4\n";
            std::ofstream(dir / "square.mtl")
                << "newmtl paint\nKd " << ((c.colour >> 16) & 255) / 255.0 << " "
                << ((c.colour >> 8) & 255) / 255.0 << " " << (c.colour & 255) / 255.0 << "\n";
        }
        ASSERT_EQ(RunPlayer({"-C", dir.Path().string(), "--import", c.file}, errors), 0)
            << ReadBytes(errors);
        EXPECT_EQ(ReadBytes(errors), "");
        ASSERT_EQ(RunPlayer({"-C", dir.Path().string(), "--headless", "--fps", "30", "--frames",
                             "2", "--png", (dir / "f").string()},
                            errors),
                  0)
            << ReadBytes(errors);
        PyreTest::TPngImage frame;
        ASSERT_TRUE(PyreTest::ReadPng(dir / "f" / "frame-00001.png", frame, 3));
        auto at = [&](int x, int y)
        {
            const std::uint8_t* px = &frame.pixels[std::size_t(y * frame.width + x) * 3];
            return std::uint32_t(px[0]) << 16 | std::uint32_t(px[1]) << 8 | px[2];
        };
        // The middle shows the colour, lit from the camera a little above
        // the square; the whole square is inside the frame, which it fills
        // a good part of.
        const std::uint32_t middle = at(frame.width / 2, frame.height / 2);
        for (int shift : {16, 8, 0})
        {
            const int want = int(c.colour >> shift & 255), got = int(middle >> shift & 255);
            EXPECT_LE(std::abs(got - want * 93 / 100), 12) << std::hex << middle;
        }
        int drawn = 0, edge = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (at(x, y) != at(0, 0))
                {
                    ++drawn;
                    edge += x == 0 || y == 0 || x == frame.width - 1 || y == frame.height - 1;
                }
        EXPECT_EQ(edge, 0);
        EXPECT_GT(drawn, frame.width * frame.height / 5);
    }
}
