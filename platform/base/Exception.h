// Exception: the base of the platform's own exceptions, the family the program catches and shows.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    // The text the error box shows.
    std::string Message() const { return what(); }
};

// An operating-system or library resource could not be had (memory, a surface, a window).
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// The stored layout cannot be read; the message names the line and the fault.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Throws EOutOfResources with `what` and SDL's reason when `ok` is false.
void CheckSdl(bool ok, const std::string& what);

} // namespace vcl
