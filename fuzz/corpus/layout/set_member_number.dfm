object Form1: TForm1
  Font.Style = [1]
end
