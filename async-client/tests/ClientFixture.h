/*
 * Connects a client to a loopback TLS server and runs its io_context on a second thread. A test
 * calls start with its server rules, issues queries from its own thread, and waits for the text
 * entries that Recorder adds as they complete. TearDown ends the IO thread before the server goes.
 */
#pragma once
// A client on an IO thread of its own, connected to the test TLS server.
#include "asyncclient/AsyncClient.h"

#include "ClientTestSupport.h"
#include "TestTlsServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace asyncclient::test {

// Records completions from the IO thread.
class Recorder : public Log {
public:
    // A completion that records "label:code".
    template <typename A>
    std::function<void(const std::error_code&, std::shared_ptr<const A>)> completion(const std::string& label)
    {
        // A null answer adds a suffix: code 4 without an answer under "exit" gives "exit:4:empty",
        // success gives "exit:0".
        return [this, label](const std::error_code& error, std::shared_ptr<const A> answer) {
            add(label + ":" + std::to_string(error.value()) + (answer ? "" : ":empty"));
        };
    }
};

class ClientFixture : public ::testing::Test {
protected:
    // Call it once per test: assigning to a thread that is still running would terminate the
    // program.
    void start(const std::string& rules, std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(2000))
    {
        ASSERT_TRUE(sessionCertificates().ok());
        server = std::make_unique<TestTlsServer>(sessionCertificates().serverCert(), sessionCertificates().serverKey(),
                                                 rules);
        io = std::make_shared<asio::io_context>();
        // Keeps run() from returning while no work is pending, so it must exist before the thread
        // starts.
        guard = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(io->get_executor());
        thread = std::thread([this]() { io->run(); });
        async::impl::AsyncClientImpl::Settings settings;
        settings.answerTimeout = answerTimeout;
        settings.tls.caFile = sessionCertificates().caFile();
        client = async::impl::AsyncClientImpl::create(io, settings);
        ASSERT_FALSE(connect());
    }
    std::error_code connect()
    {
        std::promise<std::error_code> done;
        client->connect("localhost", server->port(), false, [&done](const std::error_code& e) { done.set_value(e); });
        auto future = done.get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return std::make_error_code(std::errc::timed_out);
        return future.get();
    }
    void TearDown() override
    {
        client.reset();
        // The guard is null if start did not get this far; then there is no thread to join.
        if (guard) {
            guard.reset();
            io->stop();
            thread.join();
        }
        server.reset();
    }
    std::vector<int> receivedNumbers()
    {
        std::vector<int> numbers;
        for (const auto& packet : server->received())
            numbers.push_back(packet.payload().request_number());
        return numbers;
    }

    std::unique_ptr<TestTlsServer> server;
    // Declared before the guard and the client, so it is destroyed after them.
    std::shared_ptr<asio::io_context> io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    std::thread thread;
    std::shared_ptr<async::impl::AsyncClientImpl> client;
    Recorder recorder;
};

} // namespace asyncclient::test
