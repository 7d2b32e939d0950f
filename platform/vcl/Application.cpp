// TApplication: starting the video, the message loop, timers, the error box and quitting.
#include "Forms.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "MMSystem.h"
#include "Text.h"
#include "Video.h"
#include "WaylandTitleBar.h"
#include "XErrors.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <utility>
#include <cstdio>

namespace vcl {
namespace {

TApplication TheApplication;

// Alt+F4, the desktop's close key. A window manager normally takes it before the window sees it,
// but one may let it through, and mutter misses it while it re-takes all its key grabs after the X
// server switches keyboards (a second keyboard, or XTest's, typing for the first time): then the
// window closes itself, as a window on the platform we stand in for does. Ctrl+Alt+F4 belongs to
// the system's consoles.
bool IsCloseKey(const SDL_Event& event)
{
    return event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_F4 &&
           (event.key.keysym.mod & KMOD_ALT) != 0 && (event.key.keysym.mod & KMOD_CTRL) == 0;
}

} // namespace

TApplication* const Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // The forms and their controls go first, while the libraries they use are still up.
    DestroyComponents();
    text::ReleaseFaces();
    if (TTF_WasInit())
        TTF_Quit();
    // The sound device is silenced and left to the end of the process: closing it waits for
    // buffers to drain, which would make quitting feel slow.
    PlaySoundA(nullptr, nullptr, SND_PURGE);
    StopVideo();
}

void TApplication::Initialize()
{
    // Closing the last window is a close request to the form, not a quit of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A press that also focuses the window is a press like any other.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A poll handles everything waiting, also what a handler queued during an earlier wait.
    SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
    // Before the video starts: SDL keeps the handler it finds and puts it back when it quits.
    InstallXErrorHandlers();
    // Our Wayland windows' title bars write their titles with the labels' fonts.
    TWaylandTitleBar::SetTextRenderer([](const std::string& title, int scale) {
        TFont font;
        font.SetName("Sans");
        font.SetStyle(fsBold);
        font.SetHeight(-13);
        return text::RenderLine(text::FaceFor(font, title, scale), title, clWhite);
    });
    // Wayland first, then X11, unless SDL_VIDEODRIVER says otherwise.
    StartVideo();
    FVideoReady = true;
    // Overlaps with reading the window's layout and pictures.
    text::StartFontLookup();
    FQuitEvent = SDL_RegisterEvents(1);
    if (TTF_Init() != 0)
        throw Exception(std::string("couldn't start the font renderer: ") + TTF_GetError());
}

void TApplication::AddForm(TForm* form)
{
    FForms.push_back(form);
}

void TApplication::RemoveForm(TForm* form)
{
    std::erase(FForms, form);
    std::erase(FModalStack, form);
    if (FMainForm == form)
        FMainForm = nullptr;
}

void TApplication::BeginModal(TForm* form)
{
    for (TForm* f : FForms)
        if (f != form)
            f->CancelPresses();
    FModalStack.push_back(form);
}

void TApplication::AfterFirstFrame(std::function<void()> job)
{
    if (FFramesAwaited > 0)
        FAfterFirstFrame.push_back(std::move(job));
    else
        job();
}

void TApplication::RunAfterFirstFrame()
{
    // A job may ask for another: it runs now, after those before it.
    const int awaited = std::exchange(FFramesAwaited, 0);
    std::vector<std::function<void()>> jobs = std::move(FAfterFirstFrame);
    FAfterFirstFrame.clear();
    for (std::function<void()>& job : jobs)
        job();
    FFramesAwaited = awaited;
}

void TApplication::EndFirstFrame()
{
    if (--FFramesAwaited > 0)
        return;
    // What the first frame's texts needed goes before what waited for the frame comes in.
    text::ReleaseFaces();
    ReleaseFreedResources();
    RunAfterFirstFrame();
}

void TApplication::RemoveTimer(TTimer* timer)
{
    std::erase(FTimers, timer);
}

void TApplication::AfterFormCreated(TForm* form)
{
    if (FMainForm == nullptr)
        FMainForm = form;
    form->AfterConstruction();
}

