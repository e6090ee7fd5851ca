/*
 * Maps Windows-style port names to device paths and drives the ports through termios. SerialOpen
 * resolves the name, claims the device for one user and puts it in raw, non-blocking mode; the
 * descriptor it returns is what the other port functions take, until SerialClose gives it up. No
 * state is kept here between calls: the line settings live in the terminal driver, where
 * SerialConfigure writes them and SerialQuery reads them back. Because reads and writes never
 * block by themselves, SerialRead and SerialWrite get their timeouts from WaitForDescriptor.
 */
#include "platform/kernel/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/codepage.h"
#include "platform/kernel/fdwait.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/registry.h"
#include "platform/kernel/winerror.h"

namespace {

struct Speed {
    int32_t rate;
    speed_t code;
};

// The B constants are codes, not necessarily the rates themselves, so both directions go through
// this table. A rate absent here cannot be set and reads back as 0.
constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool SpeedCode(int32_t rate, speed_t* code)
{
    for (const Speed& s : kSpeeds)
        if (s.rate == rate) {
            *code = s.code;
            return true;
        }
    return false;
}

int32_t SpeedRate(speed_t code)
{
    for (const Speed& s : kSpeeds)
        if (s.code == code)
            return s.rate;
    return 0;
}

// Also translates a failed flock, whose EWOULDBLOCK means another holder has the port and so
// becomes a sharing violation, like EBUSY from open.
DWORD OpenError(int error)
{
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    default: return ErrnoToWin32Error(error);
    }
}

}  // namespace

// A registry entry for the upper-cased name wins over the built-in numbering; names that are not
// "COM" plus something go straight to PathToNative.
std::string SerialDevicePath(const char* name)
{
    std::string text = name ? name : "";
    const bool comName = text.size() > 3 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
                         (text[2] == 'M' || text[2] == 'm');
    if (!comName)
        return PathToNative(text.c_str());
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    std::string mapped;
    if (RegReadString(HKEY_LOCAL_MACHINE, kSerialPortsRegistryKey, upper.c_str(), &mapped) && !mapped.empty())
        return PathToNative(mapped.c_str());
    // At most three digits are accepted, so stoi can neither throw nor overflow. COM3 gives
    // /dev/ttyS2; COM1 and COM0 both give /dev/ttyS0. A name such as COMX falls back to being
    // treated as a path.
    const std::string digits = upper.substr(3);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 3)
        return PathToNative(text.c_str());
    const int number = std::stoi(digits);
    return "/dev/ttyS" + std::to_string(number > 0 ? number - 1 : 0);
}

