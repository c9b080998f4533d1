#pragma once
// A small pool of worker threads fed from a bounded queue of jobs: Push waits
// while the queue is full, so a producer that outruns the workers is held back
// instead of piling up work. With one thread, jobs run in the order pushed.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Orka::Output
{

class CWorkerQueue
{
public:
    // threads and capacity are at least 1.
    CWorkerQueue(std::size_t threads, std::size_t capacity);
    // Runs what is queued, then stops the threads.
    ~CWorkerQueue();
    CWorkerQueue(const CWorkerQueue&) = delete;
    CWorkerQueue& operator=(const CWorkerQueue&) = delete;

    // Queues a job; waits while capacity jobs are already waiting.
    void Push(std::function<void()> job);
    // Waits until every job pushed so far has run.
    void Wait();

private:
    void Work();

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::function<void()>> m_Jobs;
    std::size_t m_Capacity;
    std::size_t m_Running = 0;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

} // namespace Orka::Output
