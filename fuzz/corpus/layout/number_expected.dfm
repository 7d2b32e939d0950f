object Form1: TForm1
  Left = 'left'
end
