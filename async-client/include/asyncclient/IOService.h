#pragma once
// The process's online IO context and its one thread "AsyncSession", made
// on first use. Contract: a handler that throws is logged ("Unhandled
// exception in VRN::IOService!") and the context runs on; at process exit
// the keep-alive is released, the context stopped and the thread joined.
#include <asio.hpp>

#include <memory>
#include <thread>

namespace VRN {

class IOService {
public:
    static IOService& instance();
    std::shared_ptr<asio::io_context> context() const { return _context; }
    ~IOService();

private:
    IOService();
    void _run();

    std::shared_ptr<asio::io_context> _context;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> _work;
    std::thread _thread;
};

} // namespace VRN
