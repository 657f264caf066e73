/*
 * Checks the recursive lock that belongs to any object's address, through the plain enter and exit
 * calls and through the scoped ObjcSynchronized. The last test locks a class object to guard a
 * lazily made single instance. That instance, its creation count and its one-time failure are
 * file-scope state, so the test that uses them can run only once per process.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <runtime/ObjcClassRegistrar.h>
#include <runtime/ObjcRuntime.h>
#include <runtime/ObjcSync.h>

namespace {

// A single instance made under its class object's lock, as a process-wide
// table is: the first creation here fails once.
struct Converter {};
const ObjcClassRegistrar converterRegistrar("SyncTestConverter", "");
std::shared_ptr<Converter> converterSlot;
int creations = 0;
bool failNextCreation = true;

std::shared_ptr<Converter> converterInstance()
{
    // Taken before the slot is looked at, so two threads cannot both find it empty. The scope
    // releases it on return and on the throw below.
    ObjcSynchronized lock(objc_getClass("SyncTestConverter"));
    if (!converterSlot) {
        // Counted before the throw, so a failed attempt is included.
        ++creations;
        if (failNextCreation) {
            failNextCreation = false;
            throw std::runtime_error("no memory");
        }
        converterSlot = std::make_shared<Converter>();
    }
    return converterSlot;
}

}  // namespace

TEST(ObjcSync, LockIsRecursiveAndOnlyItsOwnerMayLeaveIt)
{
    int object = 0;
    EXPECT_EQ(objc_sync_exit(&object), OBJC_SYNC_NOT_OWNING_THREAD_ERROR);
    EXPECT_EQ(objc_sync_enter(&object), OBJC_SYNC_SUCCESS);
    EXPECT_EQ(objc_sync_enter(&object), OBJC_SYNC_SUCCESS);
    int fromOtherThread = 0;
    // Runs while this thread has entered twice; the refused exit must not use up one of those two
    // entries.
    std::thread other([&] { fromOtherThread = objc_sync_exit(&object); });
    other.join();
    EXPECT_EQ(fromOtherThread, OBJC_SYNC_NOT_OWNING_THREAD_ERROR);
    EXPECT_EQ(objc_sync_exit(&object), OBJC_SYNC_SUCCESS);
    EXPECT_EQ(objc_sync_exit(&object), OBJC_SYNC_SUCCESS);
    EXPECT_EQ(objc_sync_exit(&object), OBJC_SYNC_NOT_OWNING_THREAD_ERROR);
}

TEST(ObjcSync, SynchronizedScopesExcludeEachOther)
{
    int object = 0;
    long counter = 0;  // unguarded but for the per-object lock
    std::vector<std::thread> threads;
    for (int index = 0; index < 8; ++index) {
        threads.emplace_back([&] {
            for (int step = 0; step < 2000; ++step) {
                ObjcSynchronized lock(&object);
                // The second lock on the same object would hang here if the lock were not
                // recursive.
                ObjcSynchronized again(&object);
                // The read and the write are separate steps, so two threads inside at once would
                // lose an increment and the total would fall short of 16000.
                long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8 * 2000);
}

TEST(ObjcSync, AClassObjectsLockMakesOneInstanceAndIsLetGoOnAThrow)
{
    ASSERT_NE(objc_getClass("SyncTestConverter"), nullptr);
    // Fails on the main thread. Were the lock still held after the throw, the workers below would
    // wait for ever.
    EXPECT_THROW(converterInstance(), std::runtime_error);

    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::shared_ptr<Converter>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            seen[static_cast<std::size_t>(index)] = converterInstance();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& instance : seen)
        EXPECT_EQ(instance, seen.front());
    EXPECT_NE(seen.front(), nullptr);
    EXPECT_EQ(creations, 2);  // the one that threw, then one
}
