#pragma once
// Autosave: while the document has changes not yet autosaved, a copy of it
// every interval into the autosave folder beside the demo file
// (WorkFolder.h), after which old autosaves are thinned (ThinCopies). The
// caller takes the snapshot (the document's file form) on the render thread
// and hands it over; a worker thread writes it atomically, so the frame that
// starts an autosave only copies bytes. One autosave is in flight at a time.
// A failed write (a full or read-only folder) is reported once and tried
// again at the next interval.

#include "lumo/document/WorkFolder.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Lumo
{

class CAutosave
{
public:
    using Steady = std::chrono::steady_clock;

    CAutosave();
    // Waits for the autosave in flight.
    ~CAutosave();
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    // 0 or less turns autosave off.
    void SetInterval(double seconds) { m_Interval = seconds; }
    double GetInterval() const { return m_Interval; }
    // The demo file the autosaves belong to; the interval starts anew.
    void SetDemoFile(const std::filesystem::path& demoFile, Steady::time_point now);

    // True when a snapshot should be handed over now: autosave is on, none
    // is in flight, the document's state (mark: anything that grows with
    // every change) differs from the one autosaved last and the interval
    // has passed since the last try.
    bool IsDue(Steady::time_point now, std::uint64_t mark) const;
    // Hands the snapshot to the worker.
    void Start(std::string bytes, std::uint64_t mark, Steady::time_point now);
    // The state of that mark was saved (a save, a load): nothing to autosave.
    void MarkSaved(std::uint64_t mark) { m_SavedMark = mark; }

    struct SOutcome
    {
        bool written = false;
        std::filesystem::path path; // when written
        std::string error;          // when not
    };
    // The outcome of an autosave finished since the last call.
    std::optional<SOutcome> TakeOutcome();
    // Blocks until no autosave is in flight (tests, the end of the editor).
    void Wait();
    // Handed over and its outcome not yet taken.
    bool IsInFlight() const { return m_InFlight; }

private:
    void Work();

    double m_Interval = 60.0;
    std::filesystem::path m_DemoFile;
    Steady::time_point m_LastTry{};
    std::uint64_t m_SavedMark = 0;
    bool m_InFlight = false;

    // Shared with the worker.
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    bool m_Quit = false;
    bool m_HasJob = false;
    std::string m_Bytes;
    std::filesystem::path m_JobDemoFile;
    std::uint64_t m_JobMark = 0;
    std::optional<SOutcome> m_Outcome;
    std::thread m_Worker;
};

// Writes one autosave of demoFile and thins the folder (the worker's job).
CAutosave::SOutcome WriteAutosave(const std::filesystem::path& demoFile, std::string_view bytes,
                                  Clock::time_point now);

} // namespace Lumo
