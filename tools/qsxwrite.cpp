// Writes a demo QSX scene file built from code.
//
//   qsxwrite OUTPUT [SCENE]
//
// SCENE is one of the demo scenes (default "shapes"). The file is written
// through a temporary file beside OUTPUT, so a failed write leaves any
// previous OUTPUT as it was.

#include "orka/objects/SceneBuilder.h"
#include "orka/objects/SceneFile.h"

#include <cstdio>
#include <string>

namespace
{
void PrintUsage()
{
    std::fprintf(stderr, "usage: qsxwrite OUTPUT [SCENE]\nscenes:");
    for (const std::string& name : Orka::Objects::DemoSceneNames())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")
    {
        PrintUsage();
        return argc == 2 ? 0 : 2;
    }
    const std::string output = argv[1];
    const std::string name = argc == 3 ? argv[2] : "shapes";

    Orka::Objects::CScene scene;
    if (!Orka::Objects::BuildDemoScene(name, scene))
    {
        std::fprintf(stderr, "qsxwrite: unknown scene \"%s\"\n", name.c_str());
        PrintUsage();
        return 2;
    }
    std::string error;
    if (!Orka::Objects::WriteSceneFile(output, scene, &error))
    {
        std::fprintf(stderr, "qsxwrite: %s\n", error.c_str());
        return 1;
    }
    std::size_t vertices = 0;
    for (const auto& model : *scene.m_Models)
        vertices += model.m_Mesh->m_Vertices->size();
    std::printf("%s: scene \"%s\", %zu models, %zu vertices, %zu camera frames\n", output.c_str(),
                name.c_str(), scene.m_Models->size(), vertices, scene.GetCameraFrameCount());
    return 0;
}
