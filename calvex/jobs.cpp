#include "calvex/jobs.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

ExchangeStepArgs::~ExchangeStepArgs()
{
    std::free(text);
}

bool ExchangeStepArgs::Init(int32_t n, const char* source)
{
    const size_t length = source ? std::strlen(source) : 0;
    auto* block = static_cast<char*>(std::calloc(length + 1, 1));
    if (!block)
        return false;
    if (length)
        std::memcpy(block, source, length);
    std::free(text);
    text = block;
    value = n;
    return true;
}

ExchangeJob::~ExchangeJob()
{
    if (thread.joinable())
        thread.join();
}

TransportJob::~TransportJob()
{
    if (thread.joinable())
        thread.join();
    delete ftp;
}

void CJobTables::EndExchangeJobs(uint32_t waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (ExchangeJob* job : exchange) {
        if (!job)
            continue;
        while (job->running.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (job->running.load()) {
            if (job->thread.joinable())
                job->thread.detach();
            continue;  // left to its thread, like a running transport job
        }
        delete job;
    }
    exchange.clear();
}

void CJobTables::Clear(uint32_t waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<TransportJob*> kept;
    for (TransportJob* job : transport) {
        if (!job)
            continue;
        while (job->running.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (job->running.load()) {
            // Still working after the wait: its record stays allocated.
            if (job->thread.joinable())
                job->thread.detach();
            kept.push_back(job);
            continue;
        }
        delete job;
    }
    transport.clear();
    EndExchangeJobs(waitMs);
    for (MailServerSlot* slot : mail)
        delete slot;
    mail.clear();
    (void)kept;  // left to the threads that still use them
}
