#include "asyncclient/IOService.h"

#include "Loggers.h"

#include <VRN/Logging.h>
#include <VRN/NotificationCenter.h>
#include <boost/log/core.hpp>
#include <boost/log/trivial.hpp>
#include <openssl/ssl.h>

#include <pthread.h>

namespace VRN {

namespace {

// What the IO thread may still use while the process exits. Made before the
// service, so that the service (and its thread) is stopped before they go.
bool prepareProcessServices()
{
    OPENSSL_init_ssl(0, nullptr);
    boost::log::core::get();
    boost::log::trivial::logger::get();
    // A first record makes the logging library's per-thread storage.
    BOOST_LOG_SEV(async::detail::clientLog(), boost::log::trivial::trace) << "online IO service starting";
    async::detail::clientLog();
    async::detail::sessionLog();
    async::detail::sendLog();
    async::detail::receiveLog();
    async::detail::connectorLog();
    NotificationCenter::getInstance();
    return true;
}

} // namespace

IOService& IOService::instance()
{
    static const bool prepared = prepareProcessServices();
    (void)prepared;
    static IOService service;
    return service;
}

IOService::IOService()
    : _context(std::make_shared<asio::io_context>()),
      _work(std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(_context->get_executor())),
      _thread([this]() { _run(); })
{}

IOService::~IOService()
{
    _work.reset();
    _context->stop();
    if (_thread.joinable())
        _thread.join();
}

void IOService::_run()
{
    pthread_setname_np(pthread_self(), "AsyncSession");
    for (;;) {
        try {
            _context->run();
            return;
        } catch (...) {
            BOOST_LOG_TRIVIAL(fatal) << "Unhandled exception in VRN::IOService!";
        }
    }
}

} // namespace VRN
