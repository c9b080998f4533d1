#pragma once
// Makes writes beyond a few bytes fail with "File too large" for the lifetime
// of one object, as a full disk would, also for a privileged user (who is not
// stopped by permission bits). The signal such a write raises is ignored.

#include <csignal>
#include <sys/resource.h>

namespace PyreTest
{

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_Saved);
        m_Handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_Saved{};
    void (*m_Handler)(int) = SIG_DFL;
};

} // namespace PyreTest
