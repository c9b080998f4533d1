/*
 * Maps the detector's optional result to an exit code; the error text is used only when no tempo
 * came back.
 */
#include "program/DetectBpmCommand.h"

#include "orka/audio/TempoDetector.h"

#include <cstdio>

namespace PyreApp
{

int PrintTempo(const std::string& file)
{
    std::string error;
    const auto bpm = Orka::Audio::DetectTempo(file, error);
    if (!bpm)
    {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::printf("%.2f BPM\n", *bpm);
    return 0;
}

} // namespace PyreApp
