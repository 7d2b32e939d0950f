object Form1: TForm1
  Caption = Z
end
