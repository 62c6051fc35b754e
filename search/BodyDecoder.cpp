/*
 * Splits a batch of jobs between the caller and one helper thread, both drawing indices from a
 * shared atomic counter. Start publishes the batch under the mutex; Wait takes what is left, then
 * sleeps until the helper clears m_busy. Another Start must come only after Wait.
 */
#include "search/BodyDecoder.h"

CBodyDecoder::~CBodyDecoder()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_next = m_count; // what is not taken yet is not wanted
    }
    m_changed.notify_all();
    m_thread.join();
}

void CBodyDecoder::Start(Job* jobs, size_t count)
{
    // An unknown core count is reported as 0 and also means no helper.
    const bool helped = std::thread::hardware_concurrency() > 1; // else Wait does it all
    {
        std::lock_guard lock(m_mutex);
        m_jobs = jobs;
        m_count = count;
        m_next = 0;
        m_busy = helped;
    }
    if (!helped)
        return;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    else
        m_changed.notify_all();
}

void CBodyDecoder::Wait()
{
    DecodeUntaken();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void CBodyDecoder::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_busy || m_stop; });
        if (!m_busy)
            return;
        lock.unlock();
        DecodeUntaken();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

void CBodyDecoder::DecodeUntaken()
{
    // With three jobs, 0 to 2 are handed out once each; 3 and 4 just end the two loops.
    for (size_t i = m_next++; i < m_count; i = m_next++)
        m_jobs[i].ok = m_inflater.Inflate(m_jobs[i].record, &m_jobs[i].body);
}