int SerialOpen(const char* name)
{
    const std::string path = SerialDevicePath(name);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting for a carrier.
    const int port = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port < 0) {
        SetLastError(OpenError(errno));
        return -1;
    }
    // Doubles as the test that the path is a terminal at all; a regular file is turned away here,
    // before any lock is taken.
    termios attributes;
    if (tcgetattr(port, &attributes) != 0) {
        close(port);
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    if (flock(port, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        close(port);
        SetLastError(OpenError(error));
        return -1;
    }
    // The flock stops only programs that also use flock; TIOCEXCL makes the kernel refuse further
    // ordinary opens as well.
    ioctl(port, TIOCEXCL);
    cfmakeraw(&attributes);
    // CLOCAL ignores the carrier line, and CREAD enables the receiver. With VMIN and VTIME at 0
    // the driver adds no waiting of its own.
    attributes.c_cflag |= CLOCAL | CREAD;
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 0;
    tcsetattr(port, TCSANOW, &attributes);
    int dtr = TIOCM_DTR;
    ioctl(port, TIOCMBIS, &dtr);  // a pseudo-terminal has no modem lines
    return port;
}

void SerialClose(int port)
{
    if (port < 0)
        return;
    ioctl(port, TIOCNXCL);
    flock(port, LOCK_UN);
    close(port);
}

// Baud rate and byte size are checked before anything changes, so a rejected request leaves the
// port as it was. The new settings apply at once, without waiting for queued output; call
// SerialDrain first if those bytes must leave at the old ones.
bool SerialConfigure(int port, const SerialSettings& settings)
{
    termios attributes;
    speed_t speed = 0;
    if (tcgetattr(port, &attributes) != 0 || !SpeedCode(settings.baudRate, &speed) || settings.byteSize < 5 ||
        settings.byteSize > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    cfsetispeed(&attributes, speed);
    cfsetospeed(&attributes, speed);
    constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Bits from an earlier configuration must be cleared first, since the code below only sets
    // bits.
    attributes.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    attributes.c_cflag |= kSizes[settings.byteSize - 5] | CLOCAL | CREAD;
    attributes.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    // 1 is odd, 2 even, 3 mark and 4 space; CMSPAR makes the parity bit constant, and PARODD then
    // selects mark.
    switch (settings.parity) {
    case 1: attributes.c_cflag |= PARENB | PARODD; break;
    case 2: attributes.c_cflag |= PARENB; break;
    case 3: attributes.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: attributes.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (settings.parity != 0)
        attributes.c_iflag |= INPCK;
    if (settings.stopBits == 2 || settings.stopBits == 3)
        attributes.c_cflag |= CSTOPB;
    if (settings.flowControl == 1)
        attributes.c_cflag |= CRTSCTS;
    else if (settings.flowControl == 2)
        attributes.c_iflag |= IXON | IXOFF;
    if (tcsetattr(port, TCSANOW, &attributes) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Inverse of SerialConfigure, except that stop bits set as 3 come back as 2, because both are
// stored as CSTOPB.
bool SerialQuery(int port, SerialSettings* settings)
{
    termios attributes;
    if (!settings || tcgetattr(port, &attributes) != 0)
        return false;
    settings->baudRate = SpeedRate(cfgetospeed(&attributes));
    switch (attributes.c_cflag & CSIZE) {
    case CS5: settings->byteSize = 5; break;
    case CS6: settings->byteSize = 6; break;
    case CS7: settings->byteSize = 7; break;
    default: settings->byteSize = 8; break;
    }
    const tcflag_t c = attributes.c_cflag;
    if (!(c & PARENB))
        settings->parity = 0;
    else if (c & CMSPAR)
        settings->parity = (c & PARODD) ? 3 : 4;
    else
        settings->parity = (c & PARODD) ? 1 : 2;
    settings->stopBits = (c & CSTOPB) ? 2 : 1;
    settings->flowControl = (c & CRTSCTS) ? 1 : (attributes.c_iflag & IXON) ? 2 : 0;
    return true;
}

// Bytes received but not yet read, or -1 on failure; the last error is not set.
int32_t SerialInQueue(int port)
{
    int count = 0;
    return ioctl(port, FIONREAD, &count) == 0 ? count : -1;
}

int32_t SerialOutQueue(int port)
{
    int count = 0;
    return ioctl(port, TIOCOUTQ, &count) == 0 ? count : -1;
}

// Waits up to firstMs for the first byte, then up to gapMs before each further read. If 10 bytes
// are wanted and 4 arrive before the line falls silent, the result is 4; silence from the start
// gives 0, and -1 means a fault.
int32_t SerialRead(int port, void* buffer, int32_t count, int32_t firstMs, int32_t gapMs)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    while (total < count) {
        const int events = WaitForDescriptor(port, POLLIN, total == 0 ? firstMs : gapMs);
        if (events < 0) {
            SetLastError(ERROR_READ_FAULT);
            return -1;
        }
        if (events == 0)
            break;
        const ssize_t n = read(port, out + total, static_cast<size_t>(count - total));
        if (n > 0) {
            total += static_cast<int32_t>(n);
            continue;
        }
        // Nothing was lost, so wait again; the timeout starts afresh.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n == 0 || (events & (POLLHUP | POLLERR)))
            break;  // the other end went away: what came so far
        SetLastError(ERROR_READ_FAULT);
        return -1;
    }
    return total;
}

// Writes first and waits only when the driver takes nothing. The timeout covers each wait, not the
// whole call, so a slow but moving line may take longer in total. On timeout the count accepted so
// far is returned, which may be less than asked; those bytes may still be in the output queue.
int32_t SerialWrite(int port, const void* bytes, int32_t count, int32_t timeoutMs)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    int32_t total = 0;
    while (total < count) {
        const ssize_t n = write(port, in + total, static_cast<size_t>(count - total));
        if (n > 0) {
            total += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        const int events = WaitForDescriptor(port, POLLOUT, timeoutMs);
        if (events < 0 || (events & POLLERR)) {
            SetLastError(ERROR_WRITE_FAULT);
            return -1;
        }
        if (events == 0)
            break;
    }
    return total;
}

// Blocks until the queued output has been sent, with no time limit; an interrupting signal just
// restarts the wait.
bool SerialDrain(int port)
{
    while (tcdrain(port) != 0)
        if (errno != EINTR)
            return false;
    return true;
}
