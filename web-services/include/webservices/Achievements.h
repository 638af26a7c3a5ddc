#pragma once
// Achievements: the process-wide manager that makes the game's achievement
// objects from registered classes and remembers which are done in a cache
// file, the systems that report them to an outside service, and the three
// account-service requests that read, grant and clear the player's awards.
//
// Contract:
// - createAchievements makes one achievement per listed class (those whose
//   map list is empty or holds the filter, or all with an empty filter),
//   sets each done flag from the cache file, lets each initialise itself
//   and rewrites the file only when a done flag changed it. A missing or
//   damaged cache file counts as empty; a failed save changes nothing else.
// - The cache file is replaced durably (FileStreamLoader); with no done
//   identifier left it is removed.
// - Main thread only. The award endpoints take a private-scope token.
#include "webservices/Endpoint.h"

#include "VRN/VRNObject.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VRN {

extern const char* const kAchievementsSynchronisedNotification;
extern const char* const kAchievementDoneNotification;
extern const char* const kAchievementRestoredAsDoneNotification;

class Achievement : public DynObject, public std::enable_shared_from_this<Achievement> {
public:
    using List = std::vector<std::shared_ptr<Achievement>>;

    static const DynObjectClass& dynClass();
    virtual std::string getIdentifier() const = 0;
    // Empty: not restricted to any map.
    virtual std::vector<std::string> getMapIds() const { return {}; }
    // Called once after creation with every achievement made with this one.
    virtual void initialize(const List&) {}

    bool done = false;
    bool restoring = false;
};

class StreamLoader {
public:
    using Reader = std::function<bool(std::istream&)>;
    using Writer = std::function<bool(std::ostream&)>;
    virtual ~StreamLoader() = default;
    virtual bool load(const std::string& path, const Reader& reader) = 0;
    virtual bool save(const std::string& path, const Writer& writer) = 0;
};

// Reads files as they are; writes to memory first and replaces the file
// durably, so a crash never leaves half a cache.
class FileStreamLoader : public StreamLoader {
public:
    bool load(const std::string& path, const Reader& reader) override;
    bool save(const std::string& path, const Writer& writer) override;
};

// The done identifiers kept in the cache file (one AchievementsCache record).
class AchievementsCacheFile {
public:
    AchievementsCacheFile(std::string path, StreamLoader& loader);
    bool contains(const std::string& identifier) const { return _done.count(identifier) > 0; }
    void update(const Achievement::List& achievements);
    const std::set<std::string>& getIdentifiers() const { return _done; }

private:
    void _save();

    std::string _path;
    std::set<std::string> _done;
    StreamLoader& _loader;
};

class AchievementsSystem {
public:
    using Completion = std::function<void(AchievementsSystem*, bool success)>;
    using SyncCompletion = std::function<void(AchievementsSystem*, bool success, const Achievement::List&)>;

    virtual ~AchievementsSystem() = default;
    virtual std::string getName() const = 0;
    virtual void synchronize(bool silent, bool grantMissing, const Achievement::List& achievements,
                             SyncCompletion completion) = 0;
    virtual void grantAchievements(bool silent, const std::vector<std::string>& identifiers, Completion completion) = 0;
    virtual void clearAchievements(bool silent, Completion completion) = 0;
};

class AchievementsManager {
public:
    // Replaces the installed manager: stops and deletes the old one, starts the new one.
    static void setInstance(std::unique_ptr<AchievementsManager> manager);
    static AchievementsManager* getInstance();

    explicit AchievementsManager(StreamLoader* loader);
    virtual ~AchievementsManager();
    AchievementsManager(const AchievementsManager&) = delete;
    AchievementsManager& operator=(const AchievementsManager&) = delete;

    virtual std::string getAchievementName(const std::string& identifier) const = 0;
    virtual std::string getAchievementDescription(const std::string& identifier) const = 0;
    virtual std::string getCacheFilePath() const = 0;
    virtual void start() {}
    virtual void stop();

    void addAchievementClass(const DynObjectClass* achievementClass);
    void addAchievementsSystem(std::unique_ptr<AchievementsSystem> system);
    const std::vector<std::unique_ptr<AchievementsSystem>>& getSystems() const { return _systems; }
    Achievement::List createAchievements(const std::string& mapFilter);
    // Writes the done flags of these achievements into the cache file
    // (others listed there stay); nothing is written when none changed.
    void saveDoneFlags(const Achievement::List& achievements);

private:
    std::vector<const DynObjectClass*> _classes;
    std::vector<std::unique_ptr<AchievementsSystem>> _systems;
    StreamLoader* _loader;
};

// {"achievements":[{"achievement":"<id>"},...]} and a line feed; an empty
// list gives {"achievements":""}.
std::string achievementsBody(const std::vector<std::string>& identifiers);

class GetAchievementsEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<GetAchievementsEndpoint> create(std::shared_ptr<OAuthGate> gate,
                                                           OAuthGate::ResolutionMode mode, const std::string& gameCode);
    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;
    const std::vector<std::string>& getAchievementIds() const { return _tags; }

private:
    std::vector<std::string> _tags;
};

class GrantAchievementsEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<GrantAchievementsEndpoint> create(std::shared_ptr<OAuthGate> gate,
                                                             OAuthGate::ResolutionMode mode,
                                                             const std::vector<std::string>& identifiers);
    int getMethod() const override { return Download::POST; }
    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
};

class ClearAchievementsEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<ClearAchievementsEndpoint> create(std::shared_ptr<OAuthGate> gate,
                                                             OAuthGate::ResolutionMode mode,
                                                             const std::vector<std::string>& identifiers);
    int getMethod() const override { return Download::DELETE; }
    const std::string& getPath() const override;
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
};

// The account service's achievements system ("vrn"): one operation at a
// time (a call while one runs fails at once), each first getting a
// private-scope token (silent or interactive as asked), then running the
// award endpoints above. Achievements a synchronisation sets done are saved
// in the installed manager's cache file, so they stay done after a restart.
class VrnAchievementsSystem : public AchievementsSystem {
public:
    using GateProvider = std::function<std::shared_ptr<OAuthGate>()>;

    VrnAchievementsSystem(GateProvider gate, std::string gameCode);
    std::string getName() const override { return "vrn"; }
    void synchronize(bool silent, bool grantMissing, const Achievement::List& achievements,
                     SyncCompletion completion) override;
    void grantAchievements(bool silent, const std::vector<std::string>& identifiers, Completion completion) override;
    void clearAchievements(bool silent, Completion completion) override;
    bool isBusy() const { return _busy; }

private:
    // Gets a token, then makes and runs the endpoint; done gets the finished
    // endpoint, or null when no token or no gate could be had.
    void _run(bool silent, std::function<std::shared_ptr<Endpoint>(OAuthGate::ResolutionMode)> make,
              std::function<void(Endpoint*)> done);

    GateProvider _gate;
    std::string _gameCode;
    bool _busy = false;
    std::shared_ptr<Endpoint> _running;
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

} // namespace VRN
