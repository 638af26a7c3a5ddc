/*
 * Gives manager tests a private data folder and remote services that answer only when told to. The
 * folder fixture points XDG_DATA_HOME at a temporary directory and drops the shared objects after
 * the test, so that settings do not leak into the next one. The fakes queue a request with its
 * completion and return an object that merely notes cancelling; answer then completes the oldest
 * request unless it was cancelled. A test can also call a queued completion itself, to play an
 * answer that comes too late.
 */
#pragma once
// A private writable folder for tests of the managers that keep files and
// user defaults, and fake remote services answered by hand.
#include "gxmanagers/RemoteFetcher.h"

#include "gx/GXFileUtils.h"
#include "gx/GXObject.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"
#include "testsupport/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace managertest {

class WritableFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the test body runs, so that what first looks for the folder there finds the
        // temporary one. The 1 replaces a value that is already set.
        setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
        gx::GXPoolManager::sharedPoolManager()->push();
    }
    // The shared objects would outlive the fixture, so they are dropped here, while the variable
    // still names this test's folder.
    void TearDown() override
    {
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        gx::GXPoolManager::purgePoolManager();
        unsetenv("XDG_DATA_HOME");
    }
    // Ends in a slash, so a file name can be appended directly.
    std::string saveFolder() const { return _home.path() + "/Vornhale/gxmanagers_tests/"; }
    // As a new run of the program finds the folder.
    void restart()
    {
        gx::GXUserDefault::purgeSharedUserDefault();
        gx::GXUserDefault::invalidateUserDefault();
        gx::UserDefaultDocument::instance().clearLoadStatus();
        gx::GXFileUtils::purgeFileUtils();
        // The pool and the folder are left alone: objects the test holds stay alive, and what was
        // saved can be read again.
        gx::GXFileUtils::sharedFileUtils()->getVirtualFilesManager().restore("");
    }

    testsupport::TempDir _home;
};

// A request a test completes itself; cancelling marks it.
struct ManualRequest : gx::extension::RemoteRequest {
    void cancel() override { cancelled = true; }
    bool cancelled = false;
};

// Keeps every user look-up for the test to answer.
class FakeUserService : public gx::extension::UserDetailsService {
public:
    struct Pending {
        int32_t userId;
        std::vector<std::string> sections;
        Completion completion;
        std::shared_ptr<ManualRequest> request;
    };
    std::shared_ptr<gx::extension::RemoteRequest> requestUser(int32_t userId, const std::vector<std::string>& sections,
                                                              Completion completion) override
    {
        auto request = std::make_shared<ManualRequest>();
        pending.push_back({userId, sections, std::move(completion), request});
        return request;
    }
    // Answers the oldest look-up unless it was cancelled; false when none waits.
    bool answer(const gx::extension::UserDetailsResult& result)
    {
        if (pending.empty())
            return false;
        // Taken out of the queue before the completion runs, because the completion may make a new
        // request and so change the queue.
        Pending p = pending.front();
        pending.pop_front();
        // A cancelled look-up is used up without a callback, and the result is still true.
        if (!p.request->cancelled)
            p.completion(result);
        return true;
    }
    std::deque<Pending> pending;
};

// Works like FakeUserService, and also notes the byte limit for tests to check. The limit is not
// applied to the answers.
class FakeFetcher : public gx::extension::RemoteFetcher {
public:
    struct Pending {
        VRN::URL url;
        Completion completion;
        std::shared_ptr<ManualRequest> request;
        std::size_t maxBytes = 0;
    };
    std::shared_ptr<gx::extension::RemoteRequest> fetch(const VRN::URL& url, std::size_t maxBytes,
                                                        Completion completion) override
    {
        auto request = std::make_shared<ManualRequest>();
        pending.push_back({url, std::move(completion), request, maxBytes});
        return request;
    }
    bool answer(const gx::extension::RemoteResponse& response)
    {
        if (pending.empty())
            return false;
        Pending p = pending.front();
        pending.pop_front();
        if (!p.request->cancelled)
            p.completion(response);
        return true;
    }
    std::deque<Pending> pending;
};

// A successful response with the text as its bytes, without a closing zero. Fields not set here
// keep their defaults.
inline gx::extension::RemoteResponse bodyResponse(const std::string& text)
{
    gx::extension::RemoteResponse r;
    r.ok = true;
    r.body = std::make_shared<std::vector<char>>(text.begin(), text.end());
    return r;
}

} // namespace managertest
