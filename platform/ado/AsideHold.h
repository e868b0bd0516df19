#pragma once
// The hold of an engine session by work on another thread (StatementRun): the thread that takes it goes
// on using the session; every other thread that reaches the driver's entry points waits there until the
// hold is released. A driver that works aside keeps one and waits on it where its calls begin.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ado {

class AsideHold
{
public:
    // Takes the hold for the calling thread, once no other thread holds it.
    void take()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return !m_held.load(std::memory_order_relaxed); });
        m_holder = std::this_thread::get_id();
        m_held.store(true, std::memory_order_release);
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held.store(false, std::memory_order_release);
            m_holder = {};
        }
        m_released.notify_all();
    }
    // Returns at once when nothing holds the session or the calling thread holds it; else once it is
    // released.
    void wait() const
    {
        if (!m_held.load(std::memory_order_acquire))
            return;
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return !m_held.load(std::memory_order_relaxed) || ownedHere(); });
    }
    // Whether another thread holds the session now.
    bool heldElsewhere() const
    {
        if (!m_held.load(std::memory_order_acquire))
            return false;
        std::lock_guard lock(m_mutex);
        return m_held.load(std::memory_order_relaxed) && !ownedHere();
    }

private:
    bool ownedHere() const { return m_holder == std::this_thread::get_id(); }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    std::atomic<bool> m_held{false};
    std::thread::id m_holder;
};

} // namespace ado
