#include "webservices/Achievements.h"

#include "webservices/WebService.h"

#include "VRN/DurableFiles.h"
#include "VRN/NotificationCenter.h"
#include "VRN/SystemUtils.h"

#include <achievement.pb.h>

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace VRN {

const char* const kAchievementsSynchronisedNotification = "kAchievementsSynchronisedNotification";
const char* const kAchievementDoneNotification = "AchievementDone";
const char* const kAchievementRestoredAsDoneNotification = "AchievementRestoredAsDone";

const DynObjectClass& Achievement::dynClass()
{
    static const DynObjectClass record("Achievement");
    return record;
}

// ---- FileStreamLoader

bool FileStreamLoader::load(const std::string& path, const Reader& reader)
{
    std::ifstream in(path, std::ios::binary);
    return reader(in);
}

bool FileStreamLoader::save(const std::string& path, const Writer& writer)
{
    std::ostringstream out(std::ios::binary);
    bool result = writer(out);
    std::string bytes = out.str();
    // A writer that removed the file and wrote nothing leaves it removed.
    if (!result || (bytes.empty() && !fileExists(path)))
        return result;
    std::string error;
    if (!writeFileDurably(path, bytes.data(), bytes.size(), &error)) {
        BOOST_LOG_TRIVIAL(warning) << "FileStreamLoader::save - " << error;
        return false;
    }
    return result;
}

// ---- AchievementsCacheFile

AchievementsCacheFile::AchievementsCacheFile(std::string path, StreamLoader& loader)
    : _path(std::move(path)), _loader(loader)
{
    _loader.load(_path, [this](std::istream& in) {
        // A file that failed to open reads as nothing: not even an empty record.
        if (!in.good())
            return false;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return false;
        com::vornhale::AchievementsCache cache;
        if (!cache.ParseFromString(bytes))
            return false;
        for (const auto& id : cache.achievement_id())
            _done.insert(id);
        return true;
    });
}

void AchievementsCacheFile::update(const Achievement::List& achievements)
{
    bool changed = false;
    for (const auto& achievement : achievements) {
        std::string id = achievement->getIdentifier();
        bool known = _done.count(id) > 0;
        if (achievement->done && !known) {
            _done.insert(id);
            changed = true;
        } else if (!achievement->done && known) {
            _done.erase(id);
            changed = true;
        }
    }
    if (changed)
        _save();
}

void AchievementsCacheFile::_save()
{
    _loader.save(_path, [this](std::ostream& out) {
        if (_done.empty()) {
            removeFile(_path);
            return true;
        }
        com::vornhale::AchievementsCache cache;
        for (const auto& id : _done)
            cache.add_achievement_id(id);
        std::string bytes;
        if (!cache.SerializeToString(&bytes))
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    });
}

// ---- AchievementsManager

namespace {

std::unique_ptr<AchievementsManager>& installed()
{
    static std::unique_ptr<AchievementsManager> manager;
    return manager;
}

} // namespace

void AchievementsManager::setInstance(std::unique_ptr<AchievementsManager> manager)
{
    auto& current = installed();
    if (manager && manager == current)
        return;
    if (current)
        current->stop();
    auto previous = std::move(current);
    current = std::move(manager);
    previous.reset();
    if (current)
        current->start();
}

AchievementsManager* AchievementsManager::getInstance() { return installed().get(); }

AchievementsManager::AchievementsManager(StreamLoader* loader) : _loader(loader)
{
    Achievement::dynClass().registerClass();
}

AchievementsManager::~AchievementsManager() = default;

void AchievementsManager::stop() { NotificationCenter::getInstance().removeObserver(this); }

void AchievementsManager::addAchievementClass(const DynObjectClass* achievementClass)
{
    if (achievementClass)
        _classes.push_back(achievementClass);
}

void AchievementsManager::addAchievementsSystem(std::unique_ptr<AchievementsSystem> system)
{
    if (system)
        _systems.push_back(std::move(system));
}

Achievement::List AchievementsManager::createAchievements(const std::string& mapFilter)
{
    Achievement::List result;
    for (const auto* achievementClass : _classes) {
        std::unique_ptr<DynObject> object(achievementClass->createInstance());
        auto* raw = dynamic_cast<Achievement*>(object.get());
        if (!raw) {
            BOOST_LOG_TRIVIAL(error) << "AchievementsManager::createAchievements - " << achievementClass->name()
                                     << " is not an achievement";
            continue;
        }
        object.release();
        std::shared_ptr<Achievement> achievement(raw);
        auto maps = achievement->getMapIds();
        if (mapFilter.empty() || maps.empty() || std::find(maps.begin(), maps.end(), mapFilter) != maps.end())
            result.push_back(std::move(achievement));
    }
    if (result.empty() || !_loader)
        return result;
    AchievementsCacheFile store(getCacheFilePath(), *_loader);
    for (const auto& achievement : result)
        achievement->done = store.contains(achievement->getIdentifier());
    for (const auto& achievement : result) {
        achievement->restoring = true;
        achievement->initialize(result);
        achievement->restoring = false;
    }
    store.update(result);
    return result;
}

void AchievementsManager::saveDoneFlags(const Achievement::List& achievements)
{
    if (achievements.empty() || !_loader)
        return;
    AchievementsCacheFile(getCacheFilePath(), *_loader).update(achievements);
}

// ---- Award endpoints

std::string achievementsBody(const std::vector<std::string>& identifiers)
{
    if (identifiers.empty())
        return "{\"achievements\":\"\"}\n";
    std::string body = "{\"achievements\":[";
    for (std::size_t i = 0; i < identifiers.size(); ++i)
        body += (i ? ",{\"achievement\":" : "{\"achievement\":") + jsonQuote(identifiers[i]) + "}";
    return body + "]}\n";
}

namespace {

const std::string& awardsPath()
{
    static const std::string path = "main/v1/user/me/awards";
    return path;
}

} // namespace

std::shared_ptr<GetAchievementsEndpoint> GetAchievementsEndpoint::create(std::shared_ptr<OAuthGate> gate,
                                                                         OAuthGate::ResolutionMode mode,
                                                                         const std::string& gameCode)
{
    auto endpoint = std::make_shared<GetAchievementsEndpoint>(std::move(gate), mode);
    endpoint->setParameter("game", gameCode);
    endpoint->setParameter("limit", 100);
    return endpoint;
}

const std::string& GetAchievementsEndpoint::getPath() const { return awardsPath(); }

void GetAchievementsEndpoint::onEndDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    if (key == "tag")
        _tags.push_back(value);
}

