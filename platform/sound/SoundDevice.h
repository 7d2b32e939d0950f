// TSoundDevice: the process's one voice and the device under it, opened, watched and opened again
// on a thread of its own, so that no sound call of the window thread ever waits for a device.
#pragma once

#include "SoundOutput.h"

#include <SDL_mixer.h>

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
    // Starts the opener if it has not started; never waits.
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
    TSoundDevice() = default;
    // The device, or null. With the lock held.
    std::shared_ptr<TSoundOutput> Output();
    void RunOpener();
    // Opens a device on a thread of its own: null, with the reasons, when no driver gives one.
    // `serversOnly` leaves out the drivers that take a card for themselves.
    std::shared_ptr<TSoundOutput> OpenWithin(Uint32 limitMs, bool serversOnly, bool& stuck, std::string& why);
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
};

} // namespace vcl
