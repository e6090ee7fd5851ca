// The mail exports: messages built by the host, and the mail transport
// jobs that send one or fetch or clear a mailbox. Every distinct server
// (type, direction, host, user; compared without regard to case) gets one
// slot whose thread serves its jobs one after another; jobs are built and
// published under the state's lock, so a server thread never sees half a
// job.
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calvex/exports.h"
#include "calvex/jobs.h"
#include "calvex/startup.h"
#include "calvex/state.h"
#include "calvex/transportjobs.h"
#include "core/base/process.h"
#include "core/files/filepath.h"
#include "core/odbc/database.h"
#include "exchange/mailspool.h"
#include "exchange/mimemessage.h"
#include "exchange/pop3client.h"
#include "exchange/progress.h"
#include "exchange/smtpclient.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/trynew.h"

namespace {

// Longest sleep of an idle server thread before it looks through the job table again, even without
// a signal.
constexpr DWORD kServerWaitMs = 10000;
// Notes of receive and clear jobs; a send shows its subject instead.
constexpr const char kReceiveNote[] = "доставка электронной почты";
constexpr const char kClearNote[] = "очистка почтового ящика электронной почты";

CString MailText(const char* text)
{
    // A null text becomes empty, so callers can pass the host's pointers on unchecked.
    CString t = text ? text : "";
    t.TrimLeft();
    t.TrimRight();
    return t;
}

bool IsBlank(const char* text)
{
    return MailText(text).IsEmpty();
}

bool SameServer(const CString& a, const CString& b)
{
    // Trimmed and without regard to case, " MAIL " and "mail" are one server and share one thread.
    return MailText(a).CompareNoCase(MailText(b)) == 0;
}

// The first waiting mail job of this slot's server, in table order; the
// caller holds the state's lock.
TransportJob* PickJob(const MailServerSlot& slot)
{
    for (TransportJob* job : Calvex().jobs.transport) {
        // Status 0 leaves out jobs taken, finished or abandoned, and the active flag those cleared
        // before their turn. The password is not compared: jobs that differ only there share a
        // slot, and each logs in with its own.
        if (!job || job->type != 1 || job->direction != slot.direction || !job->active.load() ||
            job->status.load() != 0 || !job->mail)
            continue;
        if (SameServer(job->mail->host, slot.host) && SameServer(job->mail->user, slot.user))
            return job;
    }
    return nullptr;
}

// Waits for the stop signal or the slot's event; true when stopped.
bool WaitStopOrEvent(HANDLE stop, HANDLE event, DWORD ms)
{
    // The stop signal comes first because the wait reports the lowest signalled index: when both
    // are set, stopping wins. A timeout gives false just as the event does, so the caller must
    // look for work itself.
    const HANDLE handles[2] = {stop, event};
    return WaitForMultipleObjects(2, handles, FALSE, ms) == WAIT_OBJECT_0;
}

// The stop signal ended the job before its work was done.
void EndStopped(TransportJob& job, CMailClient& client)
{
    // Only the result, the text and the owner's message are set here; MailServerThread marks the
    // job finished afterwards, as for any other ending.
    job.currentResult = -1;
    client.SetStatusMessage("Ошибка: задание остановлено.");
    PostProgress(job.owner, kMsgResult, static_cast<WPARAM>(-1), job.jobIndex);
}

void ProcessSend(MailServerSlot& slot, TransportJob& job, HANDLE stop)
{
    MailJobSettings& m = *job.mail;
    SmtpClient& smtp = *m.smtp;
    {
        // The host can change the owner or the log name from another thread, and those calls hold
        // this lock too. It is released before the network work, so that they need not wait for a
        // whole transfer.
        std::lock_guard<std::mutex> guard(job.clientLock);
        smtp.SetOwner(m.owner, job.jobIndex);
        smtp.SetAbortFlag(&Calvex().mailTerminated);
        // The client gets pointers into the job record and writes its progress there, so the
        // record must outlive the client's work.
        smtp.SetProgressTargets(&job.currentCount, &job.currentLine, &job.message, &job.currentResult);
        if (!m.logName.IsEmpty() && m.log.load())
            smtp.SetLogFile(m.logName);
    }
    job.status.store(1);
    smtp.SetStatusMessage("Подготовка сообщения к отправке.");
    // The message is written out once, and every attempt sends the same file.
    const CString spool = MakeTempFileName() + ".eml";
    if (smtp.WriteMessageFile(spool, *m.message, nullptr, nullptr,
                              kSpoolSenderFromMessage | kSpoolRecipientsFromMessage)) {
        if (m.repeatCount <= 0) {
            // No attempt is no success.
            job.currentResult = -1;
            smtp.SetStatusMessage("Ошибка: число попыток отправки почты равно нулю.");
        }
        // With repeatCount 3, a failed first or second attempt goes on to the next one, and a
        // failed third leaves the loop with the result the client has set.
        for (int attempt = 1; attempt <= m.repeatCount; ++attempt) {
            // A zero timeout only polls the signal, so that no new connection is begun during
            // unloading.
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
                EndStopped(job, smtp);
                break;
            }
            smtp.SetStatusMessage("Отправка сообщения.");
            // A log file named by the host keeps its own name; else the
            // client names it after the host.
            const bool hostLog = m.log.load() && m.logName.IsEmpty();
            if (smtp.Open(m.host, m.user, m.password, hostLog) && smtp.SendMessageFile(spool, nullptr, nullptr))
                break;
            // An attempt broken off by the abort flag also returns false; the flag is tested so
            // that it is reported as stopped and not repeated.
            if (Calvex().mailTerminated.load()) {
                EndStopped(job, smtp);
                break;
            }
            if (attempt == m.repeatCount)
                break;
            // Drops what is left of the failed session before the next Open.
            smtp.Disconnect();
            if (WaitStopOrEvent(stop, slot.event, static_cast<DWORD>(m.waitTime > 0 ? m.waitTime : 0) * 1000)) {
                EndStopped(job, smtp);
                break;
            }
        }
    }
    // The spool holds the whole message with its attachments.
    std::remove(PathToNative(spool).c_str());
    smtp.Disconnect();
}

