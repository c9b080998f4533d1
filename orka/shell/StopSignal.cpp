/*
 * Turns SIGINT and SIGTERM into a number in one process-wide atomic that the frame loop polls
 * between frames.
 */
#include "orka/shell/StopSignal.h"

#include <atomic>
#include <csignal>

namespace Orka::Shell
{
namespace
{

std::atomic<int> g_Received{0};
// One saved pair per process: a nested object would overwrite it with NoteStopSignal and lose the
// earlier handlers.
struct sigaction g_PreviousInt;
struct sigaction g_PreviousTerm;

extern "C" void NoteStopSignal(int signal)
{
    g_Received.store(signal);
}

} // namespace

CStopSignal::CStopSignal()
{
    // Cleared before the handlers go in, so a signal arriving right after is kept.
    g_Received.store(0);
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Only the first signal is caught; the next one has the default effect.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &g_PreviousInt);
    sigaction(SIGTERM, &action, &g_PreviousTerm);
}

CStopSignal::~CStopSignal()
{
    sigaction(SIGINT, &g_PreviousInt, nullptr);
    sigaction(SIGTERM, &g_PreviousTerm, nullptr);
}

int CStopSignal::Received()
{
    return g_Received.load();
}

const char* CStopSignal::Name(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

} // namespace Orka::Shell
