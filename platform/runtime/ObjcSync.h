#pragma once

// The per-object lock behind the platform's synchronized blocks: a
// recursive lock named by an object's address (a class object, usually).
// Thread-safe.

enum : int {
    OBJC_SYNC_SUCCESS = 0,
    OBJC_SYNC_NOT_OWNING_THREAD_ERROR = -1,
};

int objc_sync_enter(const void* object);
// OBJC_SYNC_NOT_OWNING_THREAD_ERROR when this thread does not hold the lock.
int objc_sync_exit(const void* object);

// Holds the object's lock for a scope.
class ObjcSynchronized {
public:
    explicit ObjcSynchronized(const void* object);
    ~ObjcSynchronized();
    ObjcSynchronized(const ObjcSynchronized&) = delete;
    ObjcSynchronized& operator=(const ObjcSynchronized&) = delete;

private:
    const void* object_;
};
