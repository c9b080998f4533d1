/*
 * Connects the file watcher to the document. Update collects the paths the document's objects read
 * now, gives them to the watcher, reloads the paths its poll returns and then refreshes the
 * messages GetProblem chooses between. The document is walked anew each time, so no list of its
 * objects has to be kept in step with edits.
 */
#include "lumo/editor/reload/LiveReload.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/modifiers/MeshModifier.h"
#include "lumo/modifiers/TextureModifier.h"
#include "orka/pyre/Texture.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/TextureReload.h"

#include <functional>
#include <set>
#include <utility>

namespace Lumo
{

namespace
{

// Calls visit for every object of the document that may read files: the
// modifiers of its textures, the effects of its groups, the modifiers of
// its meshes.
void ForEachObject(const CDocument& document, const std::function<void(CModifier&)>& visit)
{
    // The walk order matters to the messages: ReloadFile keeps the first reason and Update the
    // first load problem, so textures come before group effects, and those before meshes.
    for (const auto& [name, texture] : document.GetTextures())
        for (const auto& modifier : texture->GetModifiers())
            if (modifier != nullptr)
                visit(*modifier);
    for (const auto& group : document.GetDemo().GetGroups())
        for (IEffect* effect : group->m_Effects)
            if (effect != nullptr)
                visit(*effect);
    for (const auto& [name, mesh] : document.GetMeshes())
        for (const auto& modifier : mesh->GetModifiers())
            if (modifier != nullptr)
                visit(*modifier);
}

// A message on one line of bounded length, for a window title.
std::string OneLine(const std::string& text)
{
    constexpr std::size_t kMaxLength = 240;
    std::string line;
    for (char c : text)
    {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        // Leading blanks are dropped and a run of them becomes one space: "\n a\r\n\tb" comes out
        // as "a b".
        if (space && (line.empty() || line.back() == ' '))
            continue;
        line += space ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (line.size() > kMaxLength)
        line = line.substr(0, kMaxLength) + "...";
    return line;
}

} // namespace

std::vector<std::string> CLiveReload::UsedFiles() const
{
    std::set<std::string> files;
    ForEachObject(m_Document,
                  [&](CModifier& object)
                  {
                      for (std::string& file : object.GetFiles())
                          files.insert(std::move(file));
                  });
    files.erase(std::string());
    return {files.begin(), files.end()};
}

bool CLiveReload::ReloadFile(const std::string& path, std::string& error)
{
    bool ok = true;
    auto fail = [&](const std::string& reason)
    {
        // A failure does not stop the walk, so the other users of the file still reload. Only the
        // first reason is kept, which needs the caller to pass in an empty error.
        ok = false;
        if (error.empty())
            error = reason;
    };

    // Every texture of the engine's texture map made from the file, whoever
    // uses it.
    if (Orka::Pyre::CTexture* texture = Orka::Pyre::FindTexture(path))
    {
        std::string reason;
        if (!Orka::Pyre::ReloadTextureFromDisk(*texture, reason) && !reason.empty())
            fail(reason);
    }
    ForEachObject(m_Document,
                  [&](CModifier& object)
                  {
                      std::string reason;
                      if (!object.ReloadFile(path, reason))
                          fail(reason);
                  });
    return ok;
}

bool CLiveReload::Update(double now)
{
    // Asked before the walk over the document, so that frames between polls cost almost nothing.
    if (!m_Watcher.IsDue(now))
        return false;
    // Must come before Poll: files no longer used drop out, and newly used ones get their first
    // stamp without being reported.
    m_Watcher.SetFiles(UsedFiles());
    bool reloaded = false;
    for (const std::string& path : m_Watcher.Poll(now))
    {
        reloaded = true;
        std::string error;
        if (!ReloadFile(path, error))
        {
            m_Problem = path + ": " + OneLine(error);
            m_ProblemFile = path;
        }
        else if (path == m_ProblemFile)
        {
            // Only the file named in the message clears it: after a.fx fails, a good reload of
            // b.fx leaves the text standing.
            m_Problem.clear();
            m_ProblemFile.clear();
        }
    }
    // Rebuilt on each due update, even when no file changed, so the message goes away once the
    // object has loaded by other means.
    m_LoadProblem.clear();
    ForEachObject(m_Document,
                  [&](CModifier& object)
                  {
                      if (m_LoadProblem.empty())
                          m_LoadProblem = OneLine(object.GetLoadProblem());
                  });
    return reloaded;
}

} // namespace Lumo
