// The mail exports: messages built by the host and the mail transport
// jobs that send or fetch them. Not built yet: each answers its failure
// value and says so (CalvexNotBuilt), so a host never takes a silent no
// for a sent message.
#include "calvex/exports.h"
#include "calvex/state.h"

void* kz_smtp_createmessage(const char*, const char*, const char*)
{
    CalvexNotBuilt("kz_smtp_createmessage");
    return nullptr;
}

void kz_smtp_deletemessage(void*)
{
    CalvexNotBuilt("kz_smtp_deletemessage");
}

void kz_smtp_addsubject(void*, const char*)
{
    CalvexNotBuilt("kz_smtp_addsubject");
}

bool kz_smtp_addtext(void*, const char*)
{
    CalvexNotBuilt("kz_smtp_addtext");
    return false;
}

bool kz_smtp_addfile(void*, const char*)
{
    CalvexNotBuilt("kz_smtp_addfile");
    return false;
}

int32_t kz_smtp_send(const char*, void*, const char*, const char*, const char*, bool, int32_t, const char*, int32_t,
                     int32_t)
{
    CalvexNotBuilt("kz_smtp_send");
    return -1;
}

int32_t kz_pop_recieve(const char*, const char*, const char*, const char*, bool, int32_t, const char*)
{
    CalvexNotBuilt("kz_pop_recieve");
    return -1;
}

int32_t kz_pop_clear(const char*, const char*, const char*, bool, int32_t, const char*)
{
    CalvexNotBuilt("kz_pop_clear");
    return -1;
}
