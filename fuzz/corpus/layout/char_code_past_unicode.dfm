object Form1: TForm1
  Caption = #1114112
end
