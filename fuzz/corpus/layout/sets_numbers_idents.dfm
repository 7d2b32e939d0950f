object Form1: TForm1
  Left = -12
  BorderIcons = [biSystemMenu, biMinimize]
  Font.Style = []
  Visible = False
  object Label1: TLabel
    Font.Height = -20
    Caption = ''
  end
end
