// A cell picture that the platform cannot make: one message box, the library's reason on standard
// error, the old picture kept, the new kind stored, and the application ending with exit code 1
// when its loop runs next. Own process: it ends the application.
#include "game_screen.h"

#include <set>

using namespace vcl;
using namespace game_test;

namespace {

bool FailNextSurface = false;
std::vector<std::string> Messages;         // texts given to the message box
std::vector<std::pair<Uint32, std::string>> Presents; // windows other than the main one, with their captions

} // namespace

// Linked with --wrap: the platform's surfaces, presents and message boxes pass through here.
extern "C" SDL_Surface* __real_SDL_CreateRGBSurfaceWithFormat(Uint32, int, int, int, Uint32);
extern "C" int __real_SDL_UpdateWindowSurface(SDL_Window*);
extern "C" void __real__ZN3vcl11ShowMessageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(const std::string&);

extern "C" SDL_Surface* __wrap_SDL_CreateRGBSurfaceWithFormat(Uint32 flags, int width, int height, int depth,
                                                             Uint32 format)
{
    if (FailNextSurface) {
        FailNextSurface = false;
        SDL_SetError("no memory for the test");
        return nullptr;
    }
    return __real_SDL_CreateRGBSurfaceWithFormat(flags, width, height, depth, format);
}

extern "C" int __wrap_SDL_UpdateWindowSurface(SDL_Window* window)
{
    if (Form1 != nullptr && SDL_GetWindowID(window) != Form1->WindowID())
        Presents.emplace_back(SDL_GetWindowID(window), SDL_GetWindowTitle(window));
    return __real_SDL_UpdateWindowSurface(window);
}

// vcl::ShowMessage(const std::string&)
extern "C" void __wrap__ZN3vcl11ShowMessageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string& text)
{
    Messages.push_back(text);
    __real__ZN3vcl11ShowMessageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(text);
}

namespace {

using PictureFailure = GameWindow;

TEST_F(PictureFailure, ShowsOneBoxKeepsTheOldPictureStoresTheKindAndEndsTheApplication)
{
    ASSERT_EQ(ShownBoard(), "WWW.BBB");
    // The box is the next window SDL makes; Enter on it closes it.
    support::QueueKey(Form1->WindowID() + 1, SDLK_RETURN);
    FailNextSurface = true;
    testing::internal::CaptureStderr();
    Cells[0]->SetKind(core::ckBlack);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(FailNextSurface) << "SetKind made no surface";
    EXPECT_EQ(said, "couldn't make a cell picture: couldn't create a 106 x 120 bitmap: no memory for the test\n");

    EXPECT_EQ(Messages, std::vector<std::string>{"CAN`T OPEN! BIG TROUBLE :0"});
    std::set<Uint32> boxes;
    for (const auto& [window, caption] : Presents) {
        boxes.insert(window);
        EXPECT_EQ(caption, " Vusk ");
    }
    EXPECT_EQ(boxes.size(), 1u) << "boxes on screen";
    EXPECT_EQ(Cells[0]->GetKind(), core::ckBlack);
    EXPECT_EQ(ShownBoard(), "WWW.BBB") << "the sprite lost its picture";
    EXPECT_FALSE(Application->Terminated());
    HandleWaitingMessages();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), 1) << "a failure would end as a success";
}

} // namespace
