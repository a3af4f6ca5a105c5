#include "platform/worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

struct Worker::Shared {
    struct Queued {
        QString key;
        Work work;
    };
    std::mutex lock;
    // The owner waits on it for results.
    std::condition_variable resultCame;
    std::deque<Queued> tasks;
    std::deque<Delivery> results;
    bool running = false;
    bool stop = false;
    // The thread runs until it finds no task left; the next task starts another. So no thread of
    // Morvik's waits idle (a process that starts a tool then forks with no other thread).
    bool alive = false;
    // Whom a result wakes; null once the owner let the thread go.
    Worker *owner = nullptr;
    std::thread thread;
};

Worker::Worker(QObject *parent) : QObject(parent) {}

Worker::~Worker() {
    if (!m_shared)
        return;
    {
        const std::lock_guard<std::mutex> held(m_shared->lock);
        m_shared->stop = true;
        m_shared->owner = nullptr;
        m_shared->tasks.clear();
    }
    if (m_shared->thread.joinable())
        m_shared->thread.join();
}

void Worker::enqueue(const QString &key, Work work) {
    if (!m_shared) {
        m_shared = std::make_shared<Shared>();
        m_shared->owner = this;
    }
    bool start = false;
    {
        const std::lock_guard<std::mutex> held(m_shared->lock);
        auto &tasks = m_shared->tasks;
        const auto waiting = key.isEmpty()
                                 ? tasks.end()
                                 : std::find_if(tasks.begin(), tasks.end(),
                                                [&key](const Shared::Queued &q) { return q.key == key; });
        if (waiting != tasks.end())
            waiting->work = std::move(work);
        else
            tasks.push_back(Shared::Queued{key, std::move(work)});
        start = !m_shared->alive;
        m_shared->alive = true;
    }
    if (start) {
        // The thread before it found nothing left and has ended, or is about to.
        if (m_shared->thread.joinable())
            m_shared->thread.join();
        m_shared->thread = std::thread(loop, m_shared);
    }
}

void Worker::loop(std::shared_ptr<Shared> s) {
    {
        const std::lock_guard<std::mutex> held(s->lock);
        if (s->stop || s->tasks.empty()) {
            s->alive = false;
            return;
        }
    }
    for (;;) {
        Work work;
        {
            const std::lock_guard<std::mutex> held(s->lock);
            work = std::move(s->tasks.front().work);
            s->tasks.pop_front();
            s->running = true;
        }
        Delivery delivery = work();
        // The task's values are let go of here, on its own thread.
        work = nullptr;
        const std::lock_guard<std::mutex> held(s->lock);
        s->running = false;
        s->results.push_back(std::move(delivery));
        s->resultCame.notify_all();
        // Posted under the lock, so that the owner cannot be gone in between.
        if (s->owner)
            QMetaObject::invokeMethod(s->owner, "deliver", Qt::QueuedConnection);
        if (s->stop || s->tasks.empty()) {
            s->alive = false;
            return;
        }
    }
}

int Worker::pending() const {
    if (!m_shared)
        return 0;
    const std::lock_guard<std::mutex> held(m_shared->lock);
    return int(m_shared->tasks.size() + m_shared->results.size()) + (m_shared->running ? 1 : 0);
}

void Worker::deliver() {
    // One result at a time: what it does may give new tasks or wait for others.
    while (m_shared) {
        Delivery delivery;
        {
            std::unique_lock<std::mutex> held(m_shared->lock);
            if (m_shared->results.empty()) {
                const bool ended = !m_shared->alive;
                held.unlock();
                if (ended && m_shared->thread.joinable())
                    m_shared->thread.join();
                return;
            }
            delivery = std::move(m_shared->results.front());
            m_shared->results.pop_front();
        }
        delivery();
    }
}

bool Worker::wait(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    while (m_shared) {
        {
            std::unique_lock<std::mutex> held(m_shared->lock);
            const auto some = [&] {
                return !m_shared->results.empty() || (!m_shared->running && m_shared->tasks.empty());
            };
            if (ms < 0)
                m_shared->resultCame.wait(held, some);
            else if (!m_shared->resultCame.wait_until(held, deadline, some))
                return false;
            if (m_shared->results.empty())
                return true;
        }
        deliver();
    }
    return true;
}

void Worker::letGo() {
    if (!m_shared)
        return;
    {
        const std::lock_guard<std::mutex> held(m_shared->lock);
        m_shared->tasks.clear();
        m_shared->results.clear();
        m_shared->owner = nullptr;
        // The thread ends after the task it runs, or at once when it runs none.
        m_shared->stop = true;
    }
    if (m_shared->thread.joinable())
        m_shared->thread.detach();
    m_shared.reset();
}

} // namespace platform
