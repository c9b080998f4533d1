#pragma once
// A new demo's file (the group "main" only, 60 s), as the editor saves one:
// the player needs a "demo.dem" it can read.

#include "lumo/document/Document.h"

#include <filesystem>

namespace PyreTest
{

inline bool WriteNewDemo(const std::filesystem::path& directory)
{
    Lumo::CDocument document;
    return document.SaveDemo(directory / "demo.dem");
}

} // namespace PyreTest
