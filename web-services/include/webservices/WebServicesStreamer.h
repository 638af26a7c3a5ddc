#pragma once
// Runs queued web services one at a time, in push order, on a thread of its
// own ("WSStreamer"), spacing starts by at least 1000 / rate milliseconds and
// only while the system reports an internet connection.
//
// Contract:
// - push() may be called from any thread; it refuses (false, logged) a
//   service when the queue is full.
// - A service leaves the queue once its completion has run, whatever the
//   outcome; nothing is retried. Failures are logged with their duration.
// - Services are executed on the main thread (handed over through the
//   engine's operation pool) and never while the streamer holds a lock, so
//   a service refused at once completes without blocking the streamer.
// - The destructor stops the thread and releases what is still queued,
//   unexecuted; a running service is released and reports nothing.
#include "webservices/WebService.h"

#include <memory>

namespace VRN {

class Worker;

class WebServicesStreamer {
public:
    WebServicesStreamer(unsigned maxQueueSize, float maxDownloadsPerSecond);
    ~WebServicesStreamer();
    WebServicesStreamer(const WebServicesStreamer&) = delete;
    WebServicesStreamer& operator=(const WebServicesStreamer&) = delete;

    bool push(std::shared_ptr<WebService> service);
    std::size_t queueSize() const;

    struct State;

private:
    std::shared_ptr<State> _state;
    std::unique_ptr<Worker> _thread;
};

} // namespace VRN
