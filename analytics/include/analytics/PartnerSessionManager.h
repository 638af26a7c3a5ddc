#pragma once
// The partner session manager of the online UI session: what a platform
// partner (console store, social platform) is told about the player's game
// sessions. This program has no such partner, so it installs the
// placeholder SessionManagerFake, whose every operation does nothing.
//
// Contract:
// - SessionManagerFake::getInstance() returns the one placeholder, created
//   on first use (thread-safe) and kept until the process ends; having no
//   state, it may be called from any thread.
#include <string>

namespace VRN {

class PartnerSessionManager {
public:
    virtual ~PartnerSessionManager();
    virtual void startSession() = 0;
    virtual void endSession() = 0;
    virtual void joinSession(const std::string& sessionId) = 0;
    virtual void updateSession(const std::string& sessionId, int playerCount, int maxPlayerCount) = 0;
    virtual void leaveSession() = 0;
    virtual void addPlayer(const std::string& playerId) = 0;
    virtual void removePlayer(const std::string& playerId) = 0;
    virtual void setJoinable(bool joinable) = 0;
    virtual void setPresence(const std::string& presence) = 0;
    virtual void acceptInvite(const std::string& inviteId) = 0;
    virtual void setActivity(const std::string& activity) = 0;
};

class SessionManagerFake : public PartnerSessionManager {
public:
    static SessionManagerFake& getInstance();

    void startSession() override {}
    void endSession() override {}
    void joinSession(const std::string&) override {}
    void updateSession(const std::string&, int, int) override {}
    void leaveSession() override {}
    void addPlayer(const std::string&) override {}
    void removePlayer(const std::string&) override {}
    void setJoinable(bool) override {}
    void setPresence(const std::string&) override {}
    void acceptInvite(const std::string&) override {}
    void setActivity(const std::string&) override {}
};

} // namespace VRN
