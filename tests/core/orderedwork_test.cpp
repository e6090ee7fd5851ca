// Items handed to worker threads come back in the order they went in,
// whoever does them and however long each takes; the weight of items not
// done yet holds the taker back; stopping drops what no worker started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/files/orderedwork.h"

namespace orderedworktest {

// Drives OrderedWork from one thread that both submits items and takes them back, while the
// function given to the constructor does the work on each. The first test records in Item what was
// computed and by which thread; the other two hold the workers at a Gate, so that the queue can be
// examined at a known moment.
struct Item {
    int index = 0;
    int result = 0;
    std::thread::id doneBy;
};

// Counts the items each context did: a context is kept per worker.
struct Tally {
    int items = 0;
};

TEST(OrderedWork, ItemsComeBackInOrderWithAnyNumberOfWorkers)
{
    for (const unsigned workers : {0u, 1u, 3u}) {
        SCOPED_TRACE(workers);
        std::atomic<int> tallied{0};
        // tallied is shared by the threads and so is atomic, while a Tally belongs to one worker
        // and needs no lock. Item 0 sleeps 2000 microseconds and item 19 only 100.
        OrderedWork<Item, Tally> work(workers, [&](Item& item, Tally& tally) {
            // Early items take longest, so later ones are done first.
            std::this_thread::sleep_for(std::chrono::microseconds((20 - item.index % 20) * 100));
            item.result = item.index * item.index;
            item.doneBy = std::this_thread::get_id();
            ++tally.items;
            ++tallied;
        });
        std::vector<int> taken;
        bool takerWorked = false, workerWorked = false;
        auto takeOne = [&](bool wait) {
            std::unique_ptr<Item> item = work.Take(wait);
            if (!item)
                return false;
            EXPECT_EQ(item->result, item->index * item->index);
            (item->doneBy == std::this_thread::get_id() ? takerWorked : workerWorked) = true;
            taken.push_back(item->index);
            return true;
        };
        for (int i = 0; i < 60; ++i) {
            auto item = std::make_unique<Item>();
            item->index = i;
            work.Submit(std::move(item));
            // While the queue is full, Take waits, which makes room; otherwise it just collects
            // what is ready and the loop ends at the first null.
            while (takeOne(work.Full())) {
            }
        }
        while (!work.Empty())
            takeOne(true);
        ASSERT_EQ(taken.size(), 60u);
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(taken[static_cast<size_t>(i)], i);
        EXPECT_EQ(tallied.load(), 60);
        // With no workers, the taking thread has to do the items itself. With workers it may or
        // may not help, so only their share is checked.
        if (workers == 0) {
            EXPECT_TRUE(takerWorked);
            EXPECT_FALSE(workerWorked);
        } else {
            EXPECT_TRUE(workerWorked);
        }
    }
}

// Work that waits until the test opens the gate.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> started{0};

    void Pass()
    {
        // Counted before blocking, so WaitStarted also sees the calls held at the gate.
        ++started;
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void Open()
    {
        {
            // Setting open under the mutex keeps a waiter from missing the notification between
            // its check and its sleep.
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void WaitStarted(int n)
    {
        while (started.load() < n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TEST(OrderedWork, WeightNotYetDoneMakesItFullUntilTaken)
{
    Gate gate;
    OrderedWork<Item> work(
        4, [&](Item&, NoWorkContext&) { gate.Pass(); }, 100);
    // The limit is 100: one item of 60 is below it, two make 120.
    work.Submit(std::make_unique<Item>(), 60);
    EXPECT_FALSE(work.Full());
    work.Submit(std::make_unique<Item>(), 60);
    EXPECT_TRUE(work.Full());
    gate.WaitStarted(1);
    EXPECT_EQ(work.Take(false), nullptr);
    gate.Open();
    EXPECT_NE(work.Take(true), nullptr);
    EXPECT_NE(work.Take(true), nullptr);
    EXPECT_FALSE(work.Full());
    EXPECT_TRUE(work.Empty());
    // With nothing left, even a waiting Take returns null instead of blocking.
    EXPECT_EQ(work.Take(true), nullptr);
}

TEST(OrderedWork, StopLetsStartedItemsEndAndDropsTheRest)
{
    Gate gate;
    std::atomic<int> finished{0};
    OrderedWork<Item> work(2, [&](Item&, NoWorkContext&) {
        gate.Pass();
        ++finished;
    });
    for (int i = 0; i < 10; ++i)
        work.Submit(std::make_unique<Item>());
    // Both workers must hold an item before Stop; the other eight are then still unstarted.
    gate.WaitStarted(2);
    // Stop is called while the gate is shut, so another thread has to open it. Opened before Stop,
    // the gate would let the workers go on to further items and finished could pass 2.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.Open();
    });
    work.Stop();
    opener.join();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_TRUE(work.Empty());
}

}  // namespace orderedworktest
