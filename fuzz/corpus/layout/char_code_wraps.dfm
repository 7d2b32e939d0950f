object Form1: TForm1
  Caption = #18446744073709551681
end