void ProcessReceive(TransportJob& job)
{
    MailJobSettings& m = *job.mail;
    Pop3Client& pop3 = *m.pop3;
    {
        std::lock_guard<std::mutex> guard(job.clientLock);
        pop3.SetOwner(m.owner, job.jobIndex);
        pop3.SetAbortFlag(&Calvex().mailTerminated);
        // The database stays the job's: MailServerThread deletes it after this function returns,
        // so it must not be freed here.
        pop3.SetDatabase(job.database);
        pop3.SetProgressTargets(&job.objectsCount, &job.currentObject, &job.currentCount, &job.currentLine,
                                &job.message, &job.currentResult);
    }
    job.status.store(1);
    pop3.SetStatusMessage("Подключение к POP3 серверу.");
    if (pop3.Open(m.host, m.user, m.password, m.log.load())) {
        pop3.ReceiveMessages(m.filters);
        // In the POP3 protocol, messages marked for deletion are removed only when the session
        // ends with QUIT; a mere disconnect would keep them.
        pop3.Quit();
    }
    // Tested after the session whether it opened or not, so that the stopped result replaces
    // whatever the broken-off client left.
    if (Calvex().mailTerminated.load())
        EndStopped(job, pop3);
}

void MailServerThread(MailServerSlot* slot, HANDLE stop)
{
    for (;;) {
        // The event stays set while jobs are left, so they follow one another without a sleep:
        // with three waiting, three passes serve them and the fourth finds none and resets it.
        if (WaitStopOrEvent(stop, slot->event, kServerWaitMs))
            break;
        TransportJob* job = nullptr;
        {
            CCalvexState& s = Calvex();
            std::lock_guard<std::recursive_mutex> guard(s.lock);
            job = PickJob(*slot);
            if (!job) {
                // The reset is done under the state's lock, under which StartMailJob also
                // publishes a job and sets the event. Outside it, a job added between the search
                // and the reset would lose its signal.
                ResetEvent(slot->event);
                continue;
            }
            // The job is marked as taken before the lock is released, so that no other search
            // picks it and the clean-up sees it in use.
            job->status.store(1);
            job->running.store(true);
        }
        if (slot->direction == 1)
            ProcessSend(*slot, *job, stop);
        else
            ProcessReceive(*job);
        delete job->database;
        job->database = nullptr;
        job->status.store(2);
        // This must be the last access to the job: once the flag is false, CJobTables::Clear may
        // delete the record.
        job->running.store(false);
    }
    // The slot, too, may be deleted from here on.
    slot->running.store(false);
}

