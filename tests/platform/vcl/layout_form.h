// TLayoutForm: a form of class TForm1 built from the real TFORM1 layout by the platform alone, with
// the members and handlers the game publishes; its handlers only record that they ran.
#pragma once

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform_tests {

class TLayoutForm : public vcl::TForm {
public:
    vcl::TImage* Image1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TImage* Image2 = nullptr;
    vcl::TImageList* ImageList1 = nullptr;
    vcl::TTimer* Timer2 = nullptr;
    vcl::TImage* Image3 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TBitBtn* BitBtnExit = nullptr;
    vcl::TBitBtn* BitBtnNewGame = nullptr;

    // The handlers that ran, by name, in order.
    std::vector<std::string> Calls;

    // Reads TFORM1 from the linked resource table; with `widen` the client area becomes the game's
    // 940 x 465, as the game's constructor makes it.
    explicit TLayoutForm(bool widen = true) : TForm(nullptr)
    {
        InitInheritedComponent("TFORM1", Members());
        if (widen)
            SetClientSize(940, 465);
    }
    // Reads `text` as if it were TFORM1.
    explicit TLayoutForm(std::string_view text) : TForm(nullptr) { vcl::ReadLayout(text, "TFORM1", *this, Members()); }

    vcl::TPublished Members()
    {
        using vcl::Published;
        return vcl::TPublished{
            {Published("Image1", Image1), Published("Timer1", Timer1), Published("Label1", Label1),
             Published("Label2", Label2), Published("Image2", Image2), Published("ImageList1", ImageList1),
             Published("Timer2", Timer2), Published("Image3", Image3), Published("Label3", Label3),
             Published("Label4", Label4), Published("Label5", Label5), Published("BitBtnExit", BitBtnExit),
             Published("BitBtnNewGame", BitBtnNewGame)},
            {Published("Timer1Timer", this, &TLayoutForm::Timer1Timer),
             Published("Timer2Timer", this, &TLayoutForm::Timer2Timer),
             Published("FormCloseQuery", this, &TLayoutForm::FormCloseQuery),
             Published("FormShow", this, &TLayoutForm::FormShow),
             Published("FormCreate", this, &TLayoutForm::FormCreate),
             Published("BitBtnExitClick", this, &TLayoutForm::BitBtnExitClick),
             Published("BitBtnNewGameClick", this, &TLayoutForm::BitBtnNewGameClick),
             Published("FormKeyDown", this, &TLayoutForm::FormKeyDown)}};
    }
    const char* ClassName() const override { return "TForm1"; }

    void Timer1Timer(vcl::TObject*) { Calls.emplace_back("Timer1Timer"); }
    void Timer2Timer(vcl::TObject*) { Calls.emplace_back("Timer2Timer"); }
    void FormCloseQuery(vcl::TObject*, bool&) { Calls.emplace_back("FormCloseQuery"); }
    void FormShow(vcl::TObject*) { Calls.emplace_back("FormShow"); }
    void FormCreate(vcl::TObject*) { Calls.emplace_back("FormCreate"); }
    void BitBtnExitClick(vcl::TObject*) { Calls.emplace_back("BitBtnExitClick"); }
    void BitBtnNewGameClick(vcl::TObject*) { Calls.emplace_back("BitBtnNewGameClick"); }
    void FormKeyDown(vcl::TObject*, vcl::WORD&, vcl::TShiftState) { Calls.emplace_back("FormKeyDown"); }
};

} // namespace platform_tests
