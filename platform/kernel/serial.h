// Serial ports on termios, in place of the Win32 communications functions.
//
// A port is named as on Windows ("COM1", "com3") or by its device path. COM
// names map to devices through the registry: the string value named after
// the port (upper case) under HKEY_LOCAL_MACHINE\SOFTWARE\TAVRO\SERIALPORTS
// holds the device path; without one COMn is /dev/ttyS(n-1). Any other name
// is taken as the device path itself.
//
// A port is a non-blocking file descriptor opened exclusively (an advisory
// lock that every opener here takes, and TIOCEXCL against other programs).
// Failures set the Win32 error code (GetLastError): ERROR_FILE_NOT_FOUND for
// a device that does not exist, ERROR_ACCESS_DENIED without rights,
// ERROR_SHARING_VIOLATION for a port another opener holds,
// ERROR_NOT_SUPPORTED for a file that is no terminal, ERROR_INVALID_PARAMETER
// for settings the device cannot take, ERROR_READ_FAULT / ERROR_WRITE_FAULT
// for failed transfers.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kSerialPortsRegistryKey = "SOFTWARE\\TAVRO\\SERIALPORTS";

// The device path of a port name (code page 1251 text), as the kernel
// takes it (UTF-8).
std::string SerialDevicePath(const char* name);

struct SerialSettings {
    int32_t baudRate = 9600;
    int32_t byteSize = 8;     // 5 to 8
    int32_t parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int32_t stopBits = 1;     // 1 one, 2 two, 3 one and a half (sent as two)
    int32_t flowControl = 0;  // 0 none, 1 hardware (RTS/CTS), 2 software (XON/XOFF)
};

// Opens the port in raw mode (no echo, no line editing, no character
// translation, DTR raised); -1 on failure.
int SerialOpen(const char* name);
void SerialClose(int port);
// Applies the settings; false (and the port unchanged) when the device
// refuses them, or for a speed termios has no code for.
bool SerialConfigure(int port, const SerialSettings& settings);
// What the device is set to now; false when it cannot be read.
bool SerialQuery(int port, SerialSettings* settings);
// Bytes received and waiting / bytes written and not yet sent; -1 when the
// query fails.
int32_t SerialInQueue(int port);
int32_t SerialOutQueue(int port);
// Reads up to count bytes: waits up to firstMs for the first byte (0: not
// at all), then takes what follows while each next byte comes within
// gapMs. The number read (0 when nothing came), -1 on failure.
int32_t SerialRead(int port, void* buffer, int32_t count, int32_t firstMs, int32_t gapMs);
// Writes the bytes, waiting while the device's buffer is full; stops when
// nothing could be written for timeoutMs (negative: no limit). The number
// written, -1 on failure.
int32_t SerialWrite(int port, const void* bytes, int32_t count, int32_t timeoutMs);
// Waits until everything written has left the device (tcdrain).
bool SerialDrain(int port);
