#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <runtime/ObjcSync.h>

TEST(ObjcSync, LockIsRecursiveAndOnlyItsOwnerMayLeaveIt)
{
    int object = 0;
    EXPECT_EQ(objc_sync_exit(&object), OBJC_SYNC_NOT_OWNING_THREAD_ERROR);
    EXPECT_EQ(objc_sync_enter(&object), OBJC_SYNC_SUCCESS);
    EXPECT_EQ(objc_sync_enter(&object), OBJC_SYNC_SUCCESS);
    int fromOtherThread = 0;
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
                ObjcSynchronized again(&object);
                long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8 * 2000);
}
