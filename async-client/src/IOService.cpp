#include "asyncclient/IOService.h"

#include <VRN/Logging.h>

#include <pthread.h>

namespace VRN {

IOService& IOService::instance()
{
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
