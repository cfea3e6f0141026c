/*
 * Runs small workers and checks on which thread each part of their work takes place. A worker
 * hands calls to the main thread and waits for their outcome; the main thread serves them inside
 * WaitFor or, in a program with its own loop, through CheckSynchronize once the wake hook has
 * signalled. The termination handler also runs on the main thread, after Execute. The hook
 * outlives the test that sets it unless cleared, so that test removes it at the end.
 */
#include "rtl/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A worker whose Execute is given by the test.
class Worker final : public TThread {
  public:
    explicit Worker(std::function<void(Worker&)> body) : body_(std::move(body)) {}
    ~Worker() override {
        // A worker that frees itself cannot be asked whether it is gone, so it reports through a
        // flag that lives outside it.
        if (destroyed) *destroyed = true;
    }
    // Gives the test bodies, and the main thread itself, a public way to Synchronize.
    void Sync(const std::function<void()>& f) { Synchronize(f); }

    std::atomic<bool>* destroyed = nullptr;

  protected:
    void Execute() override { body_(*this); }

  private:
    // The body receives the worker as its argument and so can call Sync or Terminated without
    // capturing it.
    std::function<void(Worker&)> body_;
};

TEST(Thread, SynchronisedCallsRunOnTheMainThreadWhileWaitForWaits) {
    std::vector<std::thread::id> ran_on;
    std::vector<int> order;
    std::thread::id worker_id;
    Worker w([&](Worker& self) {
        worker_id = std::this_thread::get_id();
        for (int i = 0; i < 50; ++i) {
            self.Sync([&, i] {
                // The vectors need no lock: these pushes run on the main thread while the worker
                // waits, and the test reads them after WaitFor.
                ran_on.push_back(std::this_thread::get_id());
                order.push_back(i);
            });
        }
    });
    w.Start();
    w.WaitFor();

    ASSERT_EQ(ran_on.size(), 50u);
    for (const auto& id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_NE(worker_id, std::this_thread::get_id());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(MainThreadID(), std::this_thread::get_id());
    EXPECT_TRUE(w.Finished());
}

TEST(Thread, IsCreatedSuspendedAndStartsOnce) {
    std::atomic<int> runs{0};
    {
        Worker never([&](Worker&) { ++runs; });
        never.WaitFor();  // never started: returns at once
    }
    // Checked after the worker's scope has closed, so destroying an unstarted worker must not run
    // its body either.
    EXPECT_EQ(runs, 0);

    Worker w([&](Worker&) { ++runs; });
    EXPECT_EQ(runs, 0);
    w.Start();
    // The second Start is refused without disturbing the first run, which still counts exactly
    // once.
    EXPECT_THROW(w.Start(), EThread);
    w.WaitFor();
    EXPECT_EQ(runs, 1);
}

// The termination handler runs on the main thread after Execute, whether Execute returned or
// raised; what Execute raised is kept.
TEST(Thread, TerminationHandlerRunsAfterExecuteAlsoWhenItThrows) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "Execute throws" : "Execute returns");
        std::atomic<bool> executed{false};
        bool handler_saw_executed = false;
        std::thread::id handler_thread;
        TObject* sender = nullptr;
        Worker w([&](Worker&) {
            executed = true;
            if (throws) throw std::runtime_error("walk failed");
        });
        w.OnTerminate = [&](TObject* s) {
            // Copied at the moment the handler runs; checking executed after WaitFor would not
            // prove the order.
            handler_saw_executed = executed;
            handler_thread = std::this_thread::get_id();
            sender = s;
        };
        w.Start();
        w.WaitFor();

        EXPECT_TRUE(handler_saw_executed);
        EXPECT_EQ(handler_thread, std::this_thread::get_id());
        EXPECT_EQ(sender, &w);
        if (throws) {
            ASSERT_TRUE(w.FatalException());
            try {
                // An exception pointer cannot be looked into directly, so it is thrown again to
                // reach its type and text.
                std::rethrow_exception(w.FatalException());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "walk failed");
            }
        } else {
            EXPECT_FALSE(w.FatalException());
        }
    }
}

TEST(Thread, ExceptionInASynchronisedCallIsRaisedOnTheWorker) {
    std::string caught;
    bool went_on = false;
    Worker w([&](Worker& self) {
        try {
            // Thrown on the main thread and caught on the worker, with its own type and error code
            // intact.
            self.Sync([] { throw EInOutError(5, "Access is denied"); });
        } catch (const EInOutError& e) {
            caught = e.Message() + " " + std::to_string(e.ErrorCode);
        }
        // A second call shows that the failed one has not blocked later ones.
        self.Sync([&] { went_on = true; });
    });
    w.Start();
    w.WaitFor();
    EXPECT_EQ(caught, "Access is denied 5");
    EXPECT_TRUE(went_on);
    EXPECT_FALSE(w.FatalException());
}

TEST(Thread, TerminateIsSeenByTheWorker) {
    std::atomic<bool> running{false};
    Worker w([&](Worker& self) {
        running = true;
        while (!self.Terminated()) std::this_thread::yield();
    });
    w.Start();
    while (!running) std::this_thread::yield();
    EXPECT_FALSE(w.Terminated());
    w.Terminate();
    w.WaitFor();
    EXPECT_TRUE(w.Terminated());
}

// A program with its own loop: the wake-up hook tells the loop to serve the queue; the worker
// frees itself once its termination handler has run there.
TEST(Thread, WakeHookDrivesAnEventLoopAndTheThreadFreesItself) {
    std::mutex m;
    std::condition_variable posted;
    int pending = 0;
    SetWakeMainThread([&] {
        std::lock_guard<std::mutex> g(m);
        // Counting under the mutex keeps a signal that arrives before the loop starts waiting: the
        // wait then finds pending above zero.
        ++pending;
        posted.notify_one();
    });

    std::atomic<bool> destroyed{false};
    int synced = 0;
    bool terminated_handler = false;
    auto* w = new Worker([&](Worker& self) {
        for (int i = 0; i < 10; ++i) self.Sync([&] { ++synced; });
    });
    w->destroyed = &destroyed;
    // Set before Start along with the other fields. Once started, the worker may delete itself at
    // any time the loop serves it, so the pointer is not used again.
    w->FreeOnTerminate = true;
    w->OnTerminate = [&](TObject*) { terminated_handler = true; };
    w->Start();

    // If the worker never goes away, the loop gives up after 30 seconds and the expectations fail
    // instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!destroyed && std::chrono::steady_clock::now() < deadline) {
        {
            std::unique_lock<std::mutex> g(m);
            posted.wait_for(g, std::chrono::milliseconds(10), [&] { return pending > 0; });
            // Cleared before the queue is served, so a signal that comes in during serving counts
            // for the next round.
            pending = 0;
        }
        CheckSynchronize();
    }
    // The hook refers to local variables and must be gone before they are.
    SetWakeMainThread(nullptr);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(synced, 10);
    EXPECT_TRUE(terminated_handler);
}

TEST(Thread, SynchronizeOnTheMainThreadRunsAtOnceAndCheckSynchronizeElsewhereIsRefused) {
    bool refused = false;
    std::thread other([&] {
        try {
            CheckSynchronize();
        } catch (const EThread&) {
            refused = true;
        }
    });
    other.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(CheckSynchronize()) << "nothing queued";

    Worker w([](Worker&) {});
    int ran = 0;
    w.Sync([&] { ++ran; });  // on the main thread: no queue, no worker
    EXPECT_EQ(ran, 1);
}

}  // namespace
