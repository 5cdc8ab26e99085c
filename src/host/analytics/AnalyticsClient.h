#pragma once

#include <string_view>

namespace host {

// Takes the game's two reports and queues or sends them on its own; nothing is returned and
// nothing the game does waits for it. Called from the game thread.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    virtual void GameStarted(std::string_view level) = 0;
    virtual void GameFinished(std::string_view level, bool completed, float score) = 0;

    // The client the game reports to. Set by whoever owns the client (the program or a test);
    // never null: before anything is set it is a client that keeps nothing.
    static AnalyticsClient& Current();
    static void SetCurrent(AnalyticsClient* client);
};

}  // namespace host
