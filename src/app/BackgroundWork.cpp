/*
 * Every task Run starts keeps its future in one process-wide list behind a mutex, so that WaitAll,
 * and the list's destructor at process end, can wait for it.
 */
#include "BackgroundWork.h"

#include <future>
#include <mutex>
#include <system_error>
#include <vector>

namespace BackgroundWork {
namespace {
struct TRunning {
    std::mutex mutex;
    std::vector<std::future<void>> work;
    // At the end of the process: nothing is cut off half-way.
    ~TRunning()
    {
        for (std::future<void>& w : work)
            w.wait();
    }
};

TRunning& Running()
{
    static TRunning running;
    return running;
}
} // namespace

void Run(std::function<void()> work)
{
    TRunning& running = Running();
    try {
        // The future is stored because a std::async future waits in its destructor: if it were
        // dropped here, Run would block until the work ended.
        std::future<void> started = std::async(std::launch::async, work);
        const std::lock_guard<std::mutex> hold(running.mutex);
        running.work.push_back(std::move(started));
    } catch (const std::system_error&) {
        work();
    }
}

void WaitAll()
{
    TRunning& running = Running();
    std::vector<std::future<void>> work;
    {
        const std::lock_guard<std::mutex> hold(running.mutex);
        // Swapping the list out lets the waits below run without the mutex, so Run is never held
        // up meanwhile. Work started after the swap is not waited for.
        work.swap(running.work);
    }
    for (std::future<void>& w : work)
        w.wait();
}

} // namespace BackgroundWork
