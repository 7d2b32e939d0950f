// TApplication: the one application object, its forms, its message loop and its error box.
#pragma once

#include "Classes.h"
#include "Exception.h"

#include <SDL.h>

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace vcl {

class TForm;
class TTimer;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    // Starts the video system and the font renderer; throws Exception when there is no display.
    void Initialize();
    // The application's name: captions of its message boxes.
    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string value) { FTitle = std::move(value); }

    // Makes a T owned by the application, storing it in `reference` before its constructor runs,
    // then runs the create event and shows it when its layout says Visible; on failure the
    // reference is null again and the exception goes on. The first form is the main form.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main form if it is not yet, then handles messages until Terminate is taken.
    void Run();
    // Shows a modal error box with the message and the title as caption; also writes the message
    // to standard error. Without a display only the latter.
    void ShowException(const std::exception& e);
    // Posts the quit request; the loop ends when it takes it, after what was posted before.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // The exit code the entry point returns when the loop ends: 0 unless a failure set it, and a
    // later normal end does not clear it.
    int ExitCode() const { return FExitCode; }
    void SetExitCode(int code) { FExitCode = code; }
    // The last resort for a failure that is not one of the platform's: one line on standard error
    // and, with a display up, the error box; the caller ends the program with exit code 1.
    void ShowUnexpected(const char* what);
    TForm* MainForm() const { return FMainForm; }

    // Waits for the next message or due timer and handles it (painting waiting windows first).
    void HandleMessage();
    // Handles everything already waiting, without blocking.
    void ProcessMessages();
    // Runs `handler`, showing an Exception that escapes it in the error box.
    template <class F>
    void Guard(F&& handler);
    // True while a window shows itself and its first frame is not yet on screen.
    bool AwaitingFirstFrame() const { return FFramesAwaited > 0; }
    // Runs `job` once the awaited first frame is on screen (at once when none is awaited); jobs run
    // in the order they came.
    void AfterFirstFrame(std::function<void()> job);
    // Runs now what waits for the first frame.
    void RunAfterFirstFrame();

    // Platform internals.
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    void AddTimer(TTimer* timer) { FTimers.push_back(timer); }
    void RemoveTimer(TTimer* timer);
    const std::vector<TForm*>& ModalForms() const { return FModalStack; }
    // A form begins to show itself, and later has its first frame on screen (or failed to).
    void BeginFirstFrame() { ++FFramesAwaited; }
    void EndFirstFrame();
    // The other windows take no input from now on: a press held on one of them is abandoned.
    void BeginModal(TForm* form);
    void EndModal() { FModalStack.pop_back(); }
    bool VideoReady() const { return FVideoReady; }

private:
    void AfterFormCreated(TForm* form);
    void Dispatch(const SDL_Event& event);
    TForm* FormOfWindow(Uint32 windowId) const;
    bool InputWaiting() const;
    int MsUntilNextTimer() const;
    void FireDueTimers();

    std::string FTitle;
    TForm* FMainForm = nullptr;
    std::vector<TForm*> FForms;
    std::vector<TForm*> FModalStack;
    std::vector<TTimer*> FTimers;
    int FFramesAwaited = 0;
    std::vector<std::function<void()>> FAfterFirstFrame;
    bool FTerminated = false;
    bool FVideoReady = false;
    int FExitCode = 0;
    Uint32 FQuitEvent = 0;
};

// The one application object, created before any code of the program runs.
extern TApplication* const Application;

template <class T>
void TApplication::CreateForm(T*& reference)
{
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    AfterFormCreated(form);
}

template <class F>
void TApplication::Guard(F&& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        ShowException(e);
    }
}

} // namespace vcl
