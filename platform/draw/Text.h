// Text for labels, buttons and boxes: fontconfig finds a face that covers the text, SDL_ttf draws it.
#pragma once

#include "Graphics.h"

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

namespace vcl::text {

// Starts loading the font configuration on a thread of its own, so that it overlaps other start-up
// work; the first FaceFor waits for it.
void StartFontLookup();

// The face that best matches `font` and covers every character of `utf8`, at the font's pixel
// height times `scale`; cached for the life of the process. Throws Exception when no usable font
// exists.
TTF_Font* FaceFor(const TFont& font, std::string_view utf8, int scale = 1);

// Width in pixels of one line of text.
int TextWidth(TTF_Font* face, std::string_view utf8);

// Height of one line: the face's ascent plus descent.
int LineHeight(TTF_Font* face);

// Splits `utf8` into lines no wider than `width`, breaking at blanks and line breaks; a word wider
// than the line stands on a line of its own.
std::vector<std::string> WrapLines(TTF_Font* face, std::string_view utf8, int width);

// One line drawn anti-aliased in `color` on a transparent ground, or null for an empty line.
SurfacePtr RenderLine(TTF_Font* face, std::string_view utf8, TColor color);

// Removes the access-key marks of a caption ("&Retry" -> "Retry", "&&" -> "&") and reports the byte
// offset of the marked character in the result, or -1 when there is none.
std::string StripAccelerator(std::string_view caption, int* markedOffset);

// Frees every cached face; the next FaceFor opens them again.
void ReleaseFaces();

} // namespace vcl::text
