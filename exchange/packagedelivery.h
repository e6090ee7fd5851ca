// Delivery of one packed outgoing package by the branch's outgoing
// delivery service (sprbranch.exchangeservice_out, a sprexchangeservice
// row of direction 1): by SMTP mail with the package attached, or by FTP
// into the service's folder under the package's own file name.
#pragma once

#include <cstdint>

#include "exchange/exchangerun.h"

// Starts a background FTP upload (the extension library installs its
// transport jobs here); the job's index, or -1. Arguments: connect string,
// host ("host:port"), user, password, local file, remote folder, remote
// name.
using PackageFtpJobStarter = int32_t (*)(const char* connect, const char* host, const char* user, const char* password,
                                         const char* local, const char* folder, const char* name);
void SetPackageFtpJobStarter(PackageFtpJobStarter starter);

// A package mail handed to a background mail job: the service row's
// fields, the package and the connect string of the unloader's database.
struct PackageMail {
    const char* connect;
    const char* host;  // "host:port"
    const char* user;
    const char* password;
    bool tls;
    const char* recipient;
    const char* sender;
    const char* senderName;
    const char* subject;
    const char* text;
    const char* file;
    int32_t waitTime;
    int32_t repeatCount;
};
// Starts a mail send job (the extension library installs its mail jobs
// here); the job's index, or -1.
using PackageMailJobStarter = int32_t (*)(const PackageMail& mail);
void SetPackageMailJobStarter(PackageMailJobStarter starter);

// The text of the mail that carries a package.
inline constexpr const char kPackageMailText[] = "Данные для загрузки находятся в прикрепленном файле.";

// True when the package was sent or handed to a transport job, or when
// the branch has no outgoing service (the file is then left alone); false
// when the service row cannot be read, its type is unknown, the mail
// program is asked for (there is none here), or sending failed. With
// sendNow, mail goes out on this thread in up to repeatecount attempts
// waittime seconds apart; without it mail goes to the installed mail job
// starter (false, said in the message target, when none is installed).
// FTP goes through the installed job starter, else is uploaded here.
bool DeliverOutgoingPackage(const char* branch, const char* fileName, bool sendNow, CDatabase* database, HWND owner,
                            ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine,
                            CString* message, int* result, int jobId);
