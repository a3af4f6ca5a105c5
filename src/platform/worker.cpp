#include "platform/worker.h"

#include <QDeadlineTimer>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace platform {

namespace {
// Pools whose task was let go of. Destroying one would wait for its task, so they are kept, and
// kept where they can be found, until the program ends.
std::vector<QThreadPool *> &letGoPools() {
    static std::vector<QThreadPool *> pools;
    return pools;
}
} // namespace

Worker::Worker(QObject *parent) : QObject(parent) {
    m_watcher = new QFutureWatcher<Delivery>(this);
    connect(m_watcher, &QFutureWatcher<Delivery>::finished, this, &Worker::deliver);
    newPool();
}

Worker::~Worker() {
    m_watcher->disconnect(this);
    m_queue.clear();
}

void Worker::newPool() {
    m_pool = new QThreadPool(this);
    // One thread: the tasks run in the order given.
    m_pool->setMaxThreadCount(1);
}

void Worker::enqueue(const QString &key, Work work) {
    if (!key.isEmpty() && !m_queue.empty() && m_queue.back().key == key)
        m_queue.back().work = std::move(work);
    else
        m_queue.push_back(Queued{key, std::move(work)});
    startNext();
}

void Worker::startNext() {
    if (m_running || m_queue.empty())
        return;
    auto work = std::make_shared<Work>(std::move(m_queue.front().work));
    m_queue.pop_front();
    auto promise = std::make_shared<QPromise<Delivery>>();
    m_current = promise->future();
    m_running = true;
    promise->start();
    m_pool->start([promise, work] {
        promise->addResult((*work)());
        promise->finish();
    });
    m_watcher->setFuture(m_current);
}

void Worker::deliver() {
    if (!m_running || !m_current.isFinished())
        return;
    const Delivery delivery = m_current.result();
    m_current = QFuture<Delivery>();
    m_running = false;
    delivery();
    startNext();
}

bool Worker::wait(int ms) {
    const QDeadlineTimer deadline = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    while (m_running) {
        if (!m_pool->waitForDone(deadline.isForever() ? -1 : int(deadline.remainingTime())))
            return false;
        deliver();
    }
    return true;
}

void Worker::letGo() {
    m_queue.clear();
    if (!m_running)
        return;
    // Its end, if the watcher still tells of it, finds nothing running and is dropped.
    m_running = false;
    m_current = QFuture<Delivery>();
    m_pool->setParent(nullptr);
    letGoPools().push_back(m_pool);
    newPool();
}

} // namespace platform
