// Plain bodies deciphered and inflated on a thread of their own, a batch at a time, while the walk
// that read them folds and matches the batch before; when the walk is ahead, it takes jobs of the
// batch too instead of waiting. Deciphering and inflating is most of what a first search over twenty
// years costs, and this way both cores do it.
#pragma once

#include "store/CDiaryStore.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

class CBodyDecoder
{
public:
    struct Job {
        QByteArray record; // as stored, deciphered in place
        QByteArray body;   // the body's UTF-16 bytes when `ok`
        bool ok = false;
    };

    explicit CBodyDecoder(const CDiaryStore& store) : m_inflater(store) {}
    // Drops the jobs not yet taken and waits for the one in hand.
    ~CBodyDecoder();
    CBodyDecoder(const CBodyDecoder&) = delete;
    CBodyDecoder& operator=(const CBodyDecoder&) = delete;

    // Starts on `count` jobs; the caller leaves them alone until Wait.
    void Start(Job* jobs, size_t count);
    // Decodes what the other thread has not taken yet and returns once every job of the last Start
    // is done.
    void Wait();

private:
    void Run();
    // Decodes jobs not yet taken by either thread until none is left.
    void DecodeUntaken();

    const CDiaryStore::CBodyInflater m_inflater;
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Job* m_jobs = nullptr;
    size_t m_count = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
