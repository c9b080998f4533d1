#pragma once
// The sample demo's sections for the image effects, the particles and the
// maze, which play after the twisted mesh: a title that fades in and out over
// a scrolling skyline, the skyline alone scrolling left, a flicker between
// the demo's images, a tiled transition, particles along a helix and a maze.
// Called by the sample generator (SampleDemo.cpp).

#include <string>
#include <vector>

namespace Lumo
{
class CDocument;
}

namespace PyreSample
{

// Timeline of the sections in "main" (seconds).
inline constexpr double kTitleStart = 20.0; // the title fades in, then out
inline constexpr double kTitleFadeOut = 23.0;
inline constexpr double kParallaxStart = 26.0; // the skyline alone, scrolling left
inline constexpr double kFlickerStart = 30.0;
inline constexpr double kTilesStart = 34.0;
inline constexpr double kParticlesStart = 37.0;
inline constexpr double kMazeStart = 45.0;
inline constexpr double kEffectsEnd = 55.0;

// The files the sections use, written by WriteEffectFiles.
std::vector<std::string> EffectSampleFiles();

// Writes the title and skyline images and the scene of the particle and maze
// meshes into the working directory.
bool WriteEffectFiles(std::string* error);

// Adds the sections' textures, meshes and effects to the document.
bool AddEffectSections(Lumo::CDocument& document, std::string* error);

} // namespace PyreSample
