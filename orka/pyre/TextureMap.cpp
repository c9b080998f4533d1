#include "orka/pyre/TextureMap.h"

#include "orka/patterns/Builder.h"
#include "orka/pyre/Texture.h"
#include "orka/pyre/VideoTexture.h"

#include <array>
#include <map>
#include <string_view>

namespace Orka::Pyre
{
namespace
{

// Never destroyed: textures that live until the process ends (shared ones
// nobody destroys, static ones) still find the map from their destructors,
// and the textures it lists stay reachable at exit.
std::map<std::string, CTexture*>& GetMap()
{
    static auto* map = new std::map<std::string, CTexture*>;
    return *map;
}

Orka::Patterns::IBuilder<CTexture>& GetPlainBuilder()
{
    static Orka::Patterns::CBuilder<CTexture, CTexture> builder;
    return builder;
}

Orka::Patterns::IBuilder<CTexture>& GetDefaultVideoBuilder()
{
    static Orka::Patterns::CBuilder<CTexture, CVideoTexture> builder;
    return builder;
}

Orka::Patterns::IBuilder<CTexture>* g_VideoBuilder = nullptr;

} // namespace

bool IsVideoFileName(const std::string& name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string_view extension = std::string_view(name).substr(dot);
    static constexpr std::array<std::string_view, 9> kVideo = {
        ".mpeg", ".mpg", ".asf", ".avi", ".wmf", ".mkv", ".mp4", ".webm", ".mov"};
    for (std::string_view v : kVideo)
        if (extension == v)
            return true;
    return false;
}

Orka::Patterns::IBuilder<CTexture>*
SetVideoTextureBuilder(Orka::Patterns::IBuilder<CTexture>* builder)
{
    Orka::Patterns::IBuilder<CTexture>* previous = g_VideoBuilder;
    g_VideoBuilder = builder;
    return previous;
}

CTexture* LoadTextureByName(const std::string& name)
{
    Orka::Patterns::IBuilder<CTexture>* builder = &GetPlainBuilder();
    if (IsVideoFileName(name))
        builder = g_VideoBuilder != nullptr ? g_VideoBuilder : &GetDefaultVideoBuilder();
    auto& map = GetMap();
    if (auto it = map.find(name); it != map.end())
        return it->second;
    CTexture* texture = builder->Create();
    if (texture == nullptr)
        return nullptr;
    map.emplace(name, texture);
    texture->SetFileName(name);
    return texture;
}

CTexture* FindTexture(const std::string& name)
{
    auto& map = GetMap();
    auto it = map.find(name);
    return it != map.end() ? it->second : nullptr;
}

std::size_t GetTextureMapSize()
{
    return GetMap().size();
}

void ForgetTexture(const CTexture* texture)
{
    auto& map = GetMap();
    // The entry is normally under the texture's own file name; a texture
    // renamed after it was entered is found by value, so the map never keeps
    // a pointer to a destroyed texture.
    if (auto it = map.find(texture->GetFileName()); it != map.end() && it->second == texture)
    {
        map.erase(it);
        return;
    }
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        if (it->second == texture)
        {
            map.erase(it);
            return;
        }
    }
}

} // namespace Orka::Pyre