std::shared_ptr<GrantAchievementsEndpoint>
GrantAchievementsEndpoint::create(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode,
                                  const std::vector<std::string>& identifiers)
{
    auto endpoint = std::make_shared<GrantAchievementsEndpoint>(std::move(gate), mode);
    endpoint->setHeader("Content-Type", "application/json");
    endpoint->setBodyText(achievementsBody(identifiers));
    return endpoint;
}

const std::string& GrantAchievementsEndpoint::getPath() const { return awardsPath(); }

std::shared_ptr<ClearAchievementsEndpoint>
ClearAchievementsEndpoint::create(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode,
                                  const std::vector<std::string>& identifiers)
{
    auto endpoint = std::make_shared<ClearAchievementsEndpoint>(std::move(gate), mode);
    endpoint->setHeader("Content-Type", "application/json");
    endpoint->setBodyText(achievementsBody(identifiers));
    return endpoint;
}

const std::string& ClearAchievementsEndpoint::getPath() const { return awardsPath(); }

// ---- VrnAchievementsSystem

VrnAchievementsSystem::VrnAchievementsSystem(GateProvider gate, std::string gameCode)
    : _gate(std::move(gate)), _gameCode(std::move(gameCode))
{}

void VrnAchievementsSystem::_run(bool silent, std::function<std::shared_ptr<Endpoint>(OAuthGate::ResolutionMode)> make,
                                 std::function<void(Endpoint*)> done)
{
    auto gate = _gate ? _gate() : nullptr;
    if (!gate)
        return done(nullptr);
    auto mode = silent ? OAuthGate::Silent : OAuthGate::Interactive;
    std::weak_ptr<int> alive = _lifetime;
    gate->retrieveTokenForScope(
        OAuthToken::Private, mode, [this, alive, make, done, mode](std::shared_ptr<OAuthToken> token) {
            if (alive.expired())
                return;
            if (!token)
                return done(nullptr);
            _running = make(mode);
            _running->execute([this, alive, done](WebService* service, const boost::system::error_code&) {
                if (alive.expired())
                    return;
                auto keep = std::move(_running);
                _running.reset();
                done(static_cast<Endpoint*>(service));
            });
        });
}

