#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace quor::library
{

// Runs work(i) for every i in [0, count) on up to maxThreads threads (the caller's included),
// each index exactly once. `work` must not throw. Small jobs stay on the calling thread; when
// no extra thread can be started, the calling thread does everything. Results are the caller's
// business: writing to slot i of a presized vector keeps them in index order.
template <typename Work>
void parallelFor (std::size_t count, Work&& work, std::size_t minPerThread = 64)
{
    const auto hardware = std::max<std::size_t> (1, std::thread::hardware_concurrency());
    const auto wanted = std::min ({ hardware, std::size_t{ 8 }, count / minPerThread + 1 });

    std::atomic<std::size_t> next{ 0 };
    const auto drain = [&]
    {
        for (auto i = next.fetch_add (1); i < count; i = next.fetch_add (1))
            work (i);
    };

    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < wanted; ++t)
    {
        try
        {
            helpers.emplace_back (drain);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    drain();
    for (auto& helper : helpers)
        helper.join();
}

} // namespace quor::library