// The slot of a server, made with its thread on first use; its event, or
// null. The caller holds the state's lock.
HANDLE ServerSlotEvent(int32_t direction, const char* host, const char* user)
{
    CCalvexState& s = Calvex();
    const CString h = MailText(host), u = MailText(user);
    // An existing slot is reused even if its thread could not be started, so one server never gets
    // two slots.
    for (MailServerSlot* slot : s.jobs.mail)
        if (slot && slot->type == 1 && slot->direction == direction && SameServer(slot->host, h) &&
            SameServer(slot->user, u))
            return slot->event;
    auto* slot = TryNew<MailServerSlot>();
    if (!slot)
        return nullptr;
    slot->type = 1;
    slot->direction = direction;
    slot->host = h;
    slot->user = u;
    // Manual reset: the signal lasts until the thread itself finds no more work.
    slot->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!slot->event) {
        delete slot;
        return nullptr;
    }
    try {
        // The slot enters the table before its thread exists, so a failure here can simply delete
        // it; its destructor closes the event.
        s.jobs.mail.push_back(slot);
    } catch (...) {
        delete slot;
        return nullptr;
    }
    // Set before the start: a thread that ended at once would otherwise have its false
    // overwritten, and the clean-up would wait for nothing.
    slot->running.store(true);
    try {
        slot->thread = std::thread(&MailServerThread, slot, s.stopEvent);
    } catch (...) {
        // The slot stays known; its jobs wait, as after the stop signal.
        slot->running.store(false);
    }
    return slot->event;
}

// A job that could not be completed stays in its slot, finished.
int32_t Abandon(TransportJob* job)
{
    // Status 2 keeps PickJob away from the half-built job. The record itself stays, because its
    // index is already taken.
    job->status.store(2);
    job->currentResult = -1;
    // Clients write message texts under the global lock, so this text is set under it as well.
    CGlobalLockGuard global;
    job->message = "Недостаточно памяти для почтового задания.";
    // No thread will ever run this job, so its database is closed here.
    delete job->database;
    job->database = nullptr;
    return -1;
}

// Makes and publishes a mail job: send when message is given, else a
// receive with a copy of the filters (all flags replaced by clearFlags
// when that is not 0). The index, or -1.
int32_t StartMailJob(const char* connect, CMimeMessage* message, const char* host, const char* user,
                     const char* password, bool tls, int32_t owner, const char* log, int32_t waitTime,
                     int32_t repeatCount, const char* note, int32_t clearFlags)
{
    CCalvexState& s = Calvex();
    if (!s.ready || !s.stopEvent)
        return -1;
    SetProgressPoster(&PostJobMessage);
    const int32_t direction = message ? 1 : 2;
    // Held to the end, so that the job in the table becomes visible to the server thread only when
    // it is complete.
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // The slot comes first: if it fails, no job record or index has been used up.
    HANDLE event = ServerSlotEvent(direction, host, user);
    if (!event)
        return -1;
    auto* job = TryNew<TransportJob>();
    if (!job)
        return -1;
    const int32_t index = StoreTransportJob(job);
    if (index < 0) {
        // The job is not in the table yet and can be deleted; after this point failures go through
        // Abandon.
        delete job;
        return -1;
    }
    job->database = OpenJobDatabase(connect);
    job->jobIndex = index;
    job->waitTime = waitTime;
    job->repeatCount = repeatCount;
    job->owner = reinterpret_cast<HWND>(static_cast<intptr_t>(owner));
    job->type = 1;
    job->direction = direction;
    job->name = message ? message->GetList(MimeAddressList::kTo) : MailText(host);
    job->note = message ? message->GetSubject() : CString(note);
    auto* settings = TryNew<MailJobSettings>();
    if (!settings)
        return Abandon(job);
    settings->host = MailText(host);
    settings->user = MailText(user);
    // Not trimmed, unlike host and user, because blanks may belong to a password.
    settings->password = password ? password : "";
    settings->owner = job->owner;
    // A text that is not blank only switches the log on; it is not used as the file's name, which
    // kz_exchangeservice_setlogname sets.
    settings->log.store(!IsBlank(log));
    // A receive is tried once, whatever numbers were passed.
    settings->waitTime = message ? waitTime : 0;
    settings->repeatCount = message ? repeatCount : 1;
    if (message) {
        settings->smtp = TryNew<SmtpClient>(tls);
    } else {
        settings->pop3 = TryNew<Pop3Client>(tls);
        try {
            const Pop3MessageFilter* filters = CalvexPop3Filters();
            for (int32_t i = 0; i < s.pop3FilterCount; ++i) {
                // The job works on its own copy, so filters the host changes later do not affect
                // it.
                settings->filters.push_back(filters[i]);
                // Clearing deletes unread, in this job's copy only.
                if (clearFlags)
                    settings->filters.back().flags = clearFlags;
            }
            settings->filters.emplace_back();  // flags 0 end the list
        } catch (...) {
            delete settings;
            return Abandon(job);
        }
    }
    // Just one of the two clients was asked for, so both being null means that its allocation
    // failed.
    if (!settings->smtp && !settings->pop3) {
        delete settings;
        return Abandon(job);
    }
    // The message belongs to the job from here on.
    settings->message = message;
    // PickJob passes over jobs without settings, so this assignment is what makes the job ready to
    // run.
    job->mail = settings;
    SetEvent(event);
    return index;
}

