// TThread: a worker thread of the system's programs, with synchronised calls into the main thread.
//
// A TThread is created suspended: the creator sets every field the worker reads, then calls Start,
// which runs Execute on a new thread. When Execute has returned (or raised; its exception is kept
// as FatalException), the OnTerminate handler runs on the main thread, through the same queue as
// Synchronize, and only then is the thread finished. With FreeOnTerminate set the object deletes
// itself after that; the creator must then not touch it once Start has been called. Otherwise the
// creator owns it: WaitFor waits for the end, and deleting it waits too (setting Terminated first).
//
// Synchronize(method), called on the worker, queues the call for the main thread and blocks until
// it has run there; an exception it raises is raised again on the worker. Called on the main
// thread it just runs the method. The main thread serves the queue in CheckSynchronize. A program
// without a message loop serves it by waiting in WaitFor, which calls CheckSynchronize while it
// waits; a program with one calls CheckSynchronize from its loop whenever the hook set with
// SetWakeMainThread tells it (the hook is called on the worker each time a call is queued, and
// should post an event to the loop, nothing more).
//
// Terminate only sets the stop request; Execute reads Terminated at points of its choosing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "rtl/object.h"
#include "rtl/rtl_api.h"
#include "rtl/sysutils.h"

// A thread used against its rules (started twice, WaitFor on itself or on a self-freeing thread,
// CheckSynchronize off the main thread).
class RTL_API EThread : public Exception {
  public:
    using Exception::Exception;
    ~EThread() override;
};

// An event handler: Sender is the object that raises the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class RTL_API TThread : public TObject {
  public:
    TThread();
    // Waits for a started, not yet finished thread (after Terminate), serving synchronised calls
    // when called on the main thread.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs Execute on a new thread. Raises EThread when the thread was started before.
    void Start();
    // Sets the stop request; returns at once.
    void Terminate() { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return terminated_.load(std::memory_order_relaxed); }
    // True once Execute and OnTerminate have run.
    bool Finished() const;
    // Blocks until the thread has finished. On the main thread it serves the synchronised calls
    // (OnTerminate included) meanwhile. Returns at once for a thread that was never started.
    // Refused (EThread) on the thread itself and for a FreeOnTerminate thread.
    void WaitFor();
    // What Execute raised, or null.
    std::exception_ptr FatalException() const { return fatal_; }

    // Set before Start; read by the thread when it ends.
    bool FreeOnTerminate = false;
    TNotifyEvent OnTerminate;

  protected:
    virtual void Execute() = 0;
    // Runs Method on the main thread and waits for it; see the header comment.
    void Synchronize(const std::function<void()>& Method);

  private:
    void Run();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    bool started_ = false;
    bool finished_ = false;  // guarded by the synchronisation lock
    std::mutex start_lock_;  // held by Start until thread_ is stored, so Run may detach it
    std::exception_ptr fatal_;
};

// Runs every synchronised call queued so far, in the order queued. Main thread only (EThread
// elsewhere). True when at least one call ran.
RTL_API bool CheckSynchronize();
// Called on a worker whenever it queues a call; an empty hook removes it. Set it on the main
// thread while no worker runs.
RTL_API void SetWakeMainThread(std::function<void()> Hook);
// The thread that loaded the runtime library: the program's main thread.
RTL_API std::thread::id MainThreadID();
