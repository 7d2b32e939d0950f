// The message box: a small form built in code and shown with its own modal loop.
#include "Dialogs.h"
#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vcl {
namespace {

// Builds a message form around its text and shows it modally. The form's constructor lays out from
// top to bottom: the optional sign fixes the text's left edge, the wrapped text fixes the box's
// width and the button's top, and the button fixes the client height. ShowMessage goes through
// MessageBox, which writes to standard error instead when the video is not ready.
constexpr int kMarginPx = 12;
constexpr int kSignSidePx = 32;
constexpr int kTextWidthPx = 360;
constexpr int kButtonWidthPx = 75;
constexpr int kButtonHeightPx = 23;

// A red disc with a white cross, drawn on the dialog's face colour.
void DrawErrorSign(TBitmap& bitmap)
{
    bitmap.SetSize(kSignSidePx, kSignSidePx);
    SDL_Surface* s = bitmap.Surface();
    SDL_FillRect(s, nullptr, MapColor(s->format, clBtnFace));
    const Uint32 red = SDL_MapRGB(s->format, 208, 32, 32), dark = SDL_MapRGB(s->format, 128, 0, 0),
                 white = SDL_MapRGB(s->format, 255, 255, 255);
    // The centre falls between pixels 15 and 16, at 15.5, and the radius is 15, so the disc is
    // symmetric on an even side.
    const double c = (kSignSidePx - 1) / 2.0, r = kSignSidePx / 2.0 - 1;
    for (int y = 0; y < kSignSidePx; ++y)
        for (int x = 0; x < kSignSidePx; ++x) {
            // Squared distances save a root: above 225 the background stays, from there down to
            // 182.25 (13.5 squared) lies the dark rim, and the cross is tested only inside it.
            const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
            Uint32 colour = 0;
            bool paint = true;
            if (d2 > r * r)
                paint = false;
            else if (d2 > (r - 1.5) * (r - 1.5))
                colour = dark;
            else if ((std::abs((x - c) - (y - c)) < 2.2 || std::abs((x - c) + (y - c)) < 2.2) &&
                     std::abs(x - c) < 7.5)
                colour = white;
            else
                colour = red;
            if (paint) {
                SDL_Rect dot{x, y, 1, 1};
                SDL_FillRect(s, &dot, colour);
            }
        }
}

class TMessageForm : public TForm {
public:
    TMessageForm(const std::string& text, const std::string& caption, bool error) : TForm(nullptr)
    {
        SetCaption(caption);
        SetBorderStyle(bsDialog);
        SetBorderIcons(biSystemMenu);
        SetPosition(poScreenCenter);
        SetColor(clBtnFace);

        int textLeft = kMarginPx;
        int bottom = kMarginPx;
        if (error) {
            auto* sign = new TImage(this);
            DrawErrorSign(*sign->Picture()->Bitmap());
            sign->SetBounds(kMarginPx, kMarginPx, kSignSidePx, kSignSidePx);
            sign->SetParent(this);
            textLeft += kSignSidePx + kMarginPx;
            bottom = kMarginPx + kSignSidePx;
        }
        auto* label = new TLabel(this);
        label->SetParent(this);
        label->Font()->Assign(*Font());
        label->SetTransparent(true);
        label->SetBounds(textLeft, kMarginPx, kTextWidthPx, 0);
        label->SetWordWrap(true);
        label->SetCaption(text);
        // Shrink to the widest line so that a short message gets a small box.
        int widest = 0;
        for (const std::string& line : label->Lines())
            widest = std::max(widest, text::TextWidth(text::FaceFor(*label->Font(), text), line));
        // At least 1, even when no line has any width.
        label->SetWidth(std::max(widest, 1));
        // A text lower than the sign is centred on it: height 16 gives top 12 + 8 = 20.
        if (error && label->Height() < kSignSidePx)
            label->SetTop(kMarginPx + (kSignSidePx - label->Height()) / 2);
        bottom = std::max(bottom, label->Top() + label->Height());

        // A short text still leaves room for the button: at least 75 + 24 = 99. With a sign and a
        // text 200 wide it is 56 + 200 + 12 = 268.
        const int width = std::max(label->Left() + label->Width() + kMarginPx, kButtonWidthPx + 2 * kMarginPx);
        auto* ok = new TBitBtn(this);
        ok->SetParent(this);
        ok->Font()->Assign(*Font());
        ok->SetCaption("OK");
        ok->SetModalResult(mrOk);
        // Escape clicks the button as well.
        ok->SetCancel(true);
        ok->SetBounds((width - kButtonWidthPx) / 2, bottom + kMarginPx, kButtonWidthPx, kButtonHeightPx);
        SetClientSize(width, ok->Top() + kButtonHeightPx + kMarginPx);
        SetActiveControl(ok);
    }
    const char* ClassName() const override { return "TMessageForm"; }
};

} // namespace

void MessageBox(const std::string& text, const std::string& caption, bool error)
{
    if (!Application->VideoReady()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    // Lives on the stack; the sign, label and button are owned by it and go with it.
    TMessageForm box(text, caption, error);
    box.ShowModal();
}

void ShowMessage(const std::string& text)
{
    MessageBox(text, Application->Title(), false);
}

} // namespace vcl
