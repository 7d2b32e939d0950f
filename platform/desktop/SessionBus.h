// Sparing SDL's start the search for a session bus that cannot be found.
#pragma once

namespace vcl {

// While it lives, and only where libdbus could find no session bus but by forking a child to run a
// dbus-launch that is not installed, libdbus is told so without the child; SDL asks for the bus as
// each of its parts starts, and gives up for good after the first failure.
class TNoSessionBusSearch {
public:
    TNoSessionBusSearch();
    ~TNoSessionBusSearch();
    TNoSessionBusSearch(const TNoSessionBusSearch&) = delete;
    TNoSessionBusSearch& operator=(const TNoSessionBusSearch&) = delete;

private:
    bool FSet = false;
};

} // namespace vcl
