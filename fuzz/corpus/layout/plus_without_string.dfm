object Form1: TForm1
  Caption = 'a' + 1
end
