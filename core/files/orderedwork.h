// Items done on worker threads and taken back in the order they were
// handed in: the bzip2 block packer and unpacker each run their blocks
// through one.
//
// Workers start as items come, up to the count given (none: the taker does
// every item). Each worker keeps a Context for the items it does (memory
// kept from one item for the next); a taker that waits for an item no
// worker has started does it itself, with a context of its own. An item
// may be handed in with a weight (its bytes) that counts towards Full()
// until the item is done.
//
// One thread hands items in and takes them back; the work runs on the
// workers and, at times, on that thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct NoWorkContext {};

template <typename Item, typename Context = NoWorkContext>
class OrderedWork {
public:
    using Work = std::function<void(Item&, Context&)>;

    // heldLimit: Full() once the weight of the items not yet done reaches
    // it (0: no limit).
    OrderedWork(unsigned workers, Work work, size_t heldLimit = 0)
        : m_work(std::move(work)),
          m_threads(workers),
          m_heldLimit(heldLimit)
    {}
    ~OrderedWork() { Stop(); }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void Submit(std::unique_ptr<Item> item, size_t weight = 0)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_order.push_back(Entry{std::move(item), weight});
            m_todo.push_back(&m_order.back());
            m_held += weight;
        }
        // A single item is left to the taker: a stream of one block needs
        // no thread.
        if (m_workers.size() < m_threads && m_order.size() >= 2) {
            try {
                m_workers.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                m_threads = static_cast<unsigned>(m_workers.size());  // the taker does the rest
            }
        }
        m_wake.notify_one();
    }

    bool Empty() const { return m_order.empty(); }

    // Whether the taker should wait for the next item before handing in
    // more: enough queued for every worker, or the weight limit reached.
    bool Full() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order.size() >= 2 * static_cast<size_t>(m_threads) + 1 || (m_heldLimit && m_held >= m_heldLimit);
    }

    // The next item in order, done: waits for it (doing it when no worker
    // has started it) when wait is set, else null when it is not done yet.
    // Null when nothing is queued.
    std::unique_ptr<Item> Take(bool wait)
    {
        if (m_order.empty())
            return nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        Entry& front = m_order.front();
        if (wait && !front.started) {
            // The earliest item not started heads the to-do list.
            front.started = true;
            m_todo.pop_front();
            lock.unlock();
            m_work(*front.item, m_takerContext);
            lock.lock();
            Finished(front);
        }
        if (wait)
            m_done.wait(lock, [&front] { return front.done; });
        if (!front.done)
            return nullptr;
        std::unique_ptr<Item> item = std::move(front.item);
        m_order.pop_front();
        return item;
    }

    // Lets the items being done end and drops the rest.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_todo.clear();
        }
        m_wake.notify_all();
        for (std::thread& t : m_workers)
            t.join();
        m_workers.clear();
        m_order.clear();
        m_held = 0;
    }

private:
    struct Entry {
        std::unique_ptr<Item> item;
        size_t weight = 0;
        bool started = false;
        bool done = false;
    };

    void Finished(Entry& entry)
    {
        entry.done = true;
        m_held -= entry.weight;
    }

    void Run()
    {
        Context context;
        for (;;) {
            Entry* entry = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_todo.empty(); });
                if (m_stop)
                    return;
                entry = m_todo.front();
                m_todo.pop_front();
                entry->started = true;
            }
            m_work(*entry->item, context);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                Finished(*entry);
            }
            m_done.notify_all();
        }
    }

    Work m_work;
    unsigned m_threads;
    size_t m_heldLimit;
    Context m_takerContext;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::deque<Entry> m_order;  // handed in, in order; entries stay put while others come and go
    std::deque<Entry*> m_todo;  // not started yet
    size_t m_held = 0;          // weight of the items not done yet
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
