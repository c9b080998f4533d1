/*
 * Serves one model from memory while its path and the identities of its recorded source files
 * still match, and otherwise parses it anew. Both methods hold the mutex for their whole run, so a
 * second caller waits out a parse in progress.
 */
#include "orka/models/ModelCache.h"

namespace Orka::Models
{

ModelPtr CModelCache::Read(const std::string& path, const FReadFile& read, std::string& error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Model && m_Path == path)
    {
        bool unchanged = true;
        for (const TModelSource& source : m_Model->sources)
        {
            const auto identity = Orka::GetFileIdentity(source.path);
            unchanged = unchanged && identity && *identity == source.identity;
        }
        if (unchanged)
            return m_Model;
    }
    // The old model goes first, so that two never sit in memory together.
    m_Model.reset();
    // Set again only after a successful read, so a failure leaves the cache empty and the next
    // call starts over.
    m_Path.clear();
    auto model = std::make_shared<TModel>();
    if (!ReadModelFile(path, *model, error, read))
        return nullptr;
    m_Path = path;
    m_Model = std::move(model);
    return m_Model;
}

void CModelCache::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Model.reset();
    m_Path.clear();
}

} // namespace Orka::Models
