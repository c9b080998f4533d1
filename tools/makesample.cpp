// makesample DIRECTORY
// Writes the bundled sample demo (scene files, texture images, music, video
// clip, demo.dem) into DIRECTORY, normally samples/demo. The output is the same on every run.

#include "tools/sample/SampleDemo.h"
#include "tools/sample/SampleMedia.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argc > 0 ? argv[0] : "makesample");
        return 2;
    }
    std::string error;
    if (!PyreSample::MakeSampleDemo(argv[1], &error))
    {
        std::fprintf(stderr, "makesample: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& file : PyreSample::SampleDemoFiles())
        std::printf("%s/%s\n", argv[1], file.c_str());
    for (const std::string& file : PyreSample::MediaSampleFiles())
        std::printf("%s/%s\n", argv[1], file.c_str());
    return 0;
}
