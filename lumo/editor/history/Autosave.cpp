/*
 * Writes timed copies of a document on a worker thread and thins out the older ones. The owner
 * asks IsDue, hands the bytes over with Start and later collects the result with TakeOutcome,
 * which is what allows the next autosave. Job data, the outcome and the quit flag are shared under
 * the mutex; the interval, the marks and the in-flight flag stay on the owner's side.
 */
#include "lumo/editor/history/Autosave.h"

#include <vector>

namespace Lumo
{
namespace fs = std::filesystem;

CAutosave::SOutcome WriteAutosave(const fs::path& demoFile, std::string_view bytes,
                                  Clock::time_point now)
{
    CAutosave::SOutcome outcome;
    const fs::path folder = AutosaveFolder(demoFile);
    outcome.path = WriteKeptCopy(folder, demoFile, bytes, now, outcome.error);
    outcome.written = !outcome.path.empty();
    if (!outcome.written)
        return outcome;
    const std::vector<SKeptCopy> copies = ListKeptCopies(folder, demoFile);
    std::vector<Clock::time_point> times;
    times.reserve(copies.size());
    for (const SKeptCopy& copy : copies)
        times.push_back(copy.time);
    // The flags run parallel to copies. The file just written is spared whatever its flag says,
    // and a failed removal is ignored, so it does not turn the autosave into a failure.
    const std::vector<bool> keep = ThinCopies(times, now);
    std::error_code ec;
    for (std::size_t i = 0; i < copies.size(); ++i)
        if (!keep[i] && copies[i].path != outcome.path)
            fs::remove(copies[i].path, ec);
    return outcome;
}

// The thread starts here and uses the other members at once, so m_Worker must stay declared last.
CAutosave::CAutosave() : m_Worker([this] { Work(); }) {}

CAutosave::~CAutosave()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    m_Worker.join();
}

void CAutosave::SetDemoFile(const fs::path& demoFile, Steady::time_point now)
{
    m_DemoFile = demoFile;
    m_LastTry = now;
}

bool CAutosave::IsDue(Steady::time_point now, std::uint64_t mark) const
{
    if (m_Interval <= 0.0 || m_InFlight || m_DemoFile.empty() || mark == m_SavedMark)
        return false;
    return now - m_LastTry >= std::chrono::duration<double>(m_Interval);
}

void CAutosave::Start(std::string bytes, std::uint64_t mark, Steady::time_point now)
{
    m_LastTry = now;
    m_InFlight = true;
    {
        std::lock_guard lock(m_Mutex);
        m_Bytes = std::move(bytes);
        // The job takes its own copy of the path, so a later SetDemoFile does not redirect a write
        // under way.
        m_JobDemoFile = m_DemoFile;
        m_JobMark = mark;
        m_HasJob = true;
    }
    m_Wake.notify_one();
}

std::optional<CAutosave::SOutcome> CAutosave::TakeOutcome()
{
    std::optional<SOutcome> outcome;
    std::uint64_t mark = 0;
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Outcome)
            return std::nullopt;
        // The swap empties the shared slot, so an outcome is handed out once.
        outcome.swap(m_Outcome);
        mark = m_JobMark;
    }
    m_InFlight = false;
    // Written: that state is autosaved. Failed: tried again next interval.
    if (outcome->written)
        m_SavedMark = mark;
    return outcome;
}

void CAutosave::Wait()
{
    std::unique_lock lock(m_Mutex);
    m_Done.wait(lock, [this] { return !m_HasJob; });
}

void CAutosave::Work()
{
    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || m_HasJob; });
        // Quitting counts only when no job is left, so a snapshot already handed over is still
        // written before the thread ends.
        if (!m_HasJob)
            return;
        const std::string bytes = std::move(m_Bytes);
        const fs::path demoFile = m_JobDemoFile;
        // The write runs unlocked so that the owner's calls need not wait for the disk. m_HasJob
        // stays true until the outcome is stored, which keeps Wait blocked meanwhile.
        lock.unlock();
        SOutcome outcome = WriteAutosave(demoFile, bytes, Clock::now());
        lock.lock();
        m_Outcome = std::move(outcome);
        m_HasJob = false;
        m_Done.notify_all();
    }
}

} // namespace Lumo
