// TSoundDevice: the process's one voice and the device under it, opened, watched and opened again
// on a thread of its own for as long as the game runs, so that no sound call of the window thread
// ever waits for a device.
#pragma once

#include "SoundOutput.h"


#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace vcl {

class TSoundDevice {
public:
    using Sound = TSoundOutput::Sound;

    // Never destroyed: its opener may still be inside a driver that hangs when the process ends.
    static TSoundDevice& The();

    // Called on the window thread. Without a device (not yet open, gone, or none at all) they
    // return false at once; only PlayToEnd waits for a first open under way, within its time limit.
    //
    // Starts the opener if it has not started; never waits. Without a thread for it, says so in
    // one line and the game plays in silence.
    void Open();
    // Starts `sound` at once; a `loop` is also remembered and started from its beginning whenever a
    // device opens (first, or again after one went away), until another sound or a purge.
    bool Start(Sound sound, bool loop);
    // Plays `sound` once and returns when it has been heard (at most half a second later than its
    // length, should the device stall). The first sound of a game may be a bleat: it waits for the
    // first open, but not beyond the second that the open is given.
    bool PlayToEnd(Sound sound);
    // Stops everything and forgets the loop; returns once the device plays silence. Does not start
    // the opener.
    bool Purge();
    // True while a sound started here is heard.
    bool Playing();

private:
    // One open of a device, on a thread of its own that the opener can stop waiting for.
    struct Attempt;
    enum class Outcome { Opened, Failed, Stuck, NoThread };
    // An open may take this long before the game says it plays in silence (and a first bleat
    // stops waiting for it).
    static constexpr Uint32 kOpenLimitMs = 1000;

    TSoundDevice() = default;
    // The device, or null. With the lock held.
    std::shared_ptr<TSoundOutput> Output();
    void RunOpener();
    // Waits up to `limitMs` for an open: the attempt left waiting last time if it is still out (a
    // driver may hang inside its open for as long as its server is frozen), else a new one.
    // `serversOnly` leaves out the drivers that take a card for themselves.
    Outcome OpenWithin(Uint32 limitMs, bool serversOnly, std::shared_ptr<TSoundOutput>& output, std::string& why);
    void Publish(std::shared_ptr<TSoundOutput> output);
    void GiveUpFirstOpen();
    void Retire();

    std::mutex FMutex; // guards what follows; never held while a device opens or closes
    std::shared_ptr<TSoundOutput> FOutput;
    Sound FPlaying; // what the voice plays (kept alive while it does)
    Sound FLoop;    // the loop to start whenever a device opens
    bool FSilent = false; // purged, and nothing started since
    bool FOpenerStarted = false;
    bool FFirstOpenOver = false; // the first open has succeeded or been given up
    Uint64 FFirstOpenDeadline = 0;
    std::condition_variable FFirstOpen;
    std::string FDrivers; // as the user chose them (SDL_AUDIODRIVER), read before the opener runs

    std::shared_ptr<Attempt> FPending; // the opener's own: an attempt it stopped waiting for
};

} // namespace vcl
