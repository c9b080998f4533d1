/*
 * Turns a command-line address into a running sync role and passes the role's requests on to the
 * application. Serve and Connect each parse the address, start a server or a client, and then hook
 * its callbacks to the SSyncHost functions. A link therefore holds one role, and the per-frame and
 * event calls test which one is there.
 */
#include "lumo/sync/SyncLink.h"

#include "lumo/sync/SyncClient.h"
#include "lumo/sync/SyncServer.h"

#include <chrono>
#include <cstdio>

namespace Lumo
{
namespace
{
double WallSeconds()
{
    using namespace std::chrono;
    // The steady clock never jumps when the system time is set, so deadlines and retry times stay
    // right. Its zero point is arbitrary: use differences only.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool ParseAddress(const std::string& text, const char* option, Orka::Net::SEndpoint& endpoint,
                  std::string& error)
{
    std::string reason;
    if (Orka::Net::ParseEndpoint(text, CSyncLink::kDefaultHost, endpoint, reason))
        return true;
    error =
        std::string(option) + " wants [HOST:]PORT, for example 1338 or 127.0.0.1:1338: " + reason;
    return false;
}
} // namespace

// Defined here because the header only forward-declares the two roles, and unique_ptr needs their
// full types to delete them.
CSyncLink::~CSyncLink() = default;

std::unique_ptr<CSyncLink> CSyncLink::Serve(CDocument& document, const std::string& server,
                                            SSyncHost host, std::string& error)
{
    Orka::Net::SEndpoint endpoint;
    if (!ParseAddress(server, "--sync-server", endpoint, error))
        return nullptr;
    // The server listens on numeric addresses, so this one name is replaced by hand.
    if (endpoint.host == "localhost")
        endpoint.host = kDefaultHost;
    // The constructor is private, out of make_unique's reach.
    std::unique_ptr<CSyncLink> link(new CSyncLink());
    link->m_Host = std::move(host);
    link->m_Server = std::make_unique<CSyncServer>(document);
    if (!link->m_Server->Listen(endpoint, error))
        return nullptr;
    // The raw pointer stays good when the unique_ptr is moved, and the link owns the role that
    // holds these callbacks.
    CSyncLink* self = link.get();
    link->m_Server->m_OnSeek = [self](double seconds)
    {
        if (self->m_Host.seek)
            self->m_Host.seek(seconds);
    };
    link->m_Server->m_OnTogglePause = [self]
    {
        if (self->m_Host.togglePause)
            self->m_Host.togglePause();
    };
    std::fprintf(stderr, "sync: waiting for demos on %s:%u\n", endpoint.host.c_str(),
                 link->m_Server->Port());
    return link;
}

std::unique_ptr<CSyncLink> CSyncLink::Connect(CDocument& document, const std::string& connect,
                                              SSyncHost host, std::string& error)
{
    Orka::Net::SEndpoint endpoint;
    if (!ParseAddress(connect, "--sync-connect", endpoint, error))
        return nullptr;
    std::unique_ptr<CSyncLink> link(new CSyncLink());
    link->m_Host = std::move(host);
    link->m_Client = std::make_unique<CSyncClient>(document);
    if (!link->m_Client->Start(endpoint, error))
        return nullptr;
    CSyncLink* self = link.get();
    link->m_Client->m_OnSeek = [self](double seconds)
    {
        if (self->m_Host.seek)
            self->m_Host.seek(seconds);
    };
    link->m_Client->m_OnPause = [self](bool paused)
    {
        // The editor sends the state it wants but the host can only toggle, so this toggles only
        // on a difference: a pause that arrives while already paused does nothing.
        if (self->m_Host.isPaused && self->m_Host.togglePause && self->m_Host.isPaused() != paused)
            self->m_Host.togglePause();
    };
    link->m_Client->m_OnSave = [self]
    {
        if (self->m_Host.save && self->m_Host.save())
            std::fprintf(stderr, "sync: saved the demo with the editor's keys\n");
    };
    return link;
}

void CSyncLink::Update(double demoSeconds, bool paused)
{
    if (m_Server)
        m_Server->Update(WallSeconds(), demoSeconds, paused);
    if (m_Client)
        m_Client->Update(WallSeconds(), demoSeconds);
}

void CSyncLink::PlayHeadMoved()
{
    if (m_Server)
        m_Server->PlayHeadMoved();
}

void CSyncLink::Saved()
{
    if (m_Server)
        m_Server->SaveTracks();
}

} // namespace Lumo