void TApplication::Run()
{
    if (FMainForm != nullptr && !FMainForm->Visible())
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

void TApplication::Terminate()
{
    if (!FVideoReady) {
        FTerminated = true;
        return;
    }
    SDL_Event quit{};
    quit.type = FQuitEvent;
    SDL_PushEvent(&quit);
}

void TApplication::ShowException(const std::exception& e)
{
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
    if (!FVideoReady)
        return;
    try {
        MessageBox(e.what(), FTitle, true);
    } catch (const std::exception&) {
        // Already on standard error; a box that cannot be drawn must not end the program.
    }
}

void TApplication::ShowUnexpected(const char* what)
{
    try {
        ShowException(Exception(std::string("unexpected failure: ") + what));
    } catch (...) {
        // No memory even for the message: the bare line still says why the program ends.
        std::fputs("unexpected failure\n", stderr);
    }
}

bool TApplication::InputWaiting() const
{
    // Only presses and keys hold a paint back; motion must not starve an animation.
    PumpEvents();
    return SDL_HasEvents(SDL_KEYDOWN, SDL_KEYUP) || SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
}

int TApplication::MsUntilNextTimer() const
{
    const Uint64 now = SDL_GetTicks64();
    long long wait = -1;
    for (const TTimer* t : FTimers) {
        if (!t->Enabled())
            continue;
        const long long left = t->DueAt() > now ? static_cast<long long>(t->DueAt() - now) : 0;
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return static_cast<int>(std::min(wait, 1LL << 30));
}

void TApplication::FireDueTimers()
{
    const Uint64 now = SDL_GetTicks64();
    std::vector<TTimer*> due;
    for (TTimer* t : FTimers)
        if (t->Enabled() && t->DueAt() <= now)
            due.push_back(t);
    std::stable_sort(due.begin(), due.end(), [](TTimer* a, TTimer* b) { return a->DueAt() < b->DueAt(); });
    for (TTimer* t : due) {
        // A handler before it may have stopped or destroyed it (a nested loop can run in a handler).
        if (std::find(FTimers.begin(), FTimers.end(), t) == FTimers.end() || !t->Enabled() || t->DueAt() > now)
            continue;
        Guard([t, now] { t->Tick(now); });
    }
}

TForm* TApplication::FormOfWindow(Uint32 windowId) const
{
    for (TForm* f : FForms)
        if (f->WindowID() == windowId && windowId != 0)
            return f;
    return nullptr;
}

void TApplication::Dispatch(const SDL_Event& event)
{
    if (event.type == FQuitEvent) {
        FTerminated = true;
        return;
    }
    if (event.type == SDL_QUIT) { // the system asks the program to end
        if (FMainForm != nullptr)
            Guard([this] { FMainForm->Close(); });
        else
            Terminate();
        return;
    }
    Uint32 windowId = 0;
    bool input = true;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        windowId = event.window.windowID;
        input = event.window.event == SDL_WINDOWEVENT_CLOSE;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        windowId = event.button.windowID;
        break;
    case SDL_MOUSEMOTION:
        windowId = event.motion.windowID;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        windowId = event.key.windowID;
        break;
    default:
        return;
    }
    TForm* form = FormOfWindow(windowId);
    if (form == nullptr)
        return;
    // Under a modal box the other windows paint but take no input.
    if (input && !FModalStack.empty() && form != FModalStack.back())
        return;
    if (event.type == SDL_WINDOWEVENT)
        Guard([&] { form->HandleWindowEvent(event); });
    else if (IsCloseKey(event))
        Guard([&] { form->Close(); });
    else
        Guard([&] { form->HandleInput(event); });
}

void TApplication::HandleMessage()
{
    for (TForm* f : std::vector<TForm*>(FForms))
        if (f->NeedsPaint() && !InputWaiting())
            f->PaintNow();
    ReleaseFreedResources(); // what the last message read (a sound decoded) while the loop waits
    const int wait = MsUntilNextTimer();
    SDL_Event event;
    if (WaitEvent(&event, wait))
        Dispatch(event);
    FireDueTimers();
}

void TApplication::ProcessMessages()
{
    SDL_Event event;
    PumpEvents();
    while (!FTerminated && SDL_PollEvent(&event))
        Dispatch(event);
    FireDueTimers();
    for (TForm* f : std::vector<TForm*>(FForms))
        if (f->NeedsPaint())
            f->PaintNow();
}

} // namespace vcl
