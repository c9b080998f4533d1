/*
 * Fetches a file the model names: resolves the reference, reads it within both limits, then
 * charges its size to the budget and records it as a source. A failed read charges and records
 * nothing.
 */
#include "orka/models/ModelFiles.h"

#include <algorithm>

namespace Orka::Models
{

Orka::FileBytes CModelFiles::Read(std::string_view what, std::string_view reference,
                                  std::uint64_t limit, std::string& error)
{
    std::string path;
    std::string reason;
    if (!Resolve(reference, path, reason))
    {
        error = std::string(what) + " " + reason;
        return nullptr;
    }
    const std::uint64_t allowed = std::min(limit, m_Budget);
    Orka::TFileIdentity identity;
    Orka::FileBytes bytes = m_Read(path, allowed, reason, &identity);
    if (!bytes)
    {
        // Here the remaining budget was the tighter bound, so the reason names the shared limit
        // instead.
        if (allowed < limit && reason.rfind("larger than", 0) == 0)
            reason = "the model's files together are larger than the limit of " +
                     Orka::FormatByteLimit(ModelFileLimit);
        error = std::string(what) + " " + QuoteReference(reference) + ": " + reason;
        return nullptr;
    }
    // The min keeps the unsigned budget from wrapping below zero.
    m_Budget -= std::min<std::uint64_t>(m_Budget, bytes->size());
    m_Sources.push_back({path, identity});
    return bytes;
}

} // namespace Orka::Models
