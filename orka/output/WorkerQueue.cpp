/*
 * Runs jobs on a fixed set of threads, started in the order they were pushed. Push blocks while
 * the queue is full, and Wait blocks until it is empty and no job is running. One mutex guards the
 * state and one condition variable serves pushers, waiters and workers, so changes wake all of
 * them.
 */
#include "orka/output/WorkerQueue.h"

#include <algorithm>

namespace Orka::Output
{

CWorkerQueue::CWorkerQueue(std::size_t threads, std::size_t capacity)
    : m_Capacity(std::max<std::size_t>(1, capacity))
{
    for (std::size_t i = 0, n = std::max<std::size_t>(1, threads); i < n; ++i)
        m_Threads.emplace_back([this] { Work(); });
}

CWorkerQueue::~CWorkerQueue()
{
    {
        std::lock_guard lock(m_Mutex);
        // Jobs already queued still run before the threads exit.
        m_Stopping = true;
    }
    m_Changed.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

void CWorkerQueue::Push(std::function<void()> job)
{
    std::unique_lock lock(m_Mutex);
    // Capacity counts waiting jobs, not those being run.
    m_Changed.wait(lock, [this] { return m_Jobs.size() < m_Capacity; });
    m_Jobs.push_back(std::move(job));
    lock.unlock();
    m_Changed.notify_all();
}

void CWorkerQueue::Wait()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Jobs.empty() && m_Running == 0; });
}

void CWorkerQueue::Work()
{
    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
        if (m_Jobs.empty())
            return; // stopping, and nothing left to run
        std::function<void()> job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        // Raised under the same lock as the removal, so Wait cannot mistake a job in hand for an
        // idle queue.
        ++m_Running;
        lock.unlock();
        m_Changed.notify_all();
        job();
        job = nullptr; // what it holds goes before Wait returns
        lock.lock();
        --m_Running;
        m_Changed.notify_all();
    }
}

} // namespace Orka::Output
