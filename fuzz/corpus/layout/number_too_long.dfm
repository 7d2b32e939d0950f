object Form1: TForm1
  Left = 1234567890123
end