MailJobSettings* MailOf(TransportJob& job)
{
    // Null for an FTP job, and also for a mail job that was abandoned before it got its settings.
    return job.type == 1 ? job.mail : nullptr;
}

template <typename Reader, typename Result>
Result WithMailJob(int32_t index, Reader read, Result otherwise)
{
    CCalvexState& s = Calvex();
    // The state's lock is taken before the job's clientLock. Code that needs both must keep this
    // order, or two threads can block each other. The reader runs under both, so it must be short
    // and must not take clientLock again.
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    TransportJob* job = TransportJobAt(index);
    MailJobSettings* m = job ? MailOf(*job) : nullptr;
    if (!m)
        return otherwise;
    std::lock_guard<std::mutex> clients(job->clientLock);
    return read(*job, *m);
}

}  // namespace

void* kz_smtp_createmessage(const char* recipient, const char* sender, const char* senderName)
{
    // Recipient and sender are both required; a missing sender name is allowed.
    if (!Calvex().ready || IsBlank(recipient) || IsBlank(sender))
        return nullptr;
    // The caller owns the message until a send accepts it.
    auto* message = TryNew<CMimeMessage>();
    if (!message)
        return nullptr;
    message->AddAddress(MimeAddressList::kTo, recipient, nullptr, CP_ACP);
    message->SetSender(sender);
    if (!IsBlank(senderName))
        message->SetSenderName(senderName, GetACP());
    return message;
}

void kz_smtp_deletemessage(void* message)
{
    // The cast restores the type so that the destructor runs; null does nothing. A message
    // accepted by kz_smtp_send must not come here, since its job deletes it.
    delete static_cast<CMimeMessage*>(message);
}

void kz_smtp_addsubject(void* message, const char* subject)
{
    // A blank subject is ignored and leaves the one set before.
    if (message && !IsBlank(subject))
        static_cast<CMimeMessage*>(message)->SetSubject(subject, CP_ACP);
}

bool kz_smtp_addtext(void* message, const char* text)
{
    if (!message || IsBlank(text))
        return false;
    return static_cast<CMimeMessage*>(message)->AddTextPart(text, -1, -1, CP_ACP);
}

bool kz_smtp_addfile(void* message, const char* path)
{
    if (!message || IsBlank(path))
        return false;
    return static_cast<CMimeMessage*>(message)->AddFileAttachment(path, nullptr, kMimeBase64, 0);
}

int32_t kz_smtp_send(const char* connect, void* message, const char* host, const char* user, const char* password,
                     bool tls, int32_t owner, const char* log, int32_t waitTime, int32_t repeatCount)
{
    if (!message)
        return -1;
    // An index of 0 or more means that the job now owns the message; at -1 it stays with the
    // caller, who can send it again or delete it.
    return StartMailJob(connect, static_cast<CMimeMessage*>(message), host, user, password, tls, owner, log, waitTime,
                        repeatCount, nullptr, 0);
}

