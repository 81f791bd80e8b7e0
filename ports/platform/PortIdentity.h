#pragma once

// Which adapter a port is. Device names such as ttyUSB0 follow the order in
// which adapters were plugged in; the links udev keeps in /dev/serial/by-id
// are named after the adapter (maker, model, serial number) and stay the same
// from one plug-in to the next. A path given by the user may be such a link;
// it names the device the link resolves to.

#include <map>
#include <string>

inline constexpr const char* SERIAL_BY_ID_FOLDER = "/dev/serial/by-id";

// What is known of a port besides its path; every text is empty when the
// system does not know it (a built-in port has no USB ids, a pty nothing).
struct SPortIdentity {
    std::string realDevice;    // the device the path resolves to, links followed
    std::string byIdLink;      // the by-id link that names the device
    std::string vendorId;      // USB vendor id, four lower-case hex digits: "0403"
    std::string productId;     // USB product id, the same way: "6001"
    std::string serialNumber;  // the adapter's USB serial number
    std::string manufacturer;
};

// The path with every link followed; the path itself when it cannot be
// resolved (missing, a dangling link), so that the open names the cause.
std::string ResolveDevicePath(const std::string& path);
// The last part of the resolved path, the name the system files the device
// under (lock files, sysfs): ttyUSB0 for /dev/ttyUSB0 and for every link to it.
std::string DeviceFileName(const std::string& path);

// The links of the folder by the device each resolves to; where several name
// one device, the first by name. A missing folder (no USB adapter plugged in
// since boot) gives none.
std::map<std::string, std::string> ByIdLinks(const std::string& folder = SERIAL_BY_ID_FOLDER);

// "0403" for 0x403.
std::string UsbIdText(unsigned id);
