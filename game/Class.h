// TKelmo: the sprite that shows one cell of the board and reports presses on it.
#pragma once

#include "ExtCtrls.h"
#include "Rules.h"

class TKelmo : public vcl::TImage {
public:
    static constexpr const char* kClassName = "TKelmo";
    // A sprite of cell `index` showing `kind`; it has no owner, and no parent until its creator gives one.
    TKelmo(core::TCellKind kind, int index);
    ~TKelmo() override;
    const char* ClassName() const override { return kClassName; }

    // Shows the picture of `kind` from Form1's image list, stores the kind, repaints Form1.
    void SetKind(core::TCellKind kind);
    core::TCellKind GetKind() const;
    void SetIndex(int index);
    vcl::TPoint GetPos() const;
    // Moves left first, then top, as two moves.
    void SetPos(int x, int y);
    // Reports a press of any button to the rules with this sprite's own cell, wherever it stands.
    void SpriteMouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);

    int Index = 0;
    core::TCellKind Kind = core::ckFree;
};