void VrnAchievementsSystem::synchronize(bool silent, bool grantMissing, const Achievement::List& achievements,
                                        SyncCompletion completion)
{
    if (_busy)
        return completion(this, false, achievements);
    _busy = true;
    std::weak_ptr<int> alive = _lifetime;
    std::string game = _gameCode;
    auto gateProvider = _gate;
    _run(
        silent,
        [gateProvider, game](OAuthGate::ResolutionMode mode) -> std::shared_ptr<Endpoint> {
            return GetAchievementsEndpoint::create(gateProvider(), mode, game);
        },
        [this, alive, silent, grantMissing, achievements, completion](Endpoint* endpoint) {
            if (!endpoint || !endpoint->isSuccessful()) {
                _busy = false;
                return completion(this, false, achievements);
            }
            const auto& tags = static_cast<GetAchievementsEndpoint*>(endpoint)->getAchievementIds();
            std::vector<std::string> missing;
            bool restored = false;
            for (const auto& achievement : achievements) {
                bool awarded = std::find(tags.begin(), tags.end(), achievement->getIdentifier()) != tags.end();
                if (!achievement->done && awarded)
                    achievement->done = restored = true;
                else if (achievement->done && !awarded)
                    missing.push_back(achievement->getIdentifier());
            }
            if (restored)
                if (auto* manager = AchievementsManager::getInstance())
                    manager->saveDoneFlags(achievements);
            _busy = false;
            if (!grantMissing || missing.empty())
                return completion(this, true, achievements);
            grantAchievements(silent, missing, [achievements, completion](AchievementsSystem* system, bool ok) {
                completion(system, ok, achievements);
            });
        });
}

void VrnAchievementsSystem::grantAchievements(bool silent, const std::vector<std::string>& identifiers,
                                              Completion completion)
{
    if (_busy)
        return completion(this, false);
    if (identifiers.empty())
        return completion(this, true);
    _busy = true;
    auto gateProvider = _gate;
    _run(
        silent,
        [gateProvider, identifiers](OAuthGate::ResolutionMode mode) -> std::shared_ptr<Endpoint> {
            return GrantAchievementsEndpoint::create(gateProvider(), mode, identifiers);
        },
        [this, completion](Endpoint* endpoint) {
            _busy = false;
            completion(this, endpoint && endpoint->isSuccessful());
        });
}

void VrnAchievementsSystem::clearAchievements(bool silent, Completion completion)
{
    if (_busy)
        return completion(this, false);
    std::vector<std::string> identifiers;
    if (auto* manager = AchievementsManager::getInstance())
        for (const auto& achievement : manager->createAchievements(std::string()))
            identifiers.push_back(achievement->getIdentifier());
    _busy = true;
    auto gateProvider = _gate;
    _run(
        silent,
        [gateProvider, identifiers](OAuthGate::ResolutionMode mode) -> std::shared_ptr<Endpoint> {
            return ClearAchievementsEndpoint::create(gateProvider(), mode, identifiers);
        },
        [this, completion](Endpoint* endpoint) {
            _busy = false;
            completion(this, endpoint && endpoint->isSuccessful());
        });
}

} // namespace VRN
