#pragma once
// Runs work(i) for i in [0, count) on a few threads that each take the next
// index when done with one. Meant for file-system work where each call mostly
// waits for the disk, so that several waits overlap even on few cores. Every
// call has returned when this returns; work must not throw.

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

inline void ParallelFor(qsizetype count, const std::function<void(qsizetype)>& work, int threads = 4)
{
    std::atomic<qsizetype> next{0};
    const auto run = [&] {
        for (qsizetype i = next++; i < count; i = next++)
            work(i);
    };
    const int extra = int(std::min<qsizetype>(threads, count)) - 1;
    std::vector<std::thread> helpers;
    helpers.reserve(std::max(extra, 0));
    try {
        for (int t = 0; t < extra; ++t)
            helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are do all of it.
    }
    run();
    for (std::thread& t : helpers)
        t.join();
}
