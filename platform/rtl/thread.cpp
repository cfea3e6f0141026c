#include "rtl/thread.h"

#include <deque>
#include <utility>

namespace {

// Loaded by the program before main runs, so this is the main thread.
const std::thread::id g_main_thread = std::this_thread::get_id();

struct Request {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done = false;
};

// One queue for the process. The condition serves three kinds of waiter: a worker waiting for its
// call to be done, WaitFor on the main thread waiting for a call or for the end of its thread, and
// WaitFor elsewhere waiting for the end only. They are few, so one condition with notify_all is
// simpler than one per waiter and costs nothing that matters.
struct SyncState {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Request*> queue;
    std::function<void()> wake;
};

SyncState& Sync() {
    static SyncState state;
    return state;
}

bool OnMainThread() { return std::this_thread::get_id() == g_main_thread; }

}  // namespace

EThread::~EThread() = default;

std::thread::id MainThreadID() { return g_main_thread; }

void SetWakeMainThread(std::function<void()> Hook) {
    SyncState& s = Sync();
    std::lock_guard<std::mutex> guard(s.lock);
    s.wake = std::move(Hook);
}

bool CheckSynchronize() {
    if (!OnMainThread()) throw EThread("CheckSynchronize called outside the main thread");
    SyncState& s = Sync();
    std::deque<Request*> batch;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        batch.swap(s.queue);
    }
    for (Request* r : batch) {
        try {
            (*r->method)();
        } catch (...) {
            r->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(s.lock);
            r->done = true;
        }
        s.changed.notify_all();
    }
    return !batch.empty();
}

TThread::TThread() = default;

TThread::~TThread() {
    if (thread_.joinable()) {
        Terminate();
        // A self-freeing thread was detached before it deleted itself, so this is an owner
        // deleting a thread it never waited for.
        const bool self_freeing = FreeOnTerminate;
        FreeOnTerminate = false;
        WaitFor();
        FreeOnTerminate = self_freeing;
    }
}

void TThread::Start() {
    if (started_) throw EThread("Thread already started");
    std::lock_guard<std::mutex> guard(start_lock_);
    thread_ = std::thread(&TThread::Run, this);
    started_ = true;
}

bool TThread::Finished() const {
    SyncState& s = Sync();
    std::lock_guard<std::mutex> guard(s.lock);
    return finished_;
}

void TThread::WaitFor() {
    if (!started_) return;
    if (std::this_thread::get_id() == thread_.get_id())
        throw EThread("A thread cannot wait for itself");
    if (FreeOnTerminate) throw EThread("Cannot wait for a thread that frees itself");
    SyncState& s = Sync();
    if (OnMainThread()) {
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(s.lock);
                s.changed.wait(guard, [&] { return finished_ || !s.queue.empty(); });
                if (finished_) break;
            }
            CheckSynchronize();
        }
    } else {
        std::unique_lock<std::mutex> guard(s.lock);
        s.changed.wait(guard, [&] { return finished_; });
    }
    if (thread_.joinable()) thread_.join();
}

void TThread::Synchronize(const std::function<void()>& Method) {
    if (OnMainThread()) {
        Method();
        return;
    }
    SyncState& s = Sync();
    Request request{&Method, nullptr, false};
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.queue.push_back(&request);
        wake = s.wake;
    }
    s.changed.notify_all();
    if (wake) wake();
    {
        std::unique_lock<std::mutex> guard(s.lock);
        s.changed.wait(guard, [&] { return request.done; });
    }
    if (request.error) std::rethrow_exception(request.error);
}

void TThread::Run() {
    // Start holds this lock until thread_ is stored; a self-freeing thread detaches it below.
    { std::lock_guard<std::mutex> guard(start_lock_); }
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
            if (!fatal_) fatal_ = std::current_exception();
        }
    }
    const bool free_self = FreeOnTerminate;
    if (free_self) thread_.detach();
    SyncState& s = Sync();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        finished_ = true;
    }
    // From here on the owner may delete a thread that does not free itself: touch nothing.
    s.changed.notify_all();
    if (free_self) delete this;
}
