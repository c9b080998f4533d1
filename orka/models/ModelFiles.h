#pragma once
// The files one model names, as its reader asks for them: each reference is
// checked (ModelPaths.h), read through the caller's reader within its limit
// and within what is left of the model's byte budget, and recorded among the
// model's sources. Used by the glTF and OBJ readers.

#include "orka/models/ModelData.h"
#include "orka/models/ModelFile.h"
#include "orka/models/ModelPaths.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orka::Models
{

class CModelFiles
{
public:
    // budget: the bytes all named files may have together.
    CModelFiles(std::string modelPath, const FReadFile& read, std::uint64_t budget)
        : m_ModelPath(std::move(modelPath)), m_Read(read), m_Budget(budget)
    {
    }

    // The bytes of the file a (decoded) reference names, at most limit of
    // them; null with the reason ("<what> 'ref': file doesn't exist").
    Orka::FileBytes Read(std::string_view what, std::string_view reference, std::uint64_t limit,
                         std::string& error);

    // The reference as a path relative to the working directory, or false
    // with the reason.
    bool Resolve(std::string_view reference, std::string& path, std::string& error) const
    {
        return ResolveModelReference(m_ModelPath, reference, path, error);
    }

    const std::string& ModelPath() const { return m_ModelPath; }
    // Every file read, in the order read.
    std::vector<TModelSource>& Sources() { return m_Sources; }

private:
    std::string m_ModelPath;
    const FReadFile& m_Read;
    std::uint64_t m_Budget;
    std::vector<TModelSource> m_Sources;
};

} // namespace Orka::Models
