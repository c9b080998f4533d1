#pragma once
// Shared helpers of the application tests: reading back the PNG files and
// the videos that headless runs produce.

#include "orka/media/MediaProbe.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace PyreTest
{

struct TPngImage
{
    int width = 0;
    int height = 0;
    int channels = 0;                 // as stored in the file
    std::vector<std::uint8_t> pixels; // rows top first, `wanted` channels a pixel (0: as stored)
};

// Reads a PNG file into image. wanted converts every pixel to that many
// channels (1 to 4); 0 keeps the file's own. False when the file cannot be
// read or is not a PNG.
bool ReadPng(const std::filesystem::path& path, TPngImage& image, int wanted = 0);

using Orka::Media::TMediaStream;

// The streams of a media file, in file order; empty when the file cannot be
// opened.
std::vector<TMediaStream> ProbeMedia(const std::filesystem::path& path);

// Every picture of the file's first video stream, in presentation order, as
// RGB bytes (rows top first); empty when the file cannot be decoded.
std::vector<std::vector<std::uint8_t>> DecodeVideoFrames(const std::filesystem::path& path);

} // namespace PyreTest
