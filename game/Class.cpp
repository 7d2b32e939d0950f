// TKelmo: picture from the image list, guarded against a failing platform.
#include "Class.h"
#include "Dialogs.h"
#include "MainUnit.h"

#include <cstdio>
#include <memory>

using namespace vcl;

// A sprite keeps its own cell number and kind, and passes presses on to the rules through
// CellMouseDown. SetKind draws on Form1 and its ImageList1, so both must be in place before a
// sprite is built.
TKelmo::TKelmo(core::TCellKind kind, int index) : TImage(nullptr)
{
    SetTransparent(true);
    SetAutoSize(true);
    SetVisible(true);
    SetKind(kind);
    SetIndex(index);
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        SpriteMouseDown(Sender, Button, Shift, X, Y);
    };
}

TKelmo::~TKelmo() = default;

void TKelmo::SetKind(core::TCellKind kind)
{
    auto bitmap = std::make_unique<TBitmap>();
    try {
        // A value above ckFree asks the list for nothing, and the sprite is given the empty
        // bitmap.
        if (kind <= core::ckFree)
            Form1->ImageList1->GetBitmap(kind, bitmap.get());
        Picture()->Bitmap()->Assign(bitmap.get());
        bitmap.reset();
    } catch (const Exception& e) {
        // The box names no reason; standard error keeps the library's, and the exit code says failure.
        std::fprintf(stderr, "couldn't make a cell picture: %s\n", e.what());
        std::fflush(stderr);
        ShowMessage("CAN`T OPEN! BIG TROUBLE :0");
        Application->SetExitCode(1);
        Application->Terminate();
    }
    // Stored even when the picture failed, so the rules go on reading the new kind until the loop
    // takes the quit request.
    Kind = kind;
    Form1->Repaint();
}

core::TCellKind TKelmo::GetKind() const
{
    return Kind;
}

void TKelmo::SetIndex(int index)
{
    Index = index;
}

TPoint TKelmo::GetPos() const
{
    return TPoint{Left(), Top()};
}

void TKelmo::SetPos(int x, int y)
{
    SetLeft(x);
    SetTop(y);
}

void TKelmo::SpriteMouseDown(TObject*, TMouseButton Button, TShiftState, int, int)
{
    CellMouseDown(Index, Button);
}
