/*
 * Runs tasks on one named VRN::Worker, to which post and runAndWait forward directly, handing back
 * its bool. The worker is built with fixed options that send a task's failure to a log function.
 */
#include "kvlocalengine/ThreadManager.h"

#include <boost/log/trivial.hpp>
#include <boost/system/system_error.hpp>

#include <system_error>

namespace kvdm {

namespace {

void reportFailure(std::exception_ptr failure)
{
    try {
        // Rethrowing is how the type inside an exception_ptr is recovered; the pointer must not be
        // null.
        std::rethrow_exception(failure);
    } catch (const std::system_error& e) {
        // Boost's system_error does not derive from the std class, so each needs its own handler.
        BOOST_LOG_TRIVIAL(fatal) << "Caught system_error with code " << e.code() << " meaning " << e.what() << "\n";
    } catch (const boost::system::system_error& e) {
        BOOST_LOG_TRIVIAL(fatal) << "Caught boost system_error with code " << e.code() << " meaning " << e.what()
                                 << "\n";
    } catch (...) {
        BOOST_LOG_TRIVIAL(fatal) << "Unhandled exception in ThreadManager thread!";
    }
    BOOST_LOG_TRIVIAL(debug) << "ThreadManager end";
}

VRN::Worker::Options options()
{
    VRN::Worker::Options options;
    options.atStop = VRN::Worker::AtStop::RunQueued;
    options.onError = VRN::Worker::OnError::EndWorker;
    options.reportFailure = reportFailure;
    return options;
}

} // namespace

std::shared_ptr<ThreadManager> ThreadManager::start(const std::string& name)
{
    return std::shared_ptr<ThreadManager>(new ThreadManager(name));
}

ThreadManager::ThreadManager(const std::string& name) : _worker(name, options()) {}

// The body runs before _worker is destroyed, so this line is logged ahead of the worker's own
// shutdown.
ThreadManager::~ThreadManager() { BOOST_LOG_TRIVIAL(debug) << "ThreadManager destructor"; }

bool ThreadManager::post(std::function<void()> task) { return _worker.post(std::move(task)); }

bool ThreadManager::runAndWait(const std::function<void()>& task) { return _worker.runAndWait(task); }

} // namespace kvdm
