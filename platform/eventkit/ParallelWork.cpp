#include <eventkit/private/ParallelWork.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace eventkit_detail {

namespace {

// Reading calendar files is mostly the kernel's work on cached pages: a few
// threads share it well, more mostly wait on each other.
constexpr unsigned kMostThreads = 8;

}  // namespace

void forEachInParallel(std::size_t count, std::size_t wanted, const std::function<void(std::size_t)>& work)
{
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>({count, wanted, kMostThreads, std::max(1u, std::thread::hardware_concurrency())}));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto share = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(share);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: fewer do it
        }
    }
    share();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace eventkit_detail
