// Which thread may touch what, said so that clang checks it (-Wthread-safety) rather than left to
// comments that drift: a member names the lock or the thread that owns it, a function the lock
// or thread it needs. Other compilers read the annotations as nothing.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define CORVANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define CORVANE_THREAD_ANNOTATION(x)
#endif

#define CORVANE_CAPABILITY(name) CORVANE_THREAD_ANNOTATION(capability(name))
#define CORVANE_SCOPED_CAPABILITY CORVANE_THREAD_ANNOTATION(scoped_lockable)
#define CORVANE_GUARDED_BY(x) CORVANE_THREAD_ANNOTATION(guarded_by(x))
#define CORVANE_REQUIRES(...) CORVANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define CORVANE_EXCLUDES(...) CORVANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define CORVANE_ACQUIRE(...) CORVANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define CORVANE_RELEASE(...) CORVANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define CORVANE_ASSERT_CAPABILITY(x) CORVANE_THREAD_ANNOTATION(assert_capability(x))

namespace corvane::measure {

// A std::mutex the analysis can follow.
class CORVANE_CAPABILITY("mutex") Mutex {
public:
    void lock() CORVANE_ACQUIRE() { mutex_.lock(); }
    void unlock() CORVANE_RELEASE() { mutex_.unlock(); }
    std::mutex& Native() { return mutex_; }

private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope; Wait lets a condition variable release it while it waits.
class CORVANE_SCOPED_CAPABILITY Lock {
public:
    explicit Lock(Mutex& mutex) CORVANE_ACQUIRE(mutex) : lock_(mutex.Native()) {}
    ~Lock() CORVANE_RELEASE() {}
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    template <class Duration>
    void WaitFor(std::condition_variable& condition, Duration timeout) {
        condition.wait_for(lock_, timeout);
    }

private:
    std::unique_lock<std::mutex> lock_;
};

// One thread's part in a run (acquisition, processing, writer), as a capability: what only that
// thread may touch is guarded by its role, what only it may call requires the role, and the
// thread's entry function takes the role up with Assume.
class CORVANE_CAPABILITY("thread role") ThreadRole {
public:
    void Assume() const CORVANE_ASSERT_CAPABILITY(this) {}
};

}  // namespace corvane::measure
