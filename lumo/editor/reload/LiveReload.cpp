#include "lumo/editor/reload/LiveReload.h"

#include "lumo/document/Document.h"
#include "lumo/document/Group.h"
#include "lumo/document/LumoMesh.h"
#include "lumo/effects/Effect3DShape.h"
#include "lumo/effects/EffectShader.h"
#include "lumo/modifiers/MeshModifierModel.h"
#include "lumo/modifiers/MeshModifierQSX2Lumo.h"
#include "lumo/modifiers/TextureModifierFile.h"
#include "orka/pyre/Texture.h"
#include "orka/pyre/TextureMap.h"
#include "orka/pyre/TextureReload.h"

#include <algorithm>
#include <functional>
#include <set>

namespace Lumo
{

namespace
{

// Calls visit for every effect of every group of the demo.
void ForEachEffect(const CDocument& document, const std::function<void(IEffect&)>& visit)
{
    for (const auto& group : document.GetDemo().GetGroups())
        for (IEffect* effect : group->m_Effects)
            if (effect != nullptr)
                visit(*effect);
}

void ForEachSceneMesh(const CDocument& document,
                      const std::function<void(CMeshModifierQSX2Lumo&)>& visit)
{
    for (const auto& [name, mesh] : document.GetMeshes())
        for (const auto& modifier : mesh->GetModifiers())
            if (auto* scene = dynamic_cast<CMeshModifierQSX2Lumo*>(modifier.get()))
                visit(*scene);
}

void ForEachModelMesh(const CDocument& document,
                      const std::function<void(CMeshModifierModel&)>& visit)
{
    for (const auto& [name, mesh] : document.GetMeshes())
        for (const auto& modifier : mesh->GetModifiers())
            if (auto* model = dynamic_cast<CMeshModifierModel*>(modifier.get()))
                visit(*model);
}

// A message on one line of bounded length, for a window title.
std::string OneLine(const std::string& text)
{
    constexpr std::size_t kMaxLength = 240;
    std::string line;
    for (char c : text)
    {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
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
    for (const auto& [name, texture] : m_Document.GetTextures())
        for (const auto& modifier : texture->GetModifiers())
            if (auto* file = dynamic_cast<CTextureModifierFile*>(modifier.get()))
                files.insert(file->GetLoadedName());
    ForEachEffect(m_Document,
                  [&](IEffect& effect)
                  {
                      if (auto* shader = dynamic_cast<CEffectShader*>(&effect))
                          files.insert(shader->GetCompiledFileName());
                      else if (auto* shape = dynamic_cast<CEffect3DShape*>(&effect))
                          files.insert(shape->GetValue<std::string>("filename"));
                  });
    ForEachSceneMesh(m_Document,
                     [&](CMeshModifierQSX2Lumo& scene) { files.insert(scene.m_LastFilename); });
    ForEachModelMesh(m_Document, [&](CMeshModifierModel& model)
                     { files.insert(model.m_Sources.begin(), model.m_Sources.end()); });
    files.erase(std::string());
    return {files.begin(), files.end()};
}

bool CLiveReload::ReloadFile(const std::string& path, std::string& error)
{
    bool ok = true;
    auto fail = [&](const std::string& reason)
    {
        ok = false;
        if (error.empty())
            error = reason;
    };

    if (Orka::Pyre::CTexture* texture = Orka::Pyre::FindTexture(path))
    {
        std::string reason;
        if (!Orka::Pyre::ReloadTextureFromDisk(*texture, reason) && !reason.empty())
            fail(reason);
    }
    ForEachEffect(m_Document,
                  [&](IEffect& effect)
                  {
                      std::string reason;
                      if (auto* shader = dynamic_cast<CEffectShader*>(&effect))
                      {
                          if (shader->GetCompiledFileName() == path &&
                              !shader->ReloadFromDisk(reason) && !reason.empty())
                              fail(reason);
                      }
                      // A camera effect that has loaded its scene loads it again.
                      else if (auto* shape = dynamic_cast<CEffect3DShape*>(&effect))
                      {
                          if (shape->m_Running && shape->GetValue<std::string>("filename") == path)
                              shape->OnStart();
                      }
                  });
    // Scene meshes read their file again at their next computation.
    ForEachSceneMesh(m_Document,
                     [&](CMeshModifierQSX2Lumo& scene)
                     {
                         if (scene.m_LastFilename == path)
                             scene.m_LastFilename.clear();
                     });
    // Model meshes likewise, when the model file or a file it names changed.
    ForEachModelMesh(m_Document,
                     [&](CMeshModifierModel& model)
                     {
                         for (const std::string& source : model.m_Sources)
                             if (source == path)
                                 model.m_LastFilename.clear();
                     });
    return ok;
}

void CLiveReload::Update(double now)
{
    if (!m_Watcher.IsDue(now))
        return;
    m_Watcher.SetFiles(UsedFiles());
    for (const std::string& path : m_Watcher.Poll(now))
    {
        std::string error;
        if (!ReloadFile(path, error))
        {
            m_Problem = path + ": " + OneLine(error);
            m_ProblemFile = path;
        }
        else if (path == m_ProblemFile)
        {
            m_Problem.clear();
            m_ProblemFile.clear();
        }
    }
}

} // namespace Lumo
