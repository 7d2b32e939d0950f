// What the desktop tests read off a screen: the game's client area cut out of a bigger picture, the
// board in it, and the window's frame as the window manager placed it.
#pragma once

#include "harness/ewmh.h"
#include "harness/image.h"
#include "harness/x_client.h"

#include <functional>
#include <optional>
#include <string>

namespace desktop_e2e {

inline constexpr e2e::Size kWideClient{940, 465};
inline constexpr e2e::Size kNarrowClient{764, 465};
inline constexpr e2e::RGB kWindowGreen{0, 128, 0};
// Controls stand BorderWidth inside the client area; the cells' sprites are 106 wide from layout y 150.
inline constexpr int kInsetPx = 2;
inline constexpr int kCellWidthPx = 106;
inline constexpr int kCellMiddleYPx = 212;

// The part of `shot` from `origin` on, `size` large, clipped to the shot.
e2e::Image Crop(const e2e::Image& shot, e2e::Point origin, e2e::Size size);
// "WWW.BBB" when the client area's picture shows the start position, as board_pictures reads it.
std::string Board(const e2e::Image& client);
// 'W', 'B' or '.' when the first cell's box shows exactly that picture, '?' otherwise.
char FirstCell(const e2e::Image& client);
// True when the picture's two outer rows and columns are the window colour all round.
bool StripIsGreen(const e2e::Image& client);
// The top-left corner of the game's client area in a screenshot (found by its window-colour strip
// and the landscape inside it, drawn `scale` times as large), or nullopt when it is not on the picture.
std::optional<e2e::Point> FindClientArea(const e2e::Image& shot, int scale = 1);
// The width of the window-colour run that starts at the client area's top-left corner.
int ClientWidthAt(const e2e::Image& shot, e2e::Point origin);
// The height of the window-colour run that goes down from there.
int ClientHeightAt(const e2e::Image& shot, e2e::Point origin);

// The window's frame on the screen: the client area read from the X server, grown by the extents
// the window manager published.
e2e::Rect FrameOf(e2e::XClient& x, e2e::WindowId window, const e2e::FrameExtents& frame);
// Where the frame's top-left corner goes when a frame of that size is centred in the area.
e2e::Point CentreIn(const e2e::Rect& area, const e2e::Rect& frame);

// Drags with the left button from `grip` by `by` (coordinates of window `in`) as a hand does: after
// the press the pointer goes on a little at a time until `where` shows the window following, then
// to the end, where it lets go. False when the window never followed. A window manager moves the
// window as far as the pointer went from the press; a compositor only from where the pointer was
// when the game's move request reached it, up to kDragLostPx less.
bool Drag(e2e::XClient& x, e2e::WindowId in, e2e::Point grip, e2e::Point by,
          const std::function<std::optional<e2e::Point>()>& where);
inline constexpr int kDragStepsPx = 8;
inline constexpr int kDragLostPx = 3 * kDragStepsPx;

// A file name for a screenshot kept for a failure message.
std::string SavedFor(const e2e::Image& shot, const std::string& name);

}  // namespace desktop_e2e
