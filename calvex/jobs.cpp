/*
 * Frees the job records of the exchange entry points and shuts their threads down. Each destructor
 * joins its thread before freeing what the thread uses. The two table methods poll the running
 * flags up to a deadline, then detach the threads still at work and leave their records allocated.
 */
#include "calvex/jobs.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "exchange/mimemessage.h"
#include "exchange/pop3client.h"
#include "exchange/smtpclient.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"

ExchangeStepArgs::~ExchangeStepArgs()
{
    std::free(text);
}

bool ExchangeStepArgs::Init(int32_t n, const char* source)
{
    const size_t length = source ? std::strlen(source) : 0;
    // The new block is filled before the old one is freed, so a failure keeps the old text and
    // source may be that text itself. "abc" takes 4 zeroed bytes, a null source 1.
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
    // Destroying a joinable std::thread ends the process, so it is joined first; a job must
    // therefore not be deleted from its own thread.
    if (thread.joinable())
        thread.join();
}

MailJobSettings::MailJobSettings() = default;

MailJobSettings::~MailJobSettings()
{
    // Deleting needs the full client types, which the header only declares.
    delete smtp;
    delete pop3;
    delete message;
}

TransportJob::~TransportJob()
{
    if (thread.joinable())
        thread.join();
    delete ftp;
    delete mail;
}

MailServerSlot::~MailServerSlot()
{
    if (thread.joinable())
        thread.join();
    // Closed after the join, because the thread waits on this event.
    if (event)
        CloseHandle(event);
}

void CJobTables::EndExchangeJobs(uint32_t waitMs)
{
    // One deadline serves all jobs: with 200 ms, a first job that takes 150 leaves 50 for the
    // rest.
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
    // The server threads read the job records: while one still works after
    // the wait, every record stays allocated.
    bool serversEnded = true;
    for (MailServerSlot* slot : mail) {
        if (!slot)
            continue;
        while (slot->running.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (slot->running.load()) {
            serversEnded = false;
            if (slot->thread.joinable())
                slot->thread.detach();
        } else if (slot->thread.joinable()) {
            slot->thread.join();
        }
    }
    std::vector<TransportJob*> kept;
    for (TransportJob* job : transport) {
        if (!job)
            continue;
        // Mail jobs are run by a server thread and have none of their own, so the flag is the test
        // here, not the thread.
        while (job->running.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (job->running.load()) {
            // Still working after the wait: its record stays allocated.
            if (job->thread.joinable())
                job->thread.detach();
            kept.push_back(job);
            continue;
        }
        if (serversEnded)
            delete job;
    }
    transport.clear();
    // Starts a fresh deadline, so Clear as a whole can take about twice waitMs.
    EndExchangeJobs(waitMs);
    for (MailServerSlot* slot : mail)
        if (serversEnded || (slot && !slot->running.load()))
            delete slot;
    mail.clear();
    (void)kept;  // left to the threads that still use them
}
