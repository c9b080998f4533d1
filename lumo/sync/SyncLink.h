#pragma once
// The application's one link to the sync roles: the editor as a sync editor
// (--sync-server, SyncServer.h) or the player as a sync client
// (--sync-connect, SyncClient.h), driven once a frame with the wall clock.
// The application hands in what the roles may do to it.

#include <functional>
#include <memory>
#include <string>

namespace Lumo
{

class CDocument;
class CSyncServer;
class CSyncClient;

struct SSyncHost
{
    std::function<void(double seconds)> seek;
    std::function<void()> togglePause;
    std::function<bool()> isPaused;
    // The player's save of the demo with the editor's keys; true when saved.
    std::function<bool()> save;
};

class CSyncLink
{
public:
    // The default address of the editor's sync server.
    static constexpr const char* kDefaultHost = "127.0.0.1";
    static constexpr unsigned kDefaultPort = 1338;

    ~CSyncLink();
    // Listens on server ("[ADDR:]PORT", loopback unless an address is
    // written) or connects to connect ("[HOST:]PORT"); null with a reason
    // in error when the text or the address is refused.
    static std::unique_ptr<CSyncLink> Serve(CDocument& document, const std::string& server,
                                            SSyncHost host, std::string& error);
    static std::unique_ptr<CSyncLink> Connect(CDocument& document, const std::string& connect,
                                              SSyncHost host, std::string& error);

    // Once a frame, after the demo ran.
    void Update(double demoSeconds, bool paused);
    // The play head jumped (a seek); the demo was saved by the editor.
    void PlayHeadMoved();
    void Saved();

    CSyncServer* GetServer() const { return m_Server.get(); }
    CSyncClient* GetClient() const { return m_Client.get(); }

private:
    CSyncLink() = default;
    std::unique_ptr<CSyncServer> m_Server;
    std::unique_ptr<CSyncClient> m_Client;
    SSyncHost m_Host;
};

} // namespace Lumo
