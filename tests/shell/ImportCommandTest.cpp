// --import run as a user would: the real player adds models to the demo file
// of the folder given with -C and saves it; a file that cannot be imported
// gives one line "file: reason", a non-zero exit and the demo file unchanged.

#include "lumo/document/Document.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/document/TimedCurve.h"
#include "orka/models/GltfBuilder.h"
#include "program/Builders.h"
#include "tests/support/TempDir.h"
#include "tests/support/WorkingDirectory.h"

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
