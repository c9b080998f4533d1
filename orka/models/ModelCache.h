#pragma once
// The model read last, kept while none of its files changes: the meshes made
// from one model file each take their object from it, so a model with many
// objects is parsed once, not once per object. One model is kept; its
// memory is the objects' vertices and indices.

#include "orka/models/ModelData.h"
#include "orka/models/ModelFile.h"

#include <memory>
#include <mutex>
#include <string>

namespace Orka::Models
{

using ModelPtr = std::shared_ptr<const TModel>;

class CModelCache
{
public:
    // The model at path: the kept one when path is the same and every file
    // it was read from still has the same identity; otherwise read anew
    // through read (see ReadModelFile). Null with the reason on failure.
    ModelPtr Read(const std::string& path, const FReadFile& read, std::string& error);

    // Forgets the kept model.
    void Clear();

private:
    std::mutex m_Mutex;
    std::string m_Path;
    ModelPtr m_Model;
};

} // namespace Orka::Models