int32_t kz_pop_recieve(const char* connect, const char* host, const char* user, const char* password, bool tls,
                       int32_t owner, const char* log)
{
    return StartMailJob(connect, nullptr, host, user, password, tls, owner, log, 0, 1, kReceiveNote, 0);
}

int32_t kz_pop_clear(const char* host, const char* user, const char* password, bool tls, int32_t owner, const char* log)
{
    // Clearing is a receive whose filters all get these flags in the job's copy; the host's own
    // filters keep theirs for the next receive.
    return StartMailJob("", nullptr, host, user, password, tls, owner, log, 0, 1, kClearNote,
                        kPopDelete | kPopNoDownload);
}

int32_t kz_pop_recievedcount(int32_t index)
{
    // 0 also stands for a send job or an unknown index, not just for an empty result.
    return WithMailJob(
        index, [](TransportJob&, MailJobSettings& m) { return m.pop3 ? m.pop3->GetReceivedCount() : 0; }, 0);
}

int32_t kz_pop_failedcount(int32_t index)
{
    return WithMailJob(
        index, [](TransportJob&, MailJobSettings& m) { return m.pop3 ? m.pop3->GetFailedCount() : 0; }, 0);
}

bool kz_exchangeservice_setlogname(int32_t index, const char* name)
{
    return WithMailJob(
        index,
        [name](TransportJob&, MailJobSettings& m) {
            // Only sends have a log name. A null or blank one is stored as empty, which leaves the
            // naming to the client.
            if (!m.smtp)
                return false;
            m.logName = MailText(name);
            return true;
        },
        false);
}

const char* kz_exchangeservice_getlogname(int32_t index)
{
    return WithMailJob(
        index,
        [](TransportJob&, MailJobSettings& m) -> const char* {
            if (!m.smtp)
                return "";
            // The pointer leads into the job's own string and is used after the locks are
            // released, so it holds only until the name changes or the job is freed.
            return m.logName.IsEmpty() ? m.smtp->GetLogFileName().GetText() : m.logName.GetText();
        },
        "");
}

bool kz_exchangeservice_startlog(int32_t index)
{
    return WithMailJob(
        index,
        [](TransportJob&, MailJobSettings& m) {
            // Set for a receive too, where ProcessReceive reads it on opening; the result tells
            // only whether this is a send.
            m.log.store(true);
            return m.smtp != nullptr;
        },
        false);
}

bool kz_exchangeservice_stoplog(int32_t index)
{
    return WithMailJob(
        index,
        [](TransportJob&, MailJobSettings& m) {
            m.log.store(false);
            if (m.smtp)
                m.smtp->SetLogFile("");
            return m.smtp != nullptr;
        },
        false);
}

// Sets the owner of a mail job's client (the thread hands it on when the
// job starts).
bool CalvexMailJobSetOwner(TransportJob& job, HWND window)
{
    MailJobSettings* m = MailOf(job);
    if (!m)
        return false;
    // Both copies matter: the server thread hands this one to the client when the job starts,
    // while EndStopped posts to the job's own.
    m->owner = window;
    job.owner = window;
    if (m->smtp)
        m->smtp->SetOwner(window, job.jobIndex);
    if (m->pop3)
        m->pop3->SetOwner(window, job.jobIndex);
    return true;
}

int32_t StartPackageMailJob(const PackageMail& mail)
{
    void* message = kz_smtp_createmessage(mail.recipient, mail.sender, mail.senderName);
    if (!message)
        return -1;
    kz_smtp_addsubject(message, mail.subject);
    // The package is the point of this mail, so a failed attachment gives it up, while the text
    // below is optional and its result is not looked at.
    if (!kz_smtp_addfile(message, mail.file)) {
        kz_smtp_deletemessage(message);
        return -1;
    }
    kz_smtp_addtext(message, mail.text);
    const int32_t index = kz_smtp_send(mail.connect, message, mail.host, mail.user, mail.password, mail.tls, 0, nullptr,
                                       mail.waitTime, mail.repeatCount);
    // A refused send has not taken the message, so it is freed here; after success the job does
    // that.
    if (index < 0)
        kz_smtp_deletemessage(message);
    return index;
}
